// What the direct-control terminal shows of the bridge's reply (measurement_library/tzani12
// TerminalReplyView), byte by byte, in each display mode, after any command character, for both
// terminals' profiles: bytes 1 to 19 as they came; from byte 20 on words, low byte first, as
// the description shows them: characters (control codes as ".", &H7FFF's high byte as a marked
// full block), two hexadecimal digits a byte with the first word on its own line, six-character
// decimal words with a line break before the second word and past column 74 (the time word
// after "w" as milliseconds on its own line), or nothing; the special words marked. The reply's
// end: the short replies after 15 s without a byte and 0.1 s after one, the rotator and bulk
// replies after 15 s until the block is long enough in the hexadecimal and decimal displays.
//
// Input: byte 0: the mode (bits 0-1: C, H, D, blank), bit 2 the profile without the time word
// and the timing-word mark; byte 1 the command; the rest the reply.

#include <vector>

#include "fuzz/fuzz_check.h"
#include "measurement_library/tzani12/direct_terminal.h"
#include "platform/basic_text.h"

namespace {

using measurement::TerminalMode;
using measurement::TerminalOutput;
using Ending = measurement::TerminalReplyView::Ending;

TerminalOutput Text(std::string text, int colour = 7) {
  return TerminalOutput{false, std::move(text), colour};
}
TerminalOutput LineEnd() {
  return TerminalOutput{true, {}, 7};
}

std::string Shown(const std::vector<TerminalOutput>& outputs) {
  std::string s;
  for (const TerminalOutput& o : outputs) {
    s += o.lineEnd ? std::string("<LE>") : fuzz::Shown(o.text) + "/" + std::to_string(o.colour);
    s += ' ';
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  constexpr TerminalMode kModes[] = {TerminalMode::kCharacter, TerminalMode::kHexadecimal,
                                     TerminalMode::kDecimal, TerminalMode::kMessageOnly};
  const TerminalMode mode = kModes[data[0] & 3];
  measurement::TerminalProfile profile;
  if (data[0] & 4) {
    profile.timeWord = false;
    profile.markTimingWord = false;
  }
  const char command = static_cast<char>(data[1]);
  measurement::TerminalReplyView view(mode, command, profile);

  const bool timeWordAsked = command == 'w' && profile.timeWord;
  Ending ending = Ending::kNone;
  if (!timeWordAsked) {
    if (command == 'u' || command == 'd' || command == 'i' || command == 'Z')
      ending = Ending::kShort;
    if (command == 'A') ending = Ending::kRotator;
    if (command == 'B') ending = Ending::kBulk;
  }
  FUZZ_CHECK(view.ending() == ending, "the ending after " + fuzz::Shown({&command, 1}));
  FUZZ_CHECK(view.byteCounter() == (timeWordAsked ? 20 : 1), "the first byte's number");
  bool timeWordPending = timeWordAsked;
  double quiet = 15;

  int n = view.byteCounter();
  int column = 1;
  std::uint8_t low = 0;
  for (std::size_t k = 2; k < size; ++k, ++n) {
    const std::uint8_t byte = data[k];
    std::vector<TerminalOutput> expected;
    if (n <= 19) {
      expected.push_back(Text(std::string(1, static_cast<char>(byte))));
    } else if (n % 2 == 0) {
      low = byte;
      const bool control = byte == 0 || byte == 7 || (byte >= 9 && byte <= 13) ||
                           (byte >= 28 && byte <= 31) || byte == 255;
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", byte);
      if (mode == TerminalMode::kCharacter) {
        expected.push_back(Text(control ? "." : std::string(1, static_cast<char>(byte))));
      } else if (mode == TerminalMode::kHexadecimal) {
        if (n == 22) expected.push_back(LineEnd());
        expected.push_back(Text(hex));
      }
    } else {
      const auto word = static_cast<std::uint16_t>(low | byte << 8);
      const bool marked = word == 32222 || word == 0x7FFF || word == 0x8000 ||
                          (profile.markTimingWord && word == 0x80D5);
      const int colour = marked ? 15 : 7;
      const bool control = byte == 0 || byte == 7 || (byte >= 9 && byte <= 13) ||
                           (byte >= 28 && byte <= 31) || byte == 255;
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", byte);
      if (mode == TerminalMode::kCharacter) {
        expected.push_back(word == 0x7FFF ? Text(std::string(1, '\xDB'), 15)
                                          : Text(control ? "." : std::string(1, char(byte))));
      } else if (mode == TerminalMode::kHexadecimal) {
        expected.push_back(Text(std::string(hex) + " ", colour));
      } else if (mode == TerminalMode::kDecimal) {
        if (n == 23 || column > 74) expected.push_back(LineEnd());
        const auto value = static_cast<std::int16_t>(word);
        if (timeWordPending) {
          // On a line of its own: a line end only where the cursor is not at a line's start.
          if (column > 1 && expected.empty()) expected.push_back(LineEnd());
          expected.push_back(
              Text(platform::FormatUsing("###.#", 9.0 * value / 1000.0) + " [ms]", colour));
          expected.push_back(LineEnd());
          timeWordPending = false;
        } else {
          expected.push_back(Text(platform::FormatUsing("######", value), colour));
        }
      }
      if (mode == TerminalMode::kHexadecimal || mode == TerminalMode::kDecimal) {
        if ((ending == Ending::kRotator && n + 1 > 300) || (ending == Ending::kBulk && n + 1 > 700))
          quiet = 0.1;
      }
    }
    const std::vector<TerminalOutput> got = view.take(byte, column);
    FUZZ_CHECK(got == expected, "byte " + std::to_string(n) + " shows " + Shown(got) +
                                    "instead of " + Shown(expected));
    FUZZ_CHECK(view.byteCounter() == n + 1, "the counter after byte " + std::to_string(n));
    // Where the cursor goes: a line end back to column 1, text on along the 80 columns; the
    // status message's own CR and LF end its line.
    for (const TerminalOutput& o : got) {
      if (o.lineEnd) column = 1;
      for (char c : o.text) {
        column = (c == '\r' || c == '\n') ? 1 : column % 80 + 1;
      }
    }
    const double limit = ending == Ending::kShort ? 0.1 : quiet;
    if (ending != Ending::kNone) {
      FUZZ_CHECK(view.quietLimit() == limit, "quiet limit after byte " + std::to_string(n));
      FUZZ_CHECK(!view.ended(limit) && view.ended(limit + 0.01), "the end after the quiet");
    } else {
      FUZZ_CHECK(!view.ended(1e9), "a reply without an end line ended");
    }
  }
  if (ending == Ending::kShort && n == 1) {
    FUZZ_CHECK(view.quietLimit() == 15, "a short reply before its first byte waits 15 s");
  }
  return 0;
}
