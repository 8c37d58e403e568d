/*
 * Leads the operator from the output path through the file name to a curve file that holds its
 * header, then goes on to the run menu. One loop drives the dialog: each attempt at a name reports
 * whether to ask for the path again, for the name again, or to start the run. Path and name are
 * kept in the state, where the later appending of points finds them. The writability probe, the
 * look at an old file and the creation share one channel, so each step closes it before the next
 * opens it.
 */
#include "therv_cryval/curve_file.h"

#include <cctype>
#include <cstdio>

#include "core/console.h"
#include "core/key_hold.h"
#include "core/program_ends.h"
#include "core/screens.h"
#include "platform/directory_listing.h"
#include "platform/line_input.h"
#include "therv_cryval/curve.h"
#include "therv_cryval/ends.h"
#include "therv_cryval/run.h"

namespace therv_cryval {

namespace {

constexpr std::string_view kPathPrompt = "Output path (drive:\\dir1\\dir2\\...    [CR]=current  ";
constexpr std::string_view kNamePrompt = "Enter file name (without ext.)   @ --> change path  ";
constexpr std::string_view kChangePathAnswer = "@";

bool Furnace(const TemperatureState& state) {
  return state.own.instrument == Instrument::kFurnace;
}

std::string_view Extension(const TemperatureState& state) {
  return Furnace(state) ? ".cur" : ".clw";
}

// The path question, until the directory can be listed.
void AskOutputPath(TemperatureState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  for (;;) {
    screen.clearScreen();
    const std::string answer = platform::InputText(pc, kPathPrompt, {false});
    state.outputPath = OutputPathOf(answer, pc.files().currentDirectory());
    try {
      // The listing doubles as the test of the path: a file error from it brings the question
      // back, so the loop is left only with a directory that could be listed.
      platform::PrintDirectoryListing(pc, state.outputPath);
    } catch (const platform::FileError&) {
      FailureColour(state);
      screen.print("Illegal path ");
      screen.newline();
      pc.speaker().beep();
      core::Pause(pc, 2);
      screen.color(7);
      continue;
    }
    // The path goes to row 2, with blanks to wipe longer text there, so the cursor's row is kept
    // and restored for the questions to follow below the listing.
    const int row = screen.row();
    screen.locate(2, 1);
    screen.print(state.outputPath + std::string(30, ' '));
    screen.locate(row, 1);
    return;
  }
}

void BadFileName(TemperatureState& state) {
  platform::Screen& screen = state.pc.screen();
  screen.print("Bad file name ");
  screen.newline();
  state.pc.speaker().beep();
  state.pc.files().close(kCurveChannel);
}

// Whether a file can be written in the output path: a file of a name nobody uses is created
// there and deleted again (a file the operator keeps there is never touched).
bool OutputPathWritable(TemperatureState& state) {
  platform::Files& files = state.pc.files();
  try {
    for (int n = 0; n < 100000; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "QMB%05d.TMP", n);
      const std::string path = state.outputPath + name;
      // Names run from QMB00000.TMP to QMB99999.TMP; if every one is taken, the path counts as not
      // writable.
      if (files.exists(path)) continue;
      files.openOutput(kCurveChannel, path);
      files.close(kCurveChannel);
      files.kill(path);
      return true;
    }
  } catch (const platform::FileError&) {
    files.close(kCurveChannel);
  }
  return false;
}

// F or S, asked on one line until one of them is typed.
char AskFreeOrSpecimen(TemperatureState& state) {
  platform::Screen& screen = state.pc.screen();
  const std::string question = Furnace(state) ? "Do you measure Free Furnace or Specimen [F/S] ? "
                                              : "Do you measure Free cryostat or Specimen [F/S] ? ";
  const int row = screen.row();
  for (;;) {
    screen.locate(row, 1);
    screen.print(question);
    const platform::KeyEvent key = state.pc.waitKey();
    // An extended key becomes a null character, so its code cannot pass for an F or S; small
    // letters are accepted as capitals.
    const char c = key.extended() ? '\0' : static_cast<char>(std::toupper(key.ascii));
    if (c == 'F' || c == 'S') {
      screen.print(std::string(1, c));
      screen.newline();
      return c;
    }
  }
}

// Only kCreated leaves the dialog's loop; kAskAgain keeps the output path, kChangePath asks for it
// anew.
enum class NameOutcome { kChangePath, kAskAgain, kCreated };

NameOutcome AskNameAndCreate(TemperatureState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  platform::Files& files = pc.files();

  // The keys, a new run, the name.
  core::WithdrawKey(state, 1);
  core::OfferKey(state, 10, {" EXIT ", true, [&state] { QuitTemperatureProgram(state); }});
  screen.showKeyLine(true);
  // The point count and the curve are reset together, which also sets the count of written lines
  // to zero; a count left from an earlier run would make the new file miss its first points.
  state.pointCount = 0;
  state.curve = TemperatureCurve{};
  files.close(kCurveChannel);
  std::string answer;
  do {
    screen.newline();
    answer = platform::InputText(pc, kNamePrompt);
  } while (answer.empty());
  // Compared before the extension is added, so a lone @ can never become a file name.
  if (answer == kChangePathAnswer) return NameOutcome::kChangePath;
  state.curveFileName = answer + std::string(Extension(state));
  const std::string path = CurveFilePath(state);

  // A directory that takes files; an existing curve only replaced when allowed.
  if (!OutputPathWritable(state)) {
    BadFileName(state);
    return NameOutcome::kAskAgain;
  }
  if (IsExistingCurveFile(files, kCurveChannel, path)) {
    screen.newline();
    screen.print("File " + path + " already exists ");
    screen.newline();
    screen.print("Overwrite ?  [Y/N] ");
    // The old curve is still untouched here, as the file is opened for output only further down; N
    // therefore keeps it whole.
    if (core::AskYesNo(pc, state.profile.console) == "N") return NameOutcome::kAskAgain;
  }

  // The file created, what the run measures, the header.
  try {
    files.close(kCurveChannel);
    files.openOutput(kCurveChannel, path);
  } catch (const platform::FileError&) {
    BadFileName(state);
    return NameOutcome::kAskAgain;
  }
  screen.newline();
  const char measured = AskFreeOrSpecimen(state);
  screen.newline();
  std::string name = "   EMPTY";
  if (measured == 'S') {
    name = platform::InputText(pc, Furnace(state)
                                       ? "Enter name of free furnace for later correction "
                                       : "Enter name of free cryostat for later correction ");
    if (name.empty()) name = "  NONAME";
  }
  try {
    files.writeLine(kCurveChannel, CurveHeaderLine(CorrectionField(name)));
    files.close(kCurveChannel);
  } catch (const platform::FileError& e) {
    // Closed before the error is shown, so the channel is free when the name is asked again.
    files.close(kCurveChannel);
    core::ShowWriteError(state, path, e);
    pc.screen().clearScreen();
    return NameOutcome::kAskAgain;
  }
  return NameOutcome::kCreated;
}

[[noreturn]] void RunDialog(TemperatureState& state, bool fromPath) {
  state.startUpDone = true;
  platform::Screen& screen = state.pc.screen();
  screen.viewPrint(1, 24);
  screen.color(7, 0);
  for (;;) {
    if (fromPath) AskOutputPath(state);
    // Cleared after use, so a rejected name repeats only the name question; the path returns only
    // when the operator asks to change it.
    fromPath = false;
    const NameOutcome outcome = AskNameAndCreate(state);
    if (outcome == NameOutcome::kChangePath) fromPath = true;
    if (outcome != NameOutcome::kCreated) continue;
    ClearSoftKeys(state);
    state.heating.heatingState = Furnace(state) ? 0 : 1;
    screen.clearScreen();
    TemperatureRunMenu(state);
  }
}

}  // namespace

std::string OutputPathOf(std::string_view answer, std::string_view currentDirectory) {
  std::string path(answer.empty() ? currentDirectory : answer);
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

// The search heeds case: a header from CurveHeaderLine is recognised by TEMP, since its time
// column is spelt in capitals.
bool LooksLikeCurveFile(std::string_view firstLine) {
  return firstLine.find("time") != std::string_view::npos ||
         firstLine.find("TEMP") != std::string_view::npos;
}

bool IsExistingCurveFile(platform::Files& files, int channel, const std::string& path) {
  try {
    files.openInput(channel, path);
    const std::string firstLine = files.readLine(channel);
    files.close(channel);
    return LooksLikeCurveFile(firstLine);
  } catch (const platform::FileError&) {
    // No such file, an empty or an unreadable one: nothing to protect.
    files.close(channel);
    return false;
  }
}

void SelectCurveFile(TemperatureState& state) {
  RunDialog(state, true);
}

// Starts at the name question, so the state must already hold an output path ending in a
// backslash.
void AskCurveFileName(TemperatureState& state) {
  RunDialog(state, false);
}

}  // namespace therv_cryval
