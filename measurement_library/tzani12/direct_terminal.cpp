/*
 * Sends typed characters down the serial line and turns the answering bytes into coloured text.
 * Each command builds a fresh TerminalReplyView, which alone holds the state of that reply: the
 * number of the next byte, the low half of a word and the quiet time that ends it. The terminal
 * loop looks first for a key, then for one waiting byte, and tests for the end of the reply only
 * when neither is there. Bytes go through take() and Print(); after the end line endShown() must
 * be called, or the line would be printed again. Screen page, window and event traps are changed
 * on entry and set again on the way out.
 */
#include "measurement_library/tzani12/direct_terminal.h"

#include <cstdio>

#include "measurement_library/tzani12/serial_drain.h"
#include "measurement_library/tzmat1/delay.h"
#include "platform/basic_text.h"
#include "platform/line_input.h"
#include "platform/runtime_error.h"

namespace measurement {

namespace {

constexpr int kStatusBytes = 19;
// Even on purpose: take() tells low bytes from high ones by the parity of the byte number, so byte
// 20 is a low byte and 21 its high byte.
constexpr int kFirstWordByte = 20;
constexpr double kFirstByteLimit = 15;  // s
constexpr double kReplyEndQuiet = 0.1;  // s
constexpr int kRotatorBytesBeforeQuickEnd = 300;
constexpr int kBulkBytesBeforeQuickEnd = 700;
constexpr int kDecimalLineLimit = 74;
constexpr int kMarkColour = 15;
constexpr std::uint8_t kFullBlock = 219;

TerminalOutput Text(std::string text, int colour = 7) {
  return TerminalOutput{false, std::move(text), colour};
}
TerminalOutput LineEnd() {
  return TerminalOutput{true, {}, 7};
}

// A byte as the character display shows it: control codes (and 255) as ".", so they cannot
// move the cursor or sound the speaker.
std::string CharacterOf(std::uint8_t byte) {
  switch (byte) {
    case 0:
    case 7:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 28:
    case 29:
    case 30:
    case 31:
    case 255:
      return ".";
    default:
      return std::string(1, static_cast<char>(byte));
  }
}

// Two digits always, so 7 gives "07" and the columns stay aligned; the buffer has room for them
// and the terminating zero.
std::string HexOf(std::uint8_t byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

}  // namespace

// The command character decides how the reply ends, and case matters: "A" and "B" are data blocks,
// while "a" or "b" match nothing. A command not listed keeps kNone, so its bytes are shown for as
// long as they come but no time and length follow. A timing request also stays at kNone and starts
// at byte 20, so that its first two bytes are taken as a word and not as status text.
TerminalReplyView::TerminalReplyView(TerminalMode mode, char command,
                                     const TerminalProfile& profile)
    : mode_(mode), profile_(profile) {
  if (command == 'w' && profile.timeWord) {
    timeWordPending_ = true;
    counter_ = kFirstWordByte;
  } else if (command == 'u' || command == 'd' || command == 'i' || command == 'Z') {
    ending_ = Ending::kShort;
  } else if (command == 'A') {
    ending_ = Ending::kRotator;
  } else if (command == 'B') {
    ending_ = Ending::kBulk;
  }
}

// The word must stay unsigned here: as a signed 16-bit value 0x8000 would be -32768 and would
// never equal the constant.
bool TerminalReplyView::marked(std::uint16_t word) const {
  return word == 32222 || word == 0x7FFF || word == 0x8000 ||
         (profile_.markTimingWord && word == 0x80D5);
}

// A short reply takes its limit from the counter: 15 s while nothing has come (counter 1), 0.1 s
// from the first byte on. The block replies use quietLimit_, which starts at 15 s and is lowered
// in take().
double TerminalReplyView::quietLimit() const {
  if (ending_ == Ending::kShort) return counter_ == 1 ? kFirstByteLimit : kReplyEndQuiet;
  return quietLimit_;
}

bool TerminalReplyView::ended(double quietSeconds) const {
  return ending_ != Ending::kNone && quietSeconds > quietLimit();
}

std::vector<TerminalOutput> TerminalReplyView::take(std::uint8_t byte, int cursorColumn) {
  std::vector<TerminalOutput> out;
  // n is the number of this byte, and counter_ already that of the next one; the reply's length is
  // therefore byteCounter() - 1.
  const int n = counter_++;
  if (n <= kStatusBytes) {
    // The status message's bytes as they are: its CR and LF end its line.
    out.push_back(Text(std::string(1, static_cast<char>(byte))));
    return out;
  }
  const bool low = n % 2 == 0;
  if (low) {
    low_ = byte;
    switch (mode_) {
      case TerminalMode::kCharacter:
        out.push_back(Text(CharacterOf(byte)));
        break;
      case TerminalMode::kHexadecimal:
        // The first word (the range) stands alone on its line.
        if (n == kFirstWordByte + 2) out.push_back(LineEnd());
        out.push_back(Text(HexOf(byte)));
        break;
      case TerminalMode::kDecimal:
      case TerminalMode::kMessageOnly:
        break;
    }
    return out;
  }

  // Low byte first: 0xDE and then 0x7D give 0x7DDE, which is 32222, one of the marked words.
  const auto word = static_cast<std::uint16_t>(low_ | (byte << 8));
  const int colour = marked(word) ? kMarkColour : 7;
  switch (mode_) {
    case TerminalMode::kCharacter:
      // The low byte has been printed already, so a restart word appears as "." (for 255) followed
      // by the bright block in place of its high byte.
      if (word == 0x7FFF) {
        out.push_back(Text(std::string(1, static_cast<char>(kFullBlock)), kMarkColour));
      } else {
        out.push_back(Text(CharacterOf(byte)));
      }
      break;
    case TerminalMode::kHexadecimal:
      out.push_back(Text(HexOf(byte) + " ", colour));
      break;
    case TerminalMode::kDecimal: {
      // Byte 23 completes the second word, so the first one stands alone on its line. After that
      // the column decides: six-character numbers start at columns 1, 7 and so on to 73, and the
      // cursor then stands at 79, which makes 13 numbers a line.
      if (n == kFirstWordByte + 3 || cursorColumn > kDecimalLineLimit) {
        out.push_back(LineEnd());
      }
      // Signed for display, so 0x8000 reads -32768, which just fills the six places.
      const auto value = static_cast<std::int16_t>(word);
      if (timeWordPending_) {
        // Formed wide: nine times a word above 3640 no longer fits 16 bits.
        const double milliseconds = 9.0 * static_cast<double>(value) / 1000.0;
        // On a line of its own: the command's echo has ended its line already.
        if (cursorColumn > 1 && out.empty()) out.push_back(LineEnd());
        out.push_back(Text(platform::FormatUsing("###.#", milliseconds) + " [ms]", colour));
        out.push_back(LineEnd());
        timeWordPending_ = false;
      } else {
        out.push_back(Text(platform::FormatUsing("######", value), colour));
      }
      break;
    }
    case TerminalMode::kMessageOnly:
      break;
  }
  // Reached only after a high byte, so the shorter limit first applies after byte 301 of a rotator
  // reply or 701 of a bulk reply. In the character and message-only modes the limit stays at 15 s.
  if (mode_ == TerminalMode::kHexadecimal || mode_ == TerminalMode::kDecimal) {
    if ((ending_ == Ending::kRotator && counter_ > kRotatorBytesBeforeQuickEnd) ||
        (ending_ == Ending::kBulk && counter_ > kBulkBytesBeforeQuickEnd)) {
      quietLimit_ = kReplyEndQuiet;
    }
  }
  return out;
}

namespace {

// Line ends go through newline() and carry no colour. Colour 7 is put back at the end so that a
// marked word does not tint the echo or the end line printed next.
void Print(platform::Screen& screen, const std::vector<TerminalOutput>& outputs) {
  for (const TerminalOutput& o : outputs) {
    if (o.lineEnd) {
      screen.newline();
      continue;
    }
    screen.color(o.colour, 0);
    screen.print(o.text);
  }
  screen.color(7, 0);
}

void Lines(platform::Screen& screen, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) {
    screen.print(line);
    screen.newline();
  }
}

// The mode the operator selects; nothing when the answer quits.
std::optional<TerminalMode> SelectMode(platform::Pc& pc) {
  pc.screen().print("Select mode [C/H/D/ /] : ");
  for (;;) {
    const std::string answer = platform::ReadTypedLine(pc, {});
    // Only the first character of the answer counts, and an empty answer selects decimal.
    // Lower-case "q" quits, but lower-case "c", "h" or "d" is asked again.
    const char c = answer.empty() ? 'D' : answer[0];
    switch (c) {
      case 'Q':
      case 'q':
        return std::nullopt;
      case 'C':
      case 'H':
      case 'D':
      case ' ':
        // Works because the enumerators of TerminalMode have these characters as their values; a
        // new mode needs its letter both there and in the cases above.
        return static_cast<TerminalMode>(c);
      default:
        break;  // asked again on the next line, without the prompt
    }
  }
}

std::string ElapsedText(double seconds) {
  return platform::FormatUsing("##.##", seconds);
}

}  // namespace

void RunDirectControlTerminal(Library& lib, const TerminalProfile& profile) {
  platform::Pc& pc = lib.pc;
  platform::Screen& screen = pc.screen();
  platform::Events& events = pc.events();
  events.setState(platform::Events::SerialArrival(), platform::TrapState::kOff);
  screen.setPages(2, 2);
  screen.viewPrint(1, 25);
  for (int n = 1; n <= 10; ++n) {
    events.setState(platform::Events::FunctionKey(n), platform::TrapState::kOff);
    screen.setKeyLabel(n, " ");
  }
  // The service screens' unlabelled F11 too: every key typed here goes to the bridge, none may
  // start a calibration inside the terminal.
  events.setState(platform::Events::FunctionKey(11), platform::TrapState::kOff);
  screen.showKeyLine(false);
  screen.clearScreen();
  screen.locate(1, 1);
  pc.speaker().beep();
  Lines(screen, {profile.warning, "          To quit this routine press <Q>.", "",
                 "Data display mode selection:", "     C    - character", "     H    - hexadecimal",
                 "     D    - decadical (default)", "  <space> - no data, only message", ""});

  // Quitting at this prompt skips the command loop but still runs the closing steps below, which
  // give the calling screen its page, window and events back.
  std::optional<TerminalMode> mode = SelectMode(pc);
  if (mode) {
    Lines(screen, {"", "Select control command:"});
    std::optional<TerminalReplyView> reply;
    double sendTime = 0;
    double lastByte = 0;
    for (;;) {
      if (std::optional<platform::KeyEvent> key = pc.inkey(); key && !key->extended()) {
        const char c = key->ascii;
        if (c == 'Q' || (c == 'q' && profile.lowerCaseQuits)) break;
        // Draining keeps leftovers of the previous reply from being counted as the status bytes of
        // the new one. Without it, as for "S" by default, bytes still waiting are shown as part of
        // the reply to "S".
        if (c != 'S' || profile.drainBeforeStop) DrainSerialInput(lib);
        pc.serial().write(std::string(1, c));
        screen.print(std::string(1, c));
        screen.newline();
        // Replaces an unfinished reply as well: numbering starts afresh and the old reply gets no
        // end line.
        reply.emplace(*mode, c, profile);
        // Quiet time is measured from the sending until the first byte arrives, so a bridge that
        // never answers a short command ends its reply after 15 s with a length of 0.
        sendTime = lastByte = pc.clock().secondsSinceMidnight();
      }
      platform::SerialPort& line = pc.serial();
      if (line.waiting() > 0) {
        // Stamped before the read, so a byte that fails with a read error still restarts the quiet
        // time.
        lastByte = pc.clock().secondsSinceMidnight();
        std::string byte;
        try {
          byte = line.read(1);
        } catch (const platform::SerialReadError&) {
          // a byte the line reported an error for is not shown
        }
        // Bytes that come before the first command have no reply to belong to; they are read and
        // dropped.
        if (!byte.empty() && reply) {
          Print(screen, reply->take(static_cast<std::uint8_t>(byte[0]), screen.column()));
        }
        // Back to the top after each byte, so a key is noticed even while a long block is
        // streaming in.
        continue;
      }
      if (reply) {
        const double now = pc.clock().secondsSinceMidnight();
        // Both times are seconds since midnight, so a plain difference would turn negative when a
        // reply spans midnight.
        const double quiet = platform::ElapsedAcrossMidnight(lastByte, now);
        if (reply->ended(quiet)) {
          const double took = platform::ElapsedAcrossMidnight(sendTime, now) - kReplyEndQuiet;
          const std::string length =
              platform::PrintedNumber(static_cast<std::int32_t>(reply->byteCounter() - 1)) +
              "bytes";
          if (reply->ending() == TerminalReplyView::Ending::kShort) {
            // Two rows up, on the message's row; its line ends, and an empty line follows, which
            // brings the cursor back to its row.
            const platform::CursorPosition here = screen.cursor();
            screen.locate(here.row > 2 ? here.row - 2 : 1, 20);
            screen.print("Time : " + ElapsedText(took) + " s     Length : " + length);
            screen.newline();
            screen.newline();
          } else {
            screen.newline();
            screen.newline();
            screen.print("Time : " + ElapsedText(took) + " s       Length : " + length);
            screen.newline();
            screen.newline();
            screen.print("Select command : ");
          }
          reply->endShown();
          continue;
        }
      }
      // Until a key, a byte, or the moment the reply would end.
      platform::Instant deadline = platform::kForever;
      if (reply && reply->ending() != TerminalReplyView::Ending::kNone) {
        const double quiet =
            platform::ElapsedAcrossMidnight(lastByte, pc.clock().secondsSinceMidnight());
        // ended() wants more than the limit, not just the limit, so the wait runs one clock step
        // past it; waking exactly on it would find the reply still open.
        deadline = pc.clock().now() + (reply->quietLimit() - quiet) + platform::kClockQuantum;
      }
      pc.waitUntil(deadline, [&] { return pc.keyboard().available() || line.waiting() > 0; });
    }
  }

  for (int i = 0; i < profile.emptyLinesBeforeEnd; ++i) screen.newline();
  screen.print("Test terminated");
  screen.newline();
  // Leaves the closing message readable before the switch to page 1 takes it off the screen.
  WaitSeconds(lib, 1.5f);
  screen.setPages(1, 1);
  screen.viewPrint(3, 24);
  events.setState(platform::Events::SerialArrival(), platform::TrapState::kOn);
  events.setState(platform::Events::FunctionKey(9), platform::TrapState::kOn);
  screen.showKeyLine(true);
}

void ShowFactoryCalibrationWarning(Library& lib) {
  platform::Screen& screen = lib.pc.screen();
  screen.clearWindow();
  lib.pc.speaker().beep();
  screen.color(23, 0);
  screen.print("Warning : ");
  screen.newline();
  screen.color(7, 0);
  Lines(screen, {"This is FACTORY FIELD CALIBRATION ROUTINE !", ""});
  screen.color(12, 0);
  Lines(screen, {"Run this routine only in case the QMB-4S is at least 1 hour on !",
                 "Are you sure the proper Calibration Standard values are saved ?",
                 "Calibration Standard must be set vertically !", ""});
  screen.color(7, 0);
  // Colour 7 is set before the question and a line end follows it, so the caller's answer starts
  // on the row below in the normal colour.
  Lines(screen, {"Continue [Y/N] ?"});
}

}  // namespace measurement
