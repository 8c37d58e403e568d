// qmb-session PROGRAM --dir DIR [--sim SIM.json] --script KEYS [--seed] [--start hh:mm:ss]
//             [--printer FILE] [--log FILE]
// Runs one program headless against the in-process bridge simulator on virtual time.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "session/programs.h"
#include "session/session.h"

namespace {

// Returns the exit status 2, so that main can report and leave in one statement.
int Usage() {
  std::cerr << "usage: qmb-session PROGRAM --dir DIR --script KEYS [--sim SIM.json] [--seed]\n"
               "                   [--start hh:mm:ss] [--printer FILE] [--log FILE]\n"
               "  PROGRAM   one of: "
            << session::ProgramNames()
            << "\n"
               "  --dir     the program's working directory (its files stay there)\n"
               "  --script  the key script (one command a line; see session/README.md)\n"
               "  --sim     the simulated bridge's configuration (JSON); default: what the\n"
               "            program's instrument needs (CRYVAL: a cryostat), else its defaults\n"
               "  --seed    write the program's default files first\n"
               "  --start   the virtual clock's time of day at the start (default 09:00:00)\n"
               "  --printer the file that receives what the program prints\n"
               "  --log     the bridge's exchange, one line per command and reply\n";
  return 2;
}

// Leaves seconds untouched unless the whole text is valid. "09:30:15" gives 32400 + 1800 + 15 =
// 34215.
bool ParseTime(const std::string& text, double& seconds) {
  int h = 0, m = 0, s = 0;
  char tail = 0;
  // The trailing %c catches extra text: "09:00:00x" converts four items and "09:00" only two, and
  // both are refused.
  if (std::sscanf(text.c_str(), "%d:%d:%d%c", &h, &m, &s, &tail) != 3) return false;
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return false;
  seconds = h * 3600.0 + m * 60.0 + s;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  session::SessionOptions options;
  std::string scriptPath;
  if (argc < 2) return Usage();
  options.program = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument as the option's value and moves i past it, so the loop does not read
    // it as an option. It fails when the option stands last; a following "--seed" would be taken
    // as the value.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string start;
    if (arg == "--dir") {
      if (!value(options.directory)) return Usage();
    } else if (arg == "--sim") {
      if (!value(options.simConfig)) return Usage();
    } else if (arg == "--script") {
      if (!value(scriptPath)) return Usage();
    } else if (arg == "--printer") {
      if (!value(options.printerFile)) return Usage();
    } else if (arg == "--log") {
      if (!value(options.logFile)) return Usage();
    } else if (arg == "--start") {
      // The order matters: value fills start before ParseTime reads it.
      if (!value(start) || !ParseTime(start, options.startSecondsSinceMidnight)) return Usage();
    } else if (arg == "--seed") {
      options.seed = true;
    } else {
      return Usage();
    }
  }
  // Checked after the loop because options may come in any order. An empty directory must not get
  // through, since the rig takes it as a request for a temporary one.
  if (options.directory.empty() || scriptPath.empty()) return Usage();
  // The script is read whole and in binary mode, so its line ends reach the options unchanged.
  std::ifstream in(scriptPath, std::ios::binary);
  if (!in) {
    std::cerr << "qmb-session: cannot read the script " << scriptPath << "\n";
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  options.script = text.str();
  // The session's result becomes the exit status of the process.
  return session::RunSession(options, std::cout, std::cerr);
}
