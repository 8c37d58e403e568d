#pragma once
// One program, headless, against the in-process simulator on virtual time, driven by a script.

#include <ostream>
#include <string>

namespace session {

struct SessionOptions {
  std::string program;    // "ROMIS"
  std::string directory;  // the program's working directory
  std::string simConfig;  // the simulator's JSON configuration; empty: its defaults
  std::string script;     // the key script's text
  bool seed = false;      // write the default files into the directory first
  double startSecondsSinceMidnight = 9 * 3600.0;
  std::string printerFile;  // where LPT1 goes; empty: discarded with the session
  std::string logFile;      // the bridge's exchange, one line per command and reply
};

// Runs the session; 0 when the script ran to its end, 1 when it failed (the reason goes to
// `err`), 2 when the session could not be set up.
int RunSession(const SessionOptions& options, std::ostream& out, std::ostream& err);

}  // namespace session
