// THERV's and CRYVAL's replies by their pure pieces (therv_cryval/exchange, temperature_reading):
// any bytes as the reply line the polled exchange collects (any length up to the longest line,
// the line feed included), the reply it keeps (the line without its last two bytes; a line that
// ran on past the longest as it stands), the status without trailing blanks and how it is taken
// against each program's status list, as the description orders it: a part of the list (an
// empty status too), then "E8 BAD COOLING", "E7 ZEROING ERROR" and any other reply beginning
// with "E", then "** BULK", and anything else illegal. The same reply as the answer to "T": the
// value of its first five characters, the offset taken off, and the sensor law: a temperature
// only when x = reading / 10 is above the sensor's floor (19, the cryostat's 10) and the reply
// is no sensor error ("E5", "E6"), and then a finite one. With the simulated sensor's constants,
// or each of them off by up to a half, the law is solved here in long double (the furnace's
// quadratic in closed form, the cryostat's by halving on the side where it rises): where it has
// a solution the reading must give a temperature, and that one, to the law's tolerance and the
// singles' resolution; where it has none (above the law's maximum), no temperature.
//
// Input: byte 0 bit 0 picks CRYVAL's law (with its C term) for the reading; bit 1 takes the
// constants R0, offset, A, B and C as five singles from bytes 1 to 20; otherwise bit 2 takes
// the simulated sensor's constants R0, A, B and C times 0.5 + byte / 255 from bytes 1 to 4
// (without bits 1 and 2: the simulated sensor's); the rest is the reply.

#include <cstring>
#include <limits>
#include <optional>

#include "fuzz/fuzz_check.h"
#include "measurement_library/wire.h"
#include "platform/basic_text.h"
#include "therv_cryval/exchange.h"
#include "therv_cryval/state.h"
#include "therv_cryval/temperature_reading.h"

namespace {

using therv_cryval::ReplyStatus;

// What the description says a status is.
ReplyStatus Expected(const std::string& status, std::string_view list) {
  if (list.find(status) != std::string_view::npos) return ReplyStatus::kAccepted;
  if (!status.empty() && status.front() == 'E') {
    if (status == "E8 BAD COOLING") return ReplyStatus::kBadCooling;
    if (status == "E7 ZEROING ERROR") return ReplyStatus::kZeroingError;
    return ReplyStatus::kErrorReply;
  }
  if (status == "** BULK") return ReplyStatus::kBulk;
  return ReplyStatus::kIllegal;
}

float SingleAt(const std::uint8_t* p) {
  float f;
  std::memcpy(&f, p, sizeof f);
  return f;
}

struct Law {
  therv_cryval::SensorConstants constants;
  float offset = 0;
  bool nearNominal = false;  // the simulated sensor's, or each constant within a half of it
};

using Real = long double;

Real LawOf(const therv_cryval::SensorConstants& law, Real t) {
  return Real(law.r0) *
         (1 + Real(law.a) * t + Real(law.b) * t * t + Real(law.c) * (t - 100) * t * t * t);
}
Real SlopeOf(const therv_cryval::SensorConstants& law, Real t) {
  return Real(law.r0) *
         (Real(law.a) + 2 * Real(law.b) * t + Real(law.c) * (4 * t * t * t - 300 * t * t));
}

// The law's solution on the side where it rises (it rises from far below zero to its maximum
// and falls after it), or nothing when x lies above the maximum; `ambiguous` when x lies so
// close to the maximum that the two roots are one.
struct Solution {
  std::optional<Real> root;
  bool ambiguous = false;
};
Solution SolveIndependently(const therv_cryval::SensorConstants& law, float x, bool withC) {
  Solution s;
  const Real a = law.a, b = law.b;
  if (!withC) {
    // B T^2 + A T - (x / R0 - 1) = 0, the root in the form that loses nothing to cancellation.
    const Real c = Real(x) / Real(law.r0) - 1;
    const Real discriminant = a * a + 4 * b * c;
    // The discriminant is 4 |B| (R(top) - x) / R0.
    s.ambiguous = std::fabs(discriminant) * Real(law.r0) < 0.01L * 4 * std::fabs(b);
    if (discriminant >= 0) s.root = 2 * c / (a + std::sqrt(discriminant));
    return s;
  }
  Real low = 0, high = 1e4;  // the slope is A > 0 at 0 and below zero long before 1e4
  for (int i = 0; i < 300; ++i) {
    const Real mid = (low + high) / 2;
    (SlopeOf(law, mid) > 0 ? low : high) = mid;
  }
  const Real top = low;
  const Real highest = LawOf(law, top);
  s.ambiguous = std::fabs(Real(x) - highest) < 0.01L;
  if (Real(x) > highest) return s;
  Real below = -1e4, above = top;
  for (int i = 0; i < 300; ++i) {
    const Real mid = (below + above) / 2;
    (LawOf(law, mid) < Real(x) ? below : above) = mid;
  }
  s.root = (below + above) / 2;
  return s;
}

// How far the temperature may lie from the root: the law's tolerance of 0.01 x A and a few units
// in the last place of the resistance, over the law's slope, and a unit in the temperature's.
Real AllowedError(const therv_cryval::SensorConstants& law, float x, Real root) {
  const Real resistanceUlp = std::nextafter(x, 2 * x) - x;
  const float t = static_cast<float>(root);
  const Real temperatureUlp = std::nextafter(t, std::numeric_limits<float>::infinity()) - t;
  return (Real(0.01f * law.a) + 4 * resistanceUlp) / SlopeOf(law, root) + temperatureUlp;
}

void CheckReading(const std::string& reply, const Law& law, therv_cryval::Instrument instrument) {
  const bool cryostat = instrument == therv_cryval::Instrument::kCryostat;
  const float value = therv_cryval::SensorReadingOf(reply);
  // Five characters of digits and blanks are the number the digits make.
  const std::string_view five = std::string_view(reply).substr(0, 5);
  if (five.find_first_not_of("0123456789 ") == std::string_view::npos) {
    double digits = 0;
    for (char c : five) {
      if (c != ' ') digits = digits * 10 + (c - '0');
    }
    FUZZ_CHECK(value == static_cast<float>(digits),
               "the reading of " + fuzz::Shown(five) + " is " + platform::NumberString(value));
  }
  const float reading = value - law.offset;
  const std::optional<float> t =
      therv_cryval::SensorTemperature(reading, reply, law.constants, instrument);
  const float x = reading / 10;
  const bool sensorError = reply.starts_with("E5") || reply.starts_with("E6");
  if (!(x > (cryostat ? 10.0f : 19.0f)) || sensorError) {
    FUZZ_CHECK(!t, "a temperature from the reading " + platform::NumberString(reading) + " of " +
                       fuzz::Shown(reply));
    return;
  }
  if (t) {
    FUZZ_CHECK(fuzz::Finite(*t),
               "the temperature of " + fuzz::Shown(reply) + " is " + std::to_string(*t));
  }
  if (!law.nearNominal) return;
  const Solution solution = SolveIndependently(law.constants, x, cryostat);
  if (solution.ambiguous) return;
  if (!solution.root) {
    FUZZ_CHECK(!t, "x " + std::to_string(x) + " lies above the law's maximum, yet gives " +
                       std::to_string(t.value_or(0)));
    return;
  }
  const Real root = *solution.root;
  FUZZ_CHECK(t, "no temperature for x " + std::to_string(x) + ", where the law has " +
                    std::to_string(double(root)));
  FUZZ_CHECK(std::fabs(Real(*t) - root) <= AllowedError(law.constants, x, root),
             "temperature " + std::to_string(*t) + " for x " + std::to_string(x) + ", the law " +
                 std::to_string(double(root)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto instrument =
      data[0] & 1 ? therv_cryval::Instrument::kCryostat : therv_cryval::Instrument::kFurnace;
  Law law{{100, 3.9083e-3f, -5.775e-7f, -4.183e-12f}, 0, true};
  std::size_t at = 1;
  if (data[0] & 2) {
    if (size < 21) return 0;
    law.constants = {SingleAt(data + 1), SingleAt(data + 9), SingleAt(data + 13),
                     SingleAt(data + 17)};
    law.offset = SingleAt(data + 5);
    law.nearNominal = false;
    at = 21;
    // The settings reader gives finite values only.
    for (float v :
         {law.constants.r0, law.constants.a, law.constants.b, law.constants.c, law.offset}) {
      if (!std::isfinite(v)) return 0;
    }
  } else if (data[0] & 4) {
    if (size < 5) return 0;
    const auto factor = [&](std::size_t i) { return 0.5f + static_cast<float>(data[i]) / 255; };
    law.constants.r0 *= factor(1);
    law.constants.a *= factor(2);
    law.constants.b *= factor(3);
    law.constants.c *= factor(4);
    at = 5;
  }
  if (instrument == therv_cryval::Instrument::kFurnace) law.constants.c = 0;
  const std::string_view bytes = fuzz::Bytes(data + at, size - at);

  // The line as the polled exchange collects it.
  measurement::ReplyLineDecoder line(measurement::kLongestReplyLine);
  for (char c : bytes) line.feed(c);
  std::string reply;
  const std::size_t lineFeed = bytes.find('\n');
  switch (line.status()) {
    case measurement::ReplyLineDecoder::Status::kNeedMore:
      FUZZ_CHECK(
          lineFeed == std::string_view::npos && bytes.size() < measurement::kLongestReplyLine,
          "a line not complete");
      return 0;  // no line: the exchange waits on, then ends with no message
    case measurement::ReplyLineDecoder::Status::kTooLong:
      FUZZ_CHECK(line.bytes() == bytes.substr(0, measurement::kLongestReplyLine),
                 "a line too long");
      reply = line.bytes();
      break;
    case measurement::ReplyLineDecoder::Status::kComplete: {
      FUZZ_CHECK(line.bytes() == bytes.substr(0, lineFeed + 1), "the line");
      reply = therv_cryval::ReplyWithoutTerminators(line.bytes());
      const std::size_t kept = lineFeed >= 1 ? lineFeed - 1 : 0;
      FUZZ_CHECK(reply == bytes.substr(0, kept), "the reply kept: " + fuzz::Shown(reply));
      break;
    }
  }

  std::string status = reply;
  status.erase(status.find_last_not_of(' ') + 1);
  for (const therv_cryval::TemperatureProfile* profile :
       {&therv_cryval::ThervProfile(), &therv_cryval::CryvalProfile()}) {
    const std::string_view list = profile->program.exchange.statusList;
    const ReplyStatus taken = therv_cryval::ClassifyReplyStatus(status, list);
    FUZZ_CHECK(taken == Expected(status, list), std::string(profile->program.name) + " takes " +
                                                    fuzz::Shown(status) + " as " +
                                                    std::to_string(static_cast<int>(taken)));
  }

  // As the answer to "T": a reply beginning with "E" never reaches the conversion but for the
  // sensor errors, which the conversion also refuses.
  if (!reply.starts_with("E") || reply.starts_with("E5") || reply.starts_with("E6")) {
    CheckReading(reply, law, instrument);
  }
  return 0;
}
