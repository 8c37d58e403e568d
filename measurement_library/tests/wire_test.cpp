/*
 * Checks the wire protocol on plain strings, with no serial port or clock. A reply is followed
 * through its stages: the line decoder gathers bytes up to a line feed, then the finished line is
 * judged for length, trimmed and classified against a status list. Replies of fixed length take
 * another path, where a byte count ends them, and the version number is then read from set
 * columns. Outgoing commands and the timeouts for their replies are covered separately. The tests
 * share only the constant status list, and each builds its own decoders, so their order does not
 * matter.
 */
#include "measurement_library/wire.h"

#include <gtest/gtest.h>

namespace measurement {
namespace {

// A status list as a program builds it.
constexpr std::string_view kStatusList =
    "** AUTO RANGE ** MANUAL RANGE ** BELT DISABLE ** BELT ENABLE "
    "** STOP ** LEVEL HALT ** LEVEL SET ** READY "
    "** END OF ZEROING ";

// A status matches anywhere in the list, so "RANGE" and the fragment "** S" both count. Block
// headers and the zeroing error must match completely: one extra character, as in "** BULKY", or a
// missing word, as in "E7 ZEROING", makes the reply illegal.
TEST(ClassifyReply, StatusListIsASubstringTestAndBlocksAreWholeTexts) {
  struct Case {
    const char* text;
    ReplyKind kind;
  } cases[] = {
      {"** READY", ReplyKind::kStatus},
      {"RANGE", ReplyKind::kStatus},
      {"** S", ReplyKind::kStatus},
      {"", ReplyKind::kStatus},  // 17 blanks
      {"** END OF ZEROING", ReplyKind::kStatus},
      {"** BELT ENABLE", ReplyKind::kStatus},
      {"E7 ZEROING ERROR", ReplyKind::kZeroingError},
      {"** BULK", ReplyKind::kBulkBlock},
      {"** ANISO", ReplyKind::kAnisotropyBlock},
      {"** BULKY", ReplyKind::kIllegal},
      {"** ANISO2", ReplyKind::kIllegal},
      {"E7 ZEROING", ReplyKind::kIllegal},
      {"** FIELD SET", ReplyKind::kIllegal},
      {"xx junk", ReplyKind::kIllegal},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyReply(c.text, kStatusList), c.kind) << '"' << c.text << '"';
  }
  // A program that receives no anisotropy blocks takes their header as illegal.
  EXPECT_EQ(ClassifyReply("** ANISO", kStatusList, false), ReplyKind::kIllegal);
  // The last argument switches off only the anisotropy header; the bulk header is still
  // recognised.
  EXPECT_EQ(ClassifyReply("** BULK", kStatusList, false), ReplyKind::kBulkBlock);
}

// Only trailing blanks go. Leading and inner ones stay, because the status test compares the text
// character by character.
TEST(TrimmedReplyText, TakesSeventeenCharactersWithoutTrailingBlanks) {
  EXPECT_EQ(TrimmedReplyText("** BULK          \r\n"), "** BULK");
  EXPECT_EQ(TrimmedReplyText("                 \r\n"), "");
  EXPECT_EQ(TrimmedReplyText("  ** STOP  x      \r\n"), "  ** STOP  x");
}

TEST(Encode, EveryCommandAsItsCharactersOnly) {
  struct Case {
    BridgeCommand command;
    // A std::string with an explicit length, since field 0 sends a zero byte that would end a C
    // string early and drop out of the comparison.
    std::string bytes;
  } cases[] = {
      {BridgeCommand::Of(Command::kContactRotator), "e"},
      {BridgeCommand::Of(Command::kContact), "t"},
      {BridgeCommand::Of(Command::kVersion), "XV"},
      {BridgeCommand::Of(Command::kInitialise), "i"},
      {BridgeCommand::Of(Command::kUp), "u"},
      {BridgeCommand::Of(Command::kDown), "d"},
      {BridgeCommand::Of(Command::kHaltUpDown), "h"},
      {BridgeCommand::Of(Command::kAutoRange), "R"},
      {BridgeCommand::ManualRange(3), "3"},
      {BridgeCommand::Of(Command::kZero), "Z"},
      {BridgeCommand::Of(Command::kAnisotropy), "A"},
      {BridgeCommand::Of(Command::kBulk), "B"},
      {BridgeCommand::Of(Command::kStop), "S"},
      {BridgeCommand::Field(150), std::string("F\x96", 2)},
      {BridgeCommand::Field(0), std::string("F\0", 2)},
      {BridgeCommand::Field(19), std::string("F\x13", 2)},  // XOFF is a field, not flow control
      {BridgeCommand::Of(Command::kCoolTestOn), "XC1"},
      {BridgeCommand::Of(Command::kCoolTestOff), "XC0"},
      {BridgeCommand::Of(Command::kCryostatQuery), "Y"},
      {BridgeCommand::Of(Command::kFurnaceInit), "#"},
      {BridgeCommand::Of(Command::kCryostatInit), "XP1"},
      {BridgeCommand::Of(Command::kCoolingTest), "C"},
      {BridgeCommand::Of(Command::kTemperature), "T"},
      {BridgeCommand::Of(Command::kHeating), "H"},
      {BridgeCommand::TerminalKey('w'), "w"},
  };
  for (const Case& c : cases) EXPECT_EQ(Encode(c.command), c.bytes);
  // Always four digits: short numbers are padded with zeros, and values outside 0 to 9999 are
  // clamped to the nearer limit, so 12345 gives 9999 and -5 gives 0000.
  EXPECT_EQ(HeatingDigits(0), "0000");
  EXPECT_EQ(HeatingDigits(42), "0042");
  EXPECT_EQ(HeatingDigits(9999), "9999");
  EXPECT_EQ(HeatingDigits(12345), "9999");
  EXPECT_EQ(HeatingDigits(-5), "0000");
}

TEST(ReplyTimeouts, SpecialsTheRestAndWhileMeasuring) {
  ReplyTimeouts t{{{Command::kBulk, 20}, {Command::kZero, 25}}, 2, 5, 30};
  EXPECT_EQ(t.of(Command::kBulk), 20);
  EXPECT_EQ(t.of(Command::kZero), 25);
  EXPECT_EQ(t.of(Command::kAutoRange), 5);
  EXPECT_EQ(t.of(Command::kAutoRange, true), 30);
  // With neither a special entry nor a measuring limit, the general 15 applies even while
  // measuring.
  ReplyTimeouts plain{{}, 0, 15, std::nullopt};
  EXPECT_EQ(plain.of(Command::kBulk, true), 15);
}

// Feeds `bytes` to a fresh decoder; the status after each byte.
std::vector<ReplyLineDecoder::Status> Feed(const std::string& bytes, std::size_t longest) {
  ReplyLineDecoder d(longest);
  std::vector<ReplyLineDecoder::Status> statuses;
  for (char c : bytes) statuses.push_back(d.feed(c));
  return statuses;
}

TEST(ReplyLineDecoder, EveryReplyKindWhateverTheSplit) {
  const std::string replies[] = {
      std::string("** READY") + std::string(9, ' ') + "\r\n",
      std::string("** BULK") + std::string(10, ' ') + "\r\n",
      std::string("** ANISO") + std::string(9, ' ') + "\r\n",
      std::string("E7 ZEROING ERROR ") + "\r\n",
      std::string(17, ' ') + "\r\n",
      std::string("x\0\xFFy", 4) + std::string(13, ' ') + "\r\n",  // NUL and 0xFF are bytes
      "\n",
  };
  // Each reply is 17 characters plus CR LF, except the bare line feed, which the decoder also
  // completes: judging the length is left to DecodeStatusMessage.
  for (const std::string& reply : replies) {
    // However the bytes come, in pieces split at any point, the line is the same.
    for (std::size_t split = 0; split <= reply.size(); ++split) {
      ReplyLineDecoder d;
      for (char c : reply.substr(0, split)) d.feed(c);
      // When split equals the size, the first loop has already fed the line feed, so the line is
      // complete and kNeedMore would be wrong.
      if (split < reply.size()) {
        EXPECT_EQ(d.status(), ReplyLineDecoder::Status::kNeedMore);
      }
      for (char c : reply.substr(split)) d.feed(c);
      EXPECT_EQ(d.status(), ReplyLineDecoder::Status::kComplete);
      EXPECT_EQ(d.bytes(), reply);
    }
  }
}

TEST(ReplyLineDecoder, EndsAtTheFirstLineFeedAndRefusesALineWithoutEnd) {
  ReplyLineDecoder d;
  for (char c : std::string("ab\ncd\n")) d.feed(c);
  EXPECT_EQ(d.bytes(), "ab\n");  // what follows belongs to nobody: it is drained later

  const auto statuses = Feed(std::string(200, 'x'), 128);
  // Indexes count from 0: entry 126 is the status after byte 127, and entry 127 the one after byte
  // 128, where the limit is reached without a line feed. The status then stays kTooLong.
  EXPECT_EQ(statuses[126], ReplyLineDecoder::Status::kNeedMore);
  EXPECT_EQ(statuses[127], ReplyLineDecoder::Status::kTooLong);
  EXPECT_EQ(statuses.back(), ReplyLineDecoder::Status::kTooLong);
  ReplyLineDecoder flood(128);
  for (int i = 0; i < 1000; ++i) flood.feed('x');
  EXPECT_EQ(flood.bytes().size(), 128u);  // it stops growing
  // A line feed as the last allowed byte still ends a line.
  EXPECT_EQ(Feed(std::string(127, 'x') + "\n", 128).back(), ReplyLineDecoder::Status::kComplete);
}

// The right length is 19 bytes: 17 of text and two for the line end. "** READY" has 8 characters
// and so needs 9 blanks; with 8 or 10 the line is 18 or 20 bytes long and lengthRight is false.
TEST(DecodeStatusMessage, LengthTextAndKind) {
  struct Case {
    std::string line;
    bool lengthRight;
    std::string text;
    ReplyKind kind;
  } cases[] = {
      {"** READY         \r\n", true, "** READY", ReplyKind::kStatus},
      {"** READY         X\n", true, "** READY", ReplyKind::kStatus},  // byte 18 is not looked at
      {"** READY        \r\n", false, "** READY", ReplyKind::kStatus},
      {"** READY          \r\n", false, "** READY", ReplyKind::kStatus},
      {"** BULK          \r\n", true, "** BULK", ReplyKind::kBulkBlock},
      {"WHAT             \r\n", true, "WHAT", ReplyKind::kIllegal},
      {"\n", false, "", ReplyKind::kStatus},
  };
  for (const Case& c : cases) {
    const StatusMessage m = DecodeStatusMessage(c.line, kStatusList, true);
    EXPECT_EQ(m.lengthRight, c.lengthRight) << c.line;
    if (!c.lengthRight) continue;  // such a line is refused before its text matters
    EXPECT_EQ(m.lastReplyText, c.text) << c.line;
    EXPECT_EQ(m.kind, c.kind) << c.line;
  }
}

TEST(FixedReplyDecoder, TakesItsLengthOfAnyBytes) {
  FixedReplyDecoder d(58);
  const std::string reply = std::string(56, '\n') + "\r\n";  // line feeds do not end it
  for (std::size_t i = 0; i < reply.size(); ++i) {
    // feed returns true only for byte 58, at index 57; the 57 before it return false although 56
    // of them are line feeds.
    EXPECT_EQ(d.feed(reply[i]), i + 1 == reply.size()) << i;
  }
  // A byte after the last is dropped, so the finished reply keeps its 58 bytes.
  d.feed('x');
  EXPECT_EQ(d.bytes(), reply);
}

// Builds a blank 58-byte reply with the given text from offset 10. The text must be exactly 5
// characters, because replace inserts all of it and another length would change the size of the
// reply.
std::string VersionReply(const char* elevenToFifteen) {
  std::string reply(58, ' ');
  reply.replace(10, 5, elevenToFifteen);
  return reply;
}

// The number is the first piece plus 12 times the second. Characters 11 and 12 form the first, 14
// and 15 the second, and 13 is skipped: " 2  3" gives 2 + 12 * 3 = 38, and "36 72" gives 36 + 864
// = 900. Both are accepted while 37 and 901 are not, so the limits are inclusive. A piece that
// does not start as a number counts as 0, so "xx 03" gives 36.
TEST(EpromVersionNumber, ReadsTwoPiecesAndTheLimits) {
  struct Case {
    const char* pieces;  // characters 11 to 15
    float number;
    bool accepted;
  } cases[] = {
      {" 2  3", 38, true},  {" 1  3", 37, false}, {"36 72", 900, true}, {"37 72", 901, false},
      {"xx 03", 36, false}, {" 5 x3", 5, false},  {"1.5 2", 25, false},  // "1." and " 2"
  };
  for (const Case& c : cases) {
    float n = EpromVersionNumber(VersionReply(c.pieces));
    EXPECT_EQ(n, c.number) << c.pieces;
    EXPECT_EQ(EpromVersionAccepted(n), c.accepted) << c.pieces;
  }
  // A reply too short to hold the columns gives 0, which lies below the accepted range.
  EXPECT_EQ(EpromVersionNumber("short"), 0);
}

}  // namespace
}  // namespace measurement
