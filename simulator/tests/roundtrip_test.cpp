// A known specimen goes into the simulated bridge; its blocks are decoded here from the wire
// format and the physics alone (a plain least-squares fit per revolution, in double), and the
// tensor's deviator and bulk come back. Nothing of the programs' reduction is used.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "simulator/bridge.h"
#include "simulator/tests/wire.h"

namespace simulator {
namespace {

using testing::BlockWords;
using testing::SampleOf;
using testing::Wire;

constexpr double kPi = 3.14159265358979323846;

double Scale(double scaleBase, int range) {
  return scaleBase * std::pow(10.0, range - 5) / 7000;
}

// Solves the 3 x 3 system a x = b by Cramer's rule.
std::array<double, 3> Solve3(const double a[3][3], const double b[3]) {
  auto det = [](const double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  double d = det(a);
  std::array<double, 3> x{};
  for (int k = 0; k < 3; ++k) {
    double m[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] = j == k ? b[i] : a[i][j];
    x[k] = det(m) / d;
  }
  return x;
}

// Least squares of y = m + a cos(theta) + b sin(theta) over one revolution of 32 samples, the
// sample i of the block taken at theta = (i - 1/2) 2 pi / 32.
std::array<double, 2> FitRevolution(const std::vector<double>& y, int first) {
  double ata[3][3] = {}, atb[3] = {};
  for (int i = first; i < first + 32; ++i) {
    double theta = (i - 0.5) * 2 * kPi / 32;
    double row[3] = {1, std::cos(theta), std::sin(theta)};
    for (int r = 0; r < 3; ++r) {
      atb[r] += row[r] * y[i - 1];
      for (int c = 0; c < 3; ++c) ata[r][c] += row[r] * row[c];
    }
  }
  auto x = Solve3(ata, atb);
  return {x[1], x[2]};
}

struct Decoded {
  int range = 0;
  double c = 0, s = 0;  // SI, as the bridge's true gain and phase make them
};

// An anisotropy reply: every whole revolution fitted, the pairs averaged, then scaled by the
// true gain and field and turned by the true phase.
Decoded DecodeAnisotropy(const std::string& reply, const Config& cfg, double field) {
  EXPECT_EQ(reply.substr(0, 19), "** ANISO         \r\n");
  std::vector<int> words = BlockWords(reply);
  Decoded d;
  d.range = words.at(0);
  const int revolutions = (static_cast<int>(words.size()) - 1 - 8) / 32;
  EXPECT_EQ(static_cast<int>(words.size()) - 1, 32 * revolutions + 8);
  std::vector<double> y;
  for (std::size_t i = 1; i < words.size(); ++i) y.push_back(SampleOf(words[i]));
  double a = 0, b = 0;
  for (int k = 0; k < revolutions; ++k) {
    auto ab = FitRevolution(y, 32 * k + 1);
    a += ab[0] / revolutions;
    b += ab[1] / revolutions;
  }
  double f = cfg.anisotropyGain * Scale(cfg.scaleBase, d.range) * 300 / field;
  double phase = cfg.phaseDegrees * kPi / 180;
  d.c = f * (std::cos(phase) * a - std::sin(phase) * b);
  d.s = f * (std::sin(phase) * a + std::cos(phase) * b);
  return d;
}

// A bulk reply: least squares of level, step (readings 101 to 300 in the coil) and a drift on
// the belt's time axis, scaled by the true gain and field. Returns {SI step, SI per 1000}.
std::array<double, 2> DecodeBulk(const std::string& reply, const Config& cfg, double field) {
  EXPECT_EQ(reply.substr(0, 19), "** BULK          \r\n");
  std::vector<int> words = BlockWords(reply);
  EXPECT_EQ(words.size(), 401u);
  double ata[3][3] = {}, atb[3] = {};
  for (int i = 1; i <= 400; ++i) {
    double t = i <= 100 ? i - 600.5 : i <= 300 ? i - 200.5 : i + 199.5;
    double row[3] = {1, (i > 100 && i <= 300) ? 1.0 : 0.0, t};
    for (int r = 0; r < 3; ++r) {
      atb[r] += row[r] * SampleOf(words[i]);
      for (int c = 0; c < 3; ++c) ata[r][c] += row[r] * row[c];
    }
  }
  auto x = Solve3(ata, atb);
  double scale = cfg.bulkGain * Scale(cfg.scaleBase, words[0]);
  return {x[1] * scale * 300 / field, x[2] * 1000 * scale};
}

Config KnownSpecimen() {
  Config c;
  c.noise = 0;
  c.tensor = {1.012e-3, 0.978e-3, 0.953e-3, 1.7e-5, -2.3e-5, 1.1e-5};
  c.bulkGain = 0.93;
  c.anisotropyGain = 1.08;
  c.phaseDegrees = -23.5;
  c.holderBulk = -4.2e-6;
  c.holderCosine = 6e-8;
  c.holderSine = -4e-8;
  c.zeroLevel = 37;
  c.actualVolume = 9.6;  // the signal is the actual volume's
  c.nominalVolume = 10;
  c.device = TemperatureDevice::kNone;
  return c;
}

// Runs axes 1, 2, 3 and the bulk at one field and compares with the tensor: to 1e-4 of the
// deviator's size and of the bulk, or, where the field is so low that the samples' whole units
// are coarser than that, to `units` sample units of the block's range.
void ExpectTensorBack(int pot, double units = 0) {
  Config cfg = KnownSpecimen();
  Wire wire(cfg);
  wire.exchange(std::string{'F', static_cast<char>(pot)});
  const double field = (pot + 1.2) / 0.50395;
  const double volume = cfg.actualVolume / cfg.nominalVolume;
  const SymmetricTensor& k = cfg.tensor;

  // The stored pairs after the reduction's axis signs: (Kpp - Kqq) / 2 and Kpq for the pair
  // (p, q) the axis turns: (2, 3), (3, 1), (1, 2).
  const double cosSign[3] = {-1, 1, 1}, sinSign[3] = {1, -1, 1};
  double c[3], s[3];
  double unit = 0;  // SI of one sample unit, the coarsest of the three blocks
  for (int axis = 1; axis <= 3; ++axis) {
    Decoded d = DecodeAnisotropy(wire.exchange("A"), cfg, field);
    unit =
        std::max(unit, cfg.anisotropyGain * Scale(cfg.scaleBase, d.range) * 300 / field / volume);
    c[axis - 1] = cosSign[axis - 1] * (d.c - cfg.holderCosine) / volume;
    s[axis - 1] = sinSign[axis - 1] * (d.s - cfg.holderSine) / volume;
  }
  // The deviator from the three differences and the trace-free condition.
  const double dev[6] = {2 * (c[2] - c[1]) / 3, 2 * (c[0] - c[2]) / 3, 0, s[2], s[0], s[1]};
  const double mean = (k.k11 + k.k22 + k.k33) / 3;
  const double expected[6] = {k.k11 - mean, k.k22 - mean, k.k33 - mean, k.k12, k.k23, k.k31};
  double norm = 0;
  for (double e : expected) norm += e * e;
  norm = std::sqrt(norm);
  double got[6] = {dev[0], dev[1], -dev[0] - dev[1], dev[3], dev[4], dev[5]};
  const double tolerance = units > 0 ? units * unit : 1e-4 * norm;
  for (int i = 0; i < 6; ++i) {
    EXPECT_LE(std::fabs(got[i] - expected[i]), tolerance)
        << "component " << i << " at pot " << pot << ": " << got[i] << " vs " << expected[i];
  }

  std::string reply = wire.exchange("B");
  auto bulk = DecodeBulk(reply, cfg, field);
  double k11 = (bulk[0] - cfg.holderBulk) / volume;
  double bulkUnit =
      cfg.bulkGain * Scale(cfg.scaleBase, BlockWords(reply)[0]) * 300 / field / volume;
  EXPECT_LE(std::fabs(k11 - k.k11), units > 0 ? units * bulkUnit : 1e-4 * k.k11)
      << "bulk at pot " << pot;
  EXPECT_NEAR(bulk[1], 0, 1e-12);
}

TEST(SimRoundTrip, KnownTensorComesBackAt300AmAndAtLowerFields) {
  ExpectTensorBack(150);  // 300 A/m
  // Lower fields give smaller signals in the same ranges: the whole sample units then bound
  // the precision, as on the instrument.
  ExpectTensorBack(75, 1);  // 151 A/m
  ExpectTensorBack(49, 1);  // 100 A/m
  ExpectTensorBack(4, 1);   // 10 A/m
}

TEST(SimRoundTrip, DriftOnTheBeltTimeAxisComesBack) {
  Config cfg = KnownSpecimen();
  cfg.drift = 5e-6;  // SI per 1000 reading periods
  Wire wire(cfg);
  auto bulk = DecodeBulk(wire.exchange("B"), cfg, FieldFromPot(150, 0));
  EXPECT_NEAR(bulk[1], 5e-6, 2e-8);
  EXPECT_NEAR((bulk[0] - cfg.holderBulk) / 0.96, cfg.tensor.k11, 1e-4 * cfg.tensor.k11);
}

// The calibration standard turned in the rotator: its pair, measured with gain 1 and no phase,
// gives the true phase as atan2(-s, c) and the true gain as its amplitude over (max - min) / 2.
TEST(SimRoundTrip, TheStandardGivesBackTheTrueGainAndPhase) {
  Config cfg = KnownSpecimen();
  cfg.load = Load::kStandard;
  cfg.holderCosine = cfg.holderSine = 0;
  cfg.holderBulk = 0;
  Wire wire(cfg);
  std::string reply = wire.exchange("A");
  Config unit = cfg;
  unit.anisotropyGain = 1;
  unit.phaseDegrees = 0;
  Decoded raw = DecodeAnisotropy(reply, unit, 300);  // the pair before gain and phase
  double field = FieldFromPot(150, 0);
  double phase = std::atan2(-raw.s, raw.c) * 180 / kPi;
  EXPECT_NEAR(phase, cfg.phaseDegrees, 0.01);
  double amplitude = std::hypot(raw.c, raw.s) * 300 / field;
  EXPECT_NEAR((cfg.standardMax - cfg.standardMin) / 2 / amplitude, cfg.anisotropyGain, 1e-4);
  Config bulkUnit = cfg;
  bulkUnit.bulkGain = 1;
  auto bulk = DecodeBulk(wire.exchange("B"), bulkUnit, 300);
  EXPECT_NEAR(cfg.standardMax / (bulk[0] * 300 / field), cfg.bulkGain, 1e-4);
}

// The hand-turned positions, one per "B": each reading is the specimen's susceptibility along
// the position's field direction, (kpp + kqq) / 2 -+ kpq or kpp.
TEST(SimRoundTrip, FifteenPositionsReadTheTensorAlongTheirDirections) {
  Config cfg = KnownSpecimen();
  cfg.bulkDirection = BulkDirection::kFifteenPositions;
  cfg.holderBulk = 0;
  cfg.actualVolume = cfg.nominalVolume;
  Wire wire(cfg);
  const SymmetricTensor& k = cfg.tensor;
  const double diag[3] = {k.k11, k.k22, k.k33};
  const double kpq[3] = {k.k12, k.k23, k.k31};
  const double field = FieldFromPot(150, 0);
  for (int i = 1; i <= 15; ++i) {
    int p = (i - 1) / 5, l = (i - 1) % 5 + 1, q = (p + 1) % 3;
    double expected = l == 3               ? diag[p]
                      : (l == 1 || l == 4) ? (diag[p] + diag[q]) / 2 - kpq[p]
                                           : (diag[p] + diag[q]) / 2 + kpq[p];
    double got = DecodeBulk(wire.exchange("B"), cfg, field)[0];
    EXPECT_LE(std::fabs(got - expected), 1e-4 * expected) << "position " << i;
  }
}

}  // namespace
}  // namespace simulator
