// POSIM's soft keys as a pure function of its state: labels and which keys are on.

#include <gtest/gtest.h>

#include <string>

#include "core/tests/key_table_checks.h"
#include "platform/tests/virtual_pc.h"
#include "posim/screens.h"

namespace posim {
namespace {

using core::testing::ExpectKeys;
using Expected = core::testing::ExpectedKeys;

// The fifth key depends on two fields together: a complete series gives " Eval " whether the
// counter reads 15 or 16; without one, counters 1 and 15 leave the key blank and off, while 0 and
// 16 give " Field".
TEST(PosimKeyTables, TheMainScreenFollowsTheSeries) {
  const char* b = "      ";
  struct Case {
    const char* what;
    bool complete;
    std::int16_t counter;
    const char* f5;
    bool f5On;
  } cases[] = {
      {"before any series", false, 0, " Field", true},
      {"position 1", false, 1, b, false},
      {"killed at position 15", false, 15, b, false},
      {"complete", true, 16, " Eval ", true},
      {"complete, counter still 15", true, 15, " Eval ", true},
      {"evaluated", false, 16, " Field", true},
  };
  for (const Case& c : cases) {
    // A fresh machine and state for each row, so that nothing set for one case carries into the
    // next.
    platform::testing::VirtualPc v;
    PosimState state(v.pc);
    state.seriesComplete = c.complete;
    state.positionCounter = c.counter;
    // A blank label does not imply a dead key: the second is blank and off, but the third, fourth
    // and eighth are blank and on.
    ExpectKeys(MainScreenKeys(state),
               {{" 15dir", b, b, b, c.f5, "ActVol", " Help ", b, " Kill ", " Aux  "},
                {true, false, true, true, c.f5On, true, true, true, true, true}},
               c.what);
  }
}

TEST(PosimKeyTables, TheAuxScreenHasEveryKeyOn) {
  platform::testing::VirtualPc v;
  PosimState state(v.pc);
  ExpectKeys(AuxScreenKeys(state),
             {{" Bulk ", " Etal ", "  Cal ", "  Hol ", " Orpar", " Anfac", " Help ", " Acmd ",
               " Kill ", " Main "},
              {true, true, true, true, true, true, true, true, true, true}},
             "aux");
}

// The range keys' labels follow the range last chosen; every key is on while the screen waits.
TEST(PosimKeyTables, TheServiceScreenShowsTheRangeInItsLabels) {
  const char* b = "      ";
  struct Case {
    // With 0 the second key is in capitals and the first has no digit; with 1 or 4 the capitals
    // move to the first key, which ends in the range's number.
    std::int16_t range;
    const char* f1;
    const char* f2;
  } cases[] = {{0, "Range ", " AUTO "}, {1, "RANGE1", " Auto "}, {4, "RANGE4", " Auto "}};
  for (const Case& c : cases) {
    platform::testing::VirtualPc v;
    PosimState state(v.pc);
    state.manualRange = c.range;
    const core::KeyTable keys = ServiceScreenKeys(state);
    ExpectKeys(keys,
               {{c.f1, c.f2, " Tbulk", b, "Dircom", "  Lst ", b, b, " Kill ", " Main "},
                {true, true, true, true, true, true, true, true, true, true}},
               "range " + std::to_string(c.range));
    // Index 11 lies beyond the ten labels and flags listed above, so its state and handler are
    // checked separately.
    EXPECT_TRUE(keys[11].enabled);
    EXPECT_TRUE(keys[11].handler);
  }
}

}  // namespace
}  // namespace posim
