/*
 * Checks the pure functions of the wire format from tables: each row pairs an input with the
 * result expected of it, and the row's input is printed when a check fails. The rows sit on the
 * edges of the rules, where a near miss must come out differently from a match.
 */
#include "rotator/wire.h"

#include <gtest/gtest.h>

namespace rotator {
namespace {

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
  // "RANGE" and "** S" pass as pieces of the status list, while "** BULKY" fails because a block
  // header has to match as a whole.
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyReply(c.text, kRomisStatusList), c.kind) << '"' << c.text << '"';
  }
}

// The line terminators go because they lie beyond character 17, not because they are trimmed;
// leading and inner blanks stay.
TEST(TrimmedReplyText, TakesSeventeenCharactersWithoutTrailingBlanks) {
  EXPECT_EQ(TrimmedReplyText("** BULK          \r\n"), "** BULK");
  EXPECT_EQ(TrimmedReplyText("                 \r\n"), "");
  EXPECT_EQ(TrimmedReplyText("  ** STOP  x      \r\n"), "  ** STOP  x");
}

TEST(RomisReplyTimeout, PerCommandAndWhileMeasuring) {
  struct Case {
    const char* command;
    bool measuring;
    double seconds;
  } cases[] = {
      {"i", false, 25}, {"S", false, 25}, {"B", false, 25}, {"A", false, 25}, {"Z", false, 25},
      {"u", false, 5},  {"d", false, 5},  {"R", false, 15}, {"h", false, 15}, {"e", false, 15},
      {"u", true, 25},  {"d", true, 25},  {"R", true, 25},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RomisReplyTimeout(c.command, c.measuring), c.seconds) << c.command;
  }
}

// Needs exactly five characters: a shorter or longer piece would change the reply's length of 58.
std::string VersionReply(const char* elevenToFifteen) {
  std::string reply(58, ' ');
  reply.replace(10, 5, elevenToFifteen);
  return reply;
}

// " 2  3" gives 2 + 12 * 3 = 38, the lowest number accepted; "36 72" gives 36 + 864 = 900, the
// highest.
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
  EXPECT_EQ(EpromVersionNumber("short"), 0);
}

}  // namespace
}  // namespace rotator
