// The simulated bridge's hand-turned specimen read through POSIM's exchange: fifteen "B"s in a
// row give the readings of the fifteen positions, and the fixed-weight fit of them returns the
// tensor the simulator was given. What the series will rest on.

#include <gtest/gtest.h>

#include <array>

#include "core/exchange.h"
#include "measurement_library/tzani12/data_blocks.h"
#include "posim/exchange.h"
#include "posim/tests/posim_rig.h"

namespace posim {
namespace {

using testing::PosimRig;

// The tensor from the fifteen readings with the weights of the series (in double precision).
std::array<double, 6> FitTensor(const std::array<double, 16>& k) {
  auto K = [&](int p, int l) { return k[static_cast<std::size_t>(5 * (p - 1) + l)]; };
  std::array<double, 6> t{};
  for (int j = 1; j <= 3; ++j) {
    const int q = j % 3 + 1;
    const int r = q % 3 + 1;
    double sum = 0;
    for (int l = 1; l <= 5; ++l) sum += 0.15 * (K(j, l) + K(r, l)) - 0.1 * K(q, l);
    t[static_cast<std::size_t>(j - 1)] = sum + 0.25 * (K(j, 3) - K(r, 3));
    t[static_cast<std::size_t>(j + 2)] = 0.25 * (K(j, 2) + K(j, 5) - K(j, 1) - K(j, 4));
  }
  return t;
}

// POSIM's state on the rig's machine with the line open, without running the program.
struct Exchange {
  explicit Exchange(PosimRig& rig) : state(rig.pc()) {
    state.pc.openSerial(1);
    state.pc.events().bind(platform::Events::SerialArrival(),
                           [this] { core::HandleComArrival(state); });
    state.lib.bulkGain = static_cast<float>(rig.bridge.config().bulkGain);
    state.lib.scaleBase = static_cast<float>(rig.bridge.config().scaleBase);
  }
  PosimState state;
};

TEST(PosimSimulatedSpecimen, FifteenPositionsGiveBackTheTensor) {
  simulator::Config config;
  config.bulkDirection = simulator::BulkDirection::kFifteenPositions;
  config.noise = 0;
  config.drift = 0;
  config.actualVolume = 8;  // the readings scale with the volume in the coil
  PosimRig rig(config);
  Exchange e(rig);
  std::array<double, 16> k{};
  for (int i = 1; i <= 15; ++i) {
    SendCommandAndWait(e.state, measurement::Command::kBulk);
    ASSERT_GT(e.state.readingValidFlag, 0) << i;
    k[static_cast<std::size_t>(i)] = e.state.lastBulk.value - config.holderBulk;
  }
  const std::array<double, 6> t = FitTensor(k);
  const simulator::SymmetricTensor& s = config.tensor;
  const double f = config.actualVolume / config.nominalVolume;
  const std::array<double, 6> expected = {s.k11 * f, s.k22 * f, s.k33 * f,
                                          s.k12 * f, s.k23 * f, s.k31 * f};
  // Within the converter's resolution: each reading is a whole number of sample units off by
  // at most half a unit of its range, and the weights of a component add up to at most 2.5.
  const double unit = measurement::BlockScaleOf(e.state.lib.scaleBase, e.state.lastBulk.range) *
                      e.state.lib.bulkGain;
  for (std::size_t n = 0; n < 6; ++n) {
    EXPECT_NEAR(t[n], expected[n], 2.5 * 0.5 * unit) << "component " << n + 1;
  }
}

TEST(PosimSimulatedSpecimen, AFailedReadingIsValidZeroAndTheSamePositionComesAgain) {
  simulator::Config config;
  config.bulkDirection = simulator::BulkDirection::kFifteenPositions;
  config.noise = 0;
  simulator::Fault outOfRange = session::FaultOn("B", simulator::FaultKind::kErrorWord, 2);
  outOfRange.count = 100;
  outOfRange.word = -32768;  // &H8000
  config.faults.push_back(outOfRange);
  config.faults.push_back(session::TextOn("B", 3, "E7 ZEROING ERROR"));
  PosimRig rig(config);
  Exchange e(rig);
  std::vector<float> values;
  std::vector<int> valid;
  std::string statusAfterZeroingError;
  for (int i = 1; i <= 4; ++i) {
    SendCommandAndWait(e.state, measurement::Command::kBulk);
    values.push_back(e.state.lastBulk.value);
    valid.push_back(e.state.readingValidFlag);
    if (i == 3) statusAfterZeroingError = rig.row(1);
  }
  EXPECT_GT(valid[0], 0);
  EXPECT_EQ(valid[1], 0);  // the error word: range 0
  EXPECT_EQ(valid[2], 0);  // the zeroing error
  EXPECT_GT(valid[3], 0);
  // Position 2 was measured once the failures were over: its reading differs from position 1's.
  const simulator::SymmetricTensor& s = config.tensor;
  const double position2 = (s.k11 + s.k22) / 2 + s.k12 + config.holderBulk;
  const double unit = measurement::BlockScaleOf(e.state.lib.scaleBase, e.state.lastBulk.range) *
                      e.state.lib.bulkGain;
  EXPECT_NEAR(values[3], position2, 0.5 * unit);
  EXPECT_NE(statusAfterZeroingError.find("E7 ZEROING ERROR"), std::string::npos)
      << statusAfterZeroingError;
}

TEST(PosimSimulatedSpecimen, ErrorWordsShowAsThisProgramShowsThem) {
  struct Case {
    int word;
    const char* message;
    bool progressRowKept;
    bool windowCleared;
  } cases[] = {{-32768, "** OUT OF RANGE  ", true, false},
               {32222, "E4 POSITION ERROR", false, true}};
  for (const Case& c : cases) {
    simulator::Config config;
    simulator::Fault f = session::FaultOn("B", simulator::FaultKind::kErrorWord);
    f.count = 100;
    f.word = c.word;
    config.faults.push_back(f);
    PosimRig rig(config);
    Exchange e(rig);
    rig.pc().screen().viewPrint(3, 24);
    rig.pc().screen().locate(10, 1);
    rig.pc().screen().print("Next direction  2");
    SendCommandAndWait(e.state, measurement::Command::kBulk);
    EXPECT_EQ(e.state.readingValidFlag, 0) << c.message;
    EXPECT_NE(rig.row(1).find(c.message), std::string::npos) << rig.row(1);
    EXPECT_EQ(rig.row(23).starts_with("Transferred"), c.progressRowKept) << c.message;
    EXPECT_EQ(rig.row(10).starts_with("Next direction"), !c.windowCleared) << c.message;
  }
}

}  // namespace
}  // namespace posim
