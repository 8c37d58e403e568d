// THERV.SAV and CRYVAL.SAV against the ranges of their maps: the run-parameter screen's, the
// Tmax limit that record 15 sets and the Tmax that Tmin must stay below, and the values the
// sensor law and the results need; the fresh files the seeder writes lie within them.

#include "therv_cryval/settings.h"

#include <gtest/gtest.h>

#include "core/tests/settings_range_checks.h"
#include "session/rig/program_rig.h"
#include "therv_cryval/seed.h"

namespace therv_cryval {
namespace {

using core::testing::RangeCase;

core::InstrumentConstants Defaults() {
  return session::InstrumentConstantsOf(simulator::Config());
}

TEST(ThervSettingsMap, EachBoundedRecordJustInsideAndJustOutsideItsRange) {
  const RangeCase cases[] = {
      {{}, 0, ""},  // the file as the seeder writes it
      {{{1, " 32767"}}, 0, ""},
      {{{1, "-32768"}}, 0, ""},
      {{{1, " 32768"}}, 1, "-32768 to 32767"},
      {{{1, "-32769"}}, 1, "-32768 to 32767"},
      {{{3, " 1E-30"}}, 0, ""},
      {{{3, " 0"}}, 3, "above 0"},
      // Tmax from 50 to the Tmax limit, 100 x record 15 (8 in the seeded file).
      {{{4, " 50"}}, 0, ""},
      {{{4, " 49.5"}}, 0, ""},  // rounds to 50
      {{{4, " 49"}}, 4, "50 to 800"},
      {{{4, " 800"}}, 0, ""},
      {{{4, " 800.5"}}, 0, ""},  // rounds to 800
      {{{4, " 801"}}, 4, "50 to 800"},
      {{{4, " 32767"}}, 4, "50 to 800"},
      {{{15, " 5.5"}, {4, " 550"}}, 0, ""},
      {{{15, " 5.5"}, {4, " 551"}}, 4, "50 to 550"},
      // Tmin from 40 to 100, and below Tmax.
      {{{5, " 40"}}, 0, ""},
      {{{5, " 39"}}, 5, "40 to 100"},
      {{{5, " 100"}}, 0, ""},
      {{{5, " 101"}}, 5, "40 to 100"},
      {{{4, " 80"}, {5, " 79"}}, 0, ""},
      {{{4, " 80"}, {5, " 80"}}, 5, "40 to 79"},
      {{{6, " 1"}}, 0, ""},
      {{{6, " 4"}}, 0, ""},
      {{{6, " 0"}}, 6, "1 to 4"},
      {{{6, " 5"}}, 6, "1 to 4"},
      {{{7, " 0"}}, 0, ""},
      {{{7, " 20"}}, 0, ""},
      {{{7, "-1"}}, 7, "0 to 20"},
      {{{7, " 21"}}, 7, "0 to 20"},
      {{{8, " 1E-30"}}, 0, ""},
      {{{8, " 0"}}, 8, "above 0"},
      {{{10, " 1E-30"}}, 0, ""},
      {{{10, " 0"}}, 10, "above 0"},
      {{{10, "-.0039083"}}, 10, "above 0"},
      {{{14, " 1E-30"}}, 0, ""},
      {{{14, " 0"}}, 14, "above 0"},
      {{{15, " .5"}, {4, " 50"}, {5, " 40"}}, 0, ""},
      {{{15, " .49"}}, 15, ".5 to 327.67"},
      {{{15, " 327.67"}}, 0, ""},
      {{{15, " 327.68"}}, 15, ".5 to 327.67"},
      // A damaged limit is named, not the Tmax it would refuse; a damaged Tmax, not the Tmin.
      {{{15, " .4"}, {4, " 700"}}, 15, ".5 to 327.67"},
      {{{4, " 40"}, {5, " 40"}}, 4, "50 to 800"},
      // The standard, the offset, B, C and the colour switch are any number.
      {{{2, "-1E+30"}, {9, " 1E+30"}, {11, " 1"}, {12, "-1E+30"}, {13, "-7"}}, 0, ""},
  };
  core::testing::ExpectRangeCases<TemperatureSettings>(
      "THERV.SAV", SettingsMap(Instrument::kFurnace),
      [](platform::Files& files) { SeedThervDirectory(files, Defaults()); }, cases);
}

TEST(CryvalSettingsMap, EachBoundedRecordJustInsideAndJustOutsideItsRange) {
  const RangeCase cases[] = {
      {{}, 0, ""},  // the file as the seeder writes it
      {{{1, " 32767"}}, 0, ""},
      {{{1, " 32768"}}, 1, "-32768 to 32767"},
      {{{3, " 1E-30"}}, 0, ""},
      {{{3, " 0"}}, 3, "above 0"},
      // The screen's Tmax; the file has no Tmax limit.
      {{{4, "-10"}}, 0, ""},
      {{{4, "-11"}}, 4, "-10 to 40"},
      {{{4, " 40"}}, 0, ""},
      {{{4, " 41"}}, 4, "-10 to 40"},
      // The start temperature, which no screen asks for, above absolute zero.
      {{{5, "-273"}}, 0, ""},
      {{{5, "-274"}}, 5, "-273 to 32767"},
      {{{5, " 32767"}}, 0, ""},
      {{{5, " 32768"}}, 5, "-273 to 32767"},
      {{{6, "-32768"}}, 0, ""},
      {{{6, "-32769"}}, 6, "-32768 to 32767"},
      {{{7, " 32767"}}, 0, ""},
      {{{7, " 32768"}}, 7, "-32768 to 32767"},
      {{{8, " 1E-30"}}, 0, ""},
      {{{8, " 0"}}, 8, "above 0"},
      {{{10, " 1E-30"}}, 0, ""},
      {{{10, " 0"}}, 10, "above 0"},
      {{{14, " 1E-30"}}, 0, ""},
      {{{14, " 0"}}, 14, "above 0"},
  };
  core::testing::ExpectRangeCases<TemperatureSettings>(
      "CRYVAL.SAV", SettingsMap(Instrument::kCryostat),
      [](platform::Files& files) { SeedCryvalDirectory(files, Defaults()); }, cases);
}

}  // namespace
}  // namespace therv_cryval
