// THERV's and CRYVAL's replies by their pure pieces (temperature/exchange, temperature_reading):
// any bytes as the reply line the polled exchange collects (any length up to the longest line,
// the line feed included), the reply it keeps (the line without its last two bytes; a line that
// ran on past the longest as it stands), the status without trailing blanks and how it is taken
// against each program's status list, as the description orders it: a part of the list (an
// empty status too), then "E8 BAD COOLING", "E7 ZEROING ERROR" and any other reply beginning
// with "E", then "** BULK", and anything else illegal. The same reply as the answer to "T": the
// value of its first five characters, the offset taken off, and the sensor law: a temperature
// only when x = reading / 10 is above the sensor's floor (19, the cryostat's 10) and the reply
// is no sensor error ("E5", "E6"), and then a finite one; with the simulated sensor's constants
// it is the law's solution, checked in double.
//
// Input: byte 0 bit 0 picks CRYVAL's law (with its C term) for the reading; bit 1 takes the
// constants R0, offset, A, B and C as five singles from bytes 1 to 20 (otherwise the simulated
// sensor's); the rest is the reply.

#include <cstring>

#include "fuzz/fuzz_check.h"
#include "platform/basic_text.h"
#include "rotator/core/wire.h"
#include "temperature/exchange.h"
#include "temperature/state.h"
#include "temperature/temperature_reading.h"

namespace {

using temperature::ReplyStatus;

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
  temperature::SensorConstants constants;
  float offset = 0;
  bool simulated = false;
};

// R(T) - x in double, the law the simulated sensor follows.
double Residual(double t, double x, const temperature::SensorConstants& law, bool withC) {
  double inner = 1 + double(law.a) * t + double(law.b) * t * t;
  if (withC) inner += double(law.c) * (t - 100) * t * t * t;
  return double(law.r0) * inner - x;
}

void CheckReading(const std::string& reply, const Law& law, temperature::Instrument instrument) {
  const bool cryostat = instrument == temperature::Instrument::kCryostat;
  const float value = temperature::SensorReadingOf(reply);
  // Five characters of digits and blanks are the number the digits make.
  const std::string_view five = std::string_view(reply).substr(0, 5);
  if (five.find_first_not_of("0123456789 ") == std::string_view::npos) {
    double digits = 0;
    for (char c : five) {
      if (c != ' ') digits = digits * 10 + (c - '0');
    }
    FUZZ_CHECK(value == static_cast<float>(digits), "the reading of " + fuzz::Shown(five) +
                                                        " is " + platform::NumberString(value));
  }
  const float reading = value - law.offset;
  const std::optional<float> t =
      temperature::SensorTemperature(reading, reply, law.constants, instrument);
  const float x = reading / 10;
  const bool sensorError = reply.starts_with("E5") || reply.starts_with("E6");
  if (!(x > (cryostat ? 10.0f : 19.0f)) || sensorError) {
    FUZZ_CHECK(!t, "a temperature from the reading " + platform::NumberString(reading) +
                       " of " + fuzz::Shown(reply));
    return;
  }
  if (!t) return;  // the law has no solution: a sensor fault
  FUZZ_CHECK(fuzz::Finite(*t), "the temperature of " + fuzz::Shown(reply) + " is " +
                                   std::to_string(*t));
  if (law.simulated) {
    const double residual = Residual(*t, double(x), law.constants, cryostat);
    FUZZ_CHECK(std::fabs(residual) <= 1e-3 + 1e-6 * std::fabs(double(x)),
               "temperature " + std::to_string(*t) + " for x " + std::to_string(x) +
                   " leaves the law " + std::to_string(residual) + " off");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto instrument =
      data[0] & 1 ? temperature::Instrument::kCryostat : temperature::Instrument::kFurnace;
  Law law{{100, 3.9083e-3f, -5.775e-7f, -4.183e-12f}, 0, true};
  std::size_t at = 1;
  if (data[0] & 2) {
    if (size < 21) return 0;
    law.constants = {SingleAt(data + 1), SingleAt(data + 9), SingleAt(data + 13),
                     SingleAt(data + 17)};
    law.offset = SingleAt(data + 5);
    law.simulated = false;
    at = 21;
    // The settings reader gives finite values only.
    for (float v : {law.constants.r0, law.constants.a, law.constants.b, law.constants.c,
                    law.offset}) {
      if (!std::isfinite(v)) return 0;
    }
  }
  if (instrument == temperature::Instrument::kFurnace) law.constants.c = 0;
  const std::string_view bytes = fuzz::Bytes(data + at, size - at);

  // The line as the polled exchange collects it.
  core::ReplyLineDecoder line(core::kLongestReplyLine);
  for (char c : bytes) line.feed(c);
  std::string reply;
  const std::size_t lineFeed = bytes.find('\n');
  switch (line.status()) {
    case core::ReplyLineDecoder::Status::kNeedMore:
      FUZZ_CHECK(lineFeed == std::string_view::npos && bytes.size() < core::kLongestReplyLine,
                 "a line not complete");
      return 0;  // no line: the exchange waits on, then ends with no message
    case core::ReplyLineDecoder::Status::kTooLong:
      FUZZ_CHECK(line.bytes() == bytes.substr(0, core::kLongestReplyLine), "a line too long");
      reply = line.bytes();
      break;
    case core::ReplyLineDecoder::Status::kComplete: {
      FUZZ_CHECK(line.bytes() == bytes.substr(0, lineFeed + 1), "the line");
      reply = temperature::ReplyWithoutTerminators(line.bytes());
      const std::size_t kept = lineFeed >= 1 ? lineFeed - 1 : 0;
      FUZZ_CHECK(reply == bytes.substr(0, kept), "the reply kept: " + fuzz::Shown(reply));
      break;
    }
  }

  std::string status = reply;
  status.erase(status.find_last_not_of(' ') + 1);
  for (const temperature::TemperatureProfile* profile :
       {&temperature::ThervProfile(), &temperature::CryvalProfile()}) {
    const std::string_view list = profile->program.exchange.statusList;
    const ReplyStatus taken = temperature::ClassifyReplyStatus(status, list);
    FUZZ_CHECK(taken == Expected(status, list),
               std::string(profile->program.name) + " takes " + fuzz::Shown(status) + " as " +
                   std::to_string(static_cast<int>(taken)));
  }

  // As the answer to "T": a reply beginning with "E" never reaches the conversion but for the
  // sensor errors, which the conversion also refuses.
  if (!reply.starts_with("E") || reply.starts_with("E5") || reply.starts_with("E6")) {
    CheckReading(reply, law, instrument);
  }
  return 0;
}
