#pragma once
// The direct-control terminal of the service screens: every key typed goes to the bridge as a
// one-character command, and what the bridge answers is shown, the status message as text and
// the data words that follow as characters, hexadecimal or decimal, with the time and length of
// the reply. And the warning before the factory field calibration.
//
// What a reply byte shows is decided by `TerminalReplyView`, a pure function of the bytes (and
// of where the cursor stands, for the decimal display's line breaks); the terminal's loop only
// reads, prints and keeps the time.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "measurement_library/library.h"

namespace measurement {

// Where the two programs' terminals differ.
struct TerminalProfile {
  std::string_view warning =
      "Warning : Improper use of direct control commands may cause unexpected efect !";
  // A lower-case "q" in the command loop ends the terminal too (otherwise it is sent).
  bool lowerCaseQuits = true;
  // The line is drained before "S" as before every other key (otherwise "S" goes out at once).
  bool drainBeforeStop = false;
  // "w" asks for the timing word, shown in milliseconds.
  bool timeWord = true;
  // &H80D5 (the timing error) is marked among the special words.
  bool markTimingWord = true;
  int emptyLinesBeforeEnd = 2;
};

enum class TerminalMode : char {
  kCharacter = 'C',
  kHexadecimal = 'H',
  kDecimal = 'D',
  kMessageOnly = ' ',
};

// One thing the terminal writes for a byte: a line end, or a text in a colour.
struct TerminalOutput {
  bool lineEnd = false;
  std::string text;
  int colour = 7;
  friend bool operator==(const TerminalOutput&, const TerminalOutput&) = default;
};

// The display of one reply, byte by byte: bytes 1 to 19 are the status message, shown as
// characters; from byte 20 on, pairs of bytes are 16-bit words, low byte first.
class TerminalReplyView {
 public:
  TerminalReplyView(TerminalMode mode, char command, const TerminalProfile& profile);

  // What the next byte shows; `cursorColumn` is where the cursor stands before it.
  std::vector<TerminalOutput> take(std::uint8_t byte, int cursorColumn);

  // The number of the next byte (1 after a command, 20 after "w" when it is a timing request).
  int byteCounter() const { return counter_; }
  // The kind of end line the reply gets, and the quiet time after which it comes.
  enum class Ending { kNone, kShort, kRotator, kBulk };
  Ending ending() const { return ending_; }
  // The quiet time that ends the reply now.
  double quietLimit() const;
  // Whether the reply has ended: nothing came for longer than its quiet time (15 s before the
  // first byte of a short reply, 0.1 s after it).
  bool ended(double quietSeconds) const;
  // The end line has been shown: bytes that still come are shown on, counted from where the
  // reply stopped, and get no end line of their own.
  void endShown() { ending_ = Ending::kNone; }

 private:
  bool marked(std::uint16_t word) const;

  TerminalMode mode_;
  TerminalProfile profile_;  // a copy: a view may outlive the profile it was made with
  int counter_ = 1;
  bool timeWordPending_ = false;
  Ending ending_ = Ending::kNone;
  double quietLimit_ = 15;
  std::uint8_t low_ = 0;
};

// The terminal itself; returns when the operator quits. The byte-arrival event is off while it
// runs (replies are polled) and on again afterwards; the soft keys (F11 too) are off and their
// line hidden, F9 is on again at the end, the calling screen sets up the rest.
void RunDirectControlTerminal(Library& lib, const TerminalProfile& profile = {});

// The warning before the factory field calibration; the caller reads the answer.
void ShowFactoryCalibrationWarning(Library& lib);

}  // namespace measurement
