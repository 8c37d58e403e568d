#include "measurement_library/tzani12/direct_terminal.h"

#include <gtest/gtest.h>

#include "measurement_library/tests/block_encoder.h"
#include "platform/tests/virtual_pc.h"

namespace measurement {
namespace {

using platform::KeyEvent;
using testing::BlockEncoder;

const std::string kReady = "** READY         \r\n";

// What a reply's bytes show, as one string: "|" for a line end, "{15:...}" for a text in
// colour 15.
std::string Shown(TerminalReplyView& view, const std::string& bytes, int column = 1) {
  std::string shown;
  for (char c : bytes) {
    for (const TerminalOutput& o : view.take(static_cast<std::uint8_t>(c), column)) {
      if (o.lineEnd) {
        shown += "|";
      } else if (o.colour != 7) {
        shown += "{" + std::to_string(o.colour) + ":" + o.text + "}";
      } else {
        shown += o.text;
      }
    }
  }
  return shown;
}

TEST(TerminalReplyView, EachModeShowsTheWordsItsWay) {
  const TerminalProfile romis;
  const std::string block = BlockEncoder().range(2).word(0x1234).word(0x7FFF).word(7).bytes();
  struct Case {
    TerminalMode mode;
    std::string shown;  // after the status message
  } cases[] = {
      // Characters: control codes as ".", the restart word's high byte as a full block.
      {TerminalMode::kCharacter, "\x02.4\x12.{15:\xDB}.."},
      // Hexadecimal: the range word alone, marked words in colour 15.
      {TerminalMode::kHexadecimal, "0200 |3412 FF{15:7F }0700 "},
      // Decimal: one word in six columns, the range word alone.
      {TerminalMode::kDecimal, "     2|  4660{15: 32767}     7"},
      {TerminalMode::kMessageOnly, ""},
  };
  for (const Case& c : cases) {
    TerminalReplyView view(c.mode, 'A', romis);
    EXPECT_EQ(Shown(view, kReady), kReady) << static_cast<char>(c.mode);
    EXPECT_EQ(Shown(view, block), c.shown) << static_cast<char>(c.mode);
  }
}

TEST(TerminalReplyView, MarkedWordsAndTheTimingWord) {
  const TerminalProfile romis;
  TerminalProfile posim;
  posim.markTimingWord = false;
  posim.timeWord = false;
  const std::string words = BlockEncoder().range(1).word(32222).word(0x8000).word(0x80D5).bytes();
  TerminalReplyView r(TerminalMode::kDecimal, 'A', romis);
  Shown(r, kReady);
  EXPECT_EQ(Shown(r, words), "     1|{15: 32222}{15:-32768}{15:-32555}");
  TerminalReplyView p(TerminalMode::kDecimal, 'A', posim);
  Shown(p, kReady);
  EXPECT_EQ(Shown(p, words), "     1|{15: 32222}{15:-32768}-32555");

  // "w": the word comes at once, nine times it in milliseconds on a line of its own, formed
  // wide enough for any word (nine times 3641 and more no longer fits 16 bits).
  for (auto [word, text] :
       {std::pair{1000, "  9.0 [ms]"}, std::pair{3640, " 32.8 [ms]"}, std::pair{3641, " 32.8 [ms]"},
        std::pair{5000, " 45.0 [ms]"}, std::pair{30000, "270.0 [ms]"}}) {
    TerminalReplyView w(TerminalMode::kDecimal, 'w', romis);
    EXPECT_EQ(w.byteCounter(), 20);
    EXPECT_EQ(Shown(w, BlockEncoder().word(word).bytes()), std::string(text) + "|") << word;
    TerminalReplyView mid(TerminalMode::kDecimal, 'w', romis);
    EXPECT_EQ(Shown(mid, BlockEncoder().word(word).bytes(), 9), std::string("|") + text + "|")
        << word;
  }
  // Without the timing display "w" is a command like any other.
  TerminalReplyView plain(TerminalMode::kDecimal, 'w', posim);
  EXPECT_EQ(plain.byteCounter(), 1);
}

TEST(TerminalReplyView, ALongDecimalLineBreaksBeyondColumn74) {
  TerminalReplyView view(TerminalMode::kDecimal, 'B', TerminalProfile{});
  Shown(view, kReady);
  Shown(view, BlockEncoder().range(1).word(5).bytes());
  EXPECT_EQ(Shown(view, BlockEncoder().word(6).bytes(), 74), "     6");
  EXPECT_EQ(Shown(view, BlockEncoder().word(6).bytes(), 75), "|     6");
}

TEST(TerminalReplyView, RepliesEndAfterTheirQuietTime) {
  using Ending = TerminalReplyView::Ending;
  TerminalReplyView shortReply(TerminalMode::kDecimal, 'i', TerminalProfile{});
  EXPECT_EQ(shortReply.ending(), Ending::kShort);
  EXPECT_FALSE(shortReply.ended(14.9));
  EXPECT_TRUE(shortReply.ended(15.01));  // nothing came at all
  Shown(shortReply, "*");
  EXPECT_TRUE(shortReply.ended(0.11));  // 0.1 s after a byte
  EXPECT_EQ(TerminalReplyView(TerminalMode::kDecimal, 'z', TerminalProfile{}).ending(),
            Ending::kNone);  // taken exactly as typed

  // A rotating block in the decimal or hexadecimal display ends 0.1 s after its data once it
  // is longer than 300 bytes; in the character display it waits its 15 s.
  for (auto [mode, limit] :
       {std::pair{TerminalMode::kDecimal, 0.1}, std::pair{TerminalMode::kCharacter, 15.0}}) {
    TerminalReplyView view(mode, 'A', TerminalProfile{});
    Shown(view, kReady);
    Shown(view, BlockEncoder().range(1).samples(200, [](int i) { return i; }).bytes());
    EXPECT_EQ(view.quietLimit(), limit) << static_cast<char>(mode);
  }
}

TEST(TerminalReplyView, BytesAfterTheEndLineAreShownOn) {
  TerminalReplyView view(TerminalMode::kDecimal, 'i', TerminalProfile{});
  Shown(view, kReady);
  ASSERT_TRUE(view.ended(0.2));
  view.endShown();
  EXPECT_FALSE(view.ended(100));
  // Counted on from byte 20: the first word stands alone on its line.
  EXPECT_EQ(Shown(view, BlockEncoder().word(5).word(6).bytes()), "     5|     6");
  EXPECT_EQ(view.byteCounter(), 24);
}

struct TerminalRun {
  platform::testing::VirtualPc v;
  Library lib{v.pc};
  TerminalRun() { v.pc.openSerial(1); }
  void type(double at, const std::string& text) {
    for (char c : text) v.keys.at(at, c == '\r' ? KeyEvent::Enter() : KeyEvent::Character(c));
  }
  // The terminal's page (page 2), which the program leaves for page 1 at the end.
  std::string screen() {
    v.pc.screen().setPages(2, 2);
    std::string text = v.screenText();
    v.pc.screen().setPages(1, 1);
    return text;
  }
};

TEST(DirectControlTerminal, AStatusReplyGetsItsTimeAndLength) {
  TerminalRun t;
  t.type(1, "\r");  // mode D
  t.type(2, "i");
  t.v.device.send(2.2, kReady);
  t.type(5, "u");
  t.v.device.send(5.2, kReady);
  t.type(8, "d");
  t.type(30, "Q");
  t.v.pc.events().setState(platform::Events::FunctionKey(11), platform::TrapState::kOn);
  RunDirectControlTerminal(t.lib);
  EXPECT_EQ(t.v.device.writtenText(), "iud");
  // Every key went to the bridge: the service screen's F11 too was off.
  EXPECT_EQ(t.v.pc.events().state(platform::Events::FunctionKey(11)), platform::TrapState::kOff);
  const std::string screen = t.screen();
  // The time line ends its row and one empty line follows: the next command stands below it.
  EXPECT_NE(screen.find(" bytes\n\nu\n"), std::string::npos) << screen;
  // No answer to "d": its time line after 15 s, with no bytes.
  EXPECT_NE(screen.find("Time : 14.9"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Length :  0 bytes"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Select control command:"), std::string::npos) << screen;
  // On the message's row from column 20: the time from the send (after the 0.1 s drain) to
  // the last byte, and the 19 bytes.
  EXPECT_NE(screen.find("** READY           Time :  0.14 s     Length :  19 bytes"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Test terminated"), std::string::npos);
  EXPECT_EQ(t.v.pc.screen().activePage(), 1);
  EXPECT_EQ(t.v.pc.events().state(platform::Events::SerialArrival()), platform::TrapState::kOn);
}

TEST(DirectControlTerminal, ModesAreAskedAgainAndQuitWorksEverywhere) {
  {
    TerminalRun t;
    t.type(1, "d\rx\rq\r");  // lower-case d is not a mode; q quits at the mode question
    RunDirectControlTerminal(t.lib);
    EXPECT_EQ(t.v.device.writtenText(), "");
    EXPECT_NE(t.screen().find("Test terminated"), std::string::npos);
  }
  {
    // POSIM's terminal sends a lower-case q and drains before "S" too.
    TerminalProfile posim;
    posim.lowerCaseQuits = false;
    TerminalRun t;
    t.type(1, "C\r");
    t.type(2, "q");
    t.type(3, "Q");
    RunDirectControlTerminal(t.lib, posim);
    EXPECT_EQ(t.v.device.writtenText(), "q");
  }
}

TEST(DirectControlTerminal, ABlockShowsItsWordsAndEndsAfterItsData) {
  TerminalRun t;
  t.type(1, "D\r");
  t.type(2, "A");
  const std::string block =
      BlockEncoder().range(1).samples(520, [](int i) { return i % 50; }).bytes();
  t.v.device.send(3, kReady + block);
  t.type(60, "Q");
  RunDirectControlTerminal(t.lib);
  const std::string screen = t.screen();
  EXPECT_NE(screen.find("Length :  1061 bytes"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Length :  1061 bytes\n\nSelect command :"), std::string::npos) << screen;
}

TEST(FactoryCalibrationWarning, EndsWithTheQuestion) {
  platform::testing::VirtualPc v;
  Library lib(v.pc);
  v.pc.screen().viewPrint(3, 24);
  ShowFactoryCalibrationWarning(lib);
  const std::string screen = v.screenText();
  EXPECT_NE(screen.find("Warning :\nThis is FACTORY FIELD CALIBRATION ROUTINE !"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Calibration Standard must be set vertically !\n\nContinue [Y/N] ?"),
            std::string::npos)
      << screen;
  EXPECT_EQ(v.speaker.sounds().size(), 1u);
}

}  // namespace
}  // namespace measurement
