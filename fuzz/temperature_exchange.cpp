// THERV's and CRYVAL's polled exchange as the programs run it (therv_cryval/exchange, heating,
// temperature_reading), headless on the simulated line: one command, its reply from the input
// (perhaps with a line error on one byte), and whatever the reply leads to. The first reply
// line decides how it ends, as the description orders it:
// - "C" through ExchangeCommand: a part of the status list returns with the status; "E8 BAD
//   COOLING" continues in the cooling test; "E7 ZEROING ERROR" zeroes again (and returns, or
//   ends with the heating off); another "E" reply ends with the heating off and the reply on
//   row 1; "** BULK" returns after the block; anything else ends with "Illegal message : " and
//   the reply on row 1 before the prompt (control bytes named, a long one cut with its length),
//   the fatal error on row 2; no line in time ends with "No message received" and its log line;
// - "T" through ReadTemperature: "E5" and "E6" end with the bridge's sensor fault, another "E"
//   reply ends with the reply shown on row 1; a reading the sensor conversion refuses ends with the
//   impossible-reading fault; otherwise the temperature is SensorTemperature's, finite, on row 2,
//   and CRYVAL ends above 50 degrees;
// - "XP1" through AwaitReplyWithoutCommand: the one byte that came first (none after a line
//   error), or "No message received" without a log line;
// - "H" "0000" through SwitchHeatingOff: a reply beginning with "E" ends the program.
// The furnace is heating when the exchange starts: every end of the program leaves it with
// "H" "0000" the last power on the line, whatever came back.
//
// Input: byte 0: bits 0-1 the exchange (C, T, XP1, heating off), bit 2 CRYVAL, bit 3 a line
// error on byte (byte 1); the rest is what the bridge sends, from one second after the command
// (three after the start for the heating off, which pauses a second first).

#include <algorithm>
#include <fstream>
#include <sstream>

#include "fuzz/fuzz_check.h"
#include "measurement_library/wire.h"
#include "platform/basic_text.h"
#include "platform/clock.h"
#include "platform/control.h"
#include "platform/tests/virtual_pc.h"
#include "therv_cryval/exchange.h"
#include "therv_cryval/heating.h"
#include "therv_cryval/hx3lib7/hx3lib7.h"
#include "therv_cryval/state.h"
#include "therv_cryval/temperature_reading.h"

namespace {

using therv_cryval::ReplyStatus;

enum class Exchange { kCoolingTest, kTemperature, kCryostatInit, kHeatingOff };

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first reply line the polled exchange takes from the bytes: none when no line feed comes
// and the bytes stay below the longest line (or a line error comes first).
struct FirstLine {
  bool lineError = false;  // on a byte of the line: the command goes again
  bool complete = false;
  std::string reply;  // as the exchange keeps it
};

FirstLine FirstLineOf(std::string_view bytes, std::optional<std::size_t> badByte) {
  FirstLine f;
  const std::size_t lineFeed = bytes.find('\n');
  const std::size_t end = std::min(lineFeed == std::string_view::npos ? bytes.size() : lineFeed + 1,
                                   measurement::kLongestReplyLine);
  if (badByte && *badByte < end) {
    f.lineError = true;
    return f;
  }
  if (lineFeed != std::string_view::npos && lineFeed < measurement::kLongestReplyLine) {
    f.complete = true;
    f.reply = therv_cryval::ReplyWithoutTerminators(bytes.substr(0, lineFeed + 1));
  } else if (bytes.size() >= measurement::kLongestReplyLine) {
    f.complete = true;
    f.reply = std::string(bytes.substr(0, measurement::kLongestReplyLine));
  }
  return f;
}

std::string Trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto exchange = static_cast<Exchange>(data[0] & 3);
  const bool cryostat = (data[0] & 4) != 0;
  std::optional<std::size_t> badByte;
  if (data[0] & 8) badByte = data[1];
  const std::string_view bytes = fuzz::Bytes(data + 2, size - 2);

  platform::testing::VirtualPc v;
  const therv_cryval::TemperatureProfile& profile =
      cryostat ? therv_cryval::CryvalProfile() : therv_cryval::ThervProfile();
  therv_cryval::TemperatureState state(v.pc, profile);
  v.pc.openSerial(1);
  const std::string logName(profile.logFile);
  v.files.openAppend(hx3lib7::kExchangeLogChannel, logName);
  state.r0 = 100;
  state.a = 3.9083e-3f;
  state.b = -5.775e-7f;
  state.c = cryostat ? -4.183e-12f : 0;
  state.scaleBase = 0.9876f;
  state.lib.scaleBase = state.scaleBase;
  state.lib.bulkGain = 1;
  state.bridgeAnswered = true;
  state.lastHeatingDigits = "0500";  // the furnace is heating
  const double start = v.clock.now();
  // The reply comes a second after the command (switching the heating off pauses a second first).
  const double replyAt = start + (exchange == Exchange::kHeatingOff ? 3 : 1);
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    v.device.replies.emplace(
        replyAt + static_cast<double>(k) / 480,
        platform::SerialDevice::Byte{static_cast<std::uint8_t>(bytes[k]), badByte == k});
  }
  // The key that the end's "< CR > abort program" waits for, long after everything else.
  v.keys.at(start + 100000, platform::KeyEvent::Enter());

  enum class Ended { kReturned, kContinued, kProgramEnd };
  Ended ended = Ended::kReturned;
  int continuation = -1;
  try {
    switch (exchange) {
      case Exchange::kCoolingTest:
        therv_cryval::ExchangeCommand(state, measurement::Command::kCoolingTest);
        break;
      case Exchange::kTemperature:
        therv_cryval::ReadTemperature(state);
        break;
      case Exchange::kCryostatInit:
        therv_cryval::Send(state,
                           therv_cryval::SentCommand::Of(measurement::Command::kCryostatInit));
        therv_cryval::AwaitReplyWithoutCommand(state, profile.replyTimeout);
        break;
      case Exchange::kHeatingOff:
        therv_cryval::SwitchHeatingOff(state);
        break;
    }
  } catch (const platform::ContinueAt& c) {
    ended = Ended::kContinued;
    continuation = c.target;
  } catch (const platform::ProgramEnd&) {
    ended = Ended::kProgramEnd;
  }

  const std::string screen = v.screenText();
  const std::string row1 = v.pc.screen().rowText(1);
  const auto shows = [&](std::string_view text) { return screen.find(text) != std::string::npos; };
  const std::string wire = v.device.writtenText();
  const std::string log = FileBytes(v.dir.file(logName));

  // Whatever happened, an end leaves the heating off.
  if (ended == Ended::kProgramEnd) {
    const std::size_t lastPower = wire.rfind('H');
    FUZZ_CHECK(lastPower != std::string::npos && wire.substr(lastPower) == "H0000",
               "the program ended with the heating on: " + fuzz::Shown(wire));
  }

  const FirstLine first = FirstLineOf(bytes, badByte);
  if (exchange == Exchange::kCryostatInit) {
    if (bytes.empty()) {
      FUZZ_CHECK(ended == Ended::kProgramEnd && shows("No message received"),
                 "no reply to XP1, and no end");
      FUZZ_CHECK(log.empty(), "the single character's time-out was logged");
    } else {
      FUZZ_CHECK(ended == Ended::kReturned, "XP1's reply ended the exchange");
      const std::string expected = badByte == 0u ? "" : std::string(bytes.substr(0, 1));
      FUZZ_CHECK(state.lastReply == expected,
                 "XP1's reply kept as " + fuzz::Shown(state.lastReply));
    }
    return 0;
  }
  if (first.lineError) {
    // The retry: logged, the command sent again (the rest drained), then whatever comes.
    FUZZ_CHECK(log.find("-> New Cmd ") != std::string::npos, "a line error not logged");
    return 0;
  }
  if (!first.complete) {
    FUZZ_CHECK(ended == Ended::kProgramEnd && shows("No message received"),
               "no reply line, and no end");
    FUZZ_CHECK(log.find("No message received for Cmd ") != std::string::npos,
               "the missing reply was not logged");
    return 0;
  }
  const std::string& reply = first.reply;

  if (exchange == Exchange::kCoolingTest) {
    const std::string status = Trimmed(reply);
    switch (therv_cryval::ClassifyReplyStatus(status, profile.program.exchange.statusList)) {
      case ReplyStatus::kAccepted:
        FUZZ_CHECK(ended == Ended::kReturned && state.lastStatus == status,
                   "an accepted reply " + fuzz::Shown(status) + " did not return");
        break;
      case ReplyStatus::kBadCooling:
        FUZZ_CHECK(ended == Ended::kContinued &&
                       continuation == static_cast<int>(therv_cryval::Continuation::kBadCooling),
                   "E8 did not go back into the cooling test");
        break;
      case ReplyStatus::kZeroingError:
        FUZZ_CHECK(ended != Ended::kContinued, "E7 continued elsewhere");
        FUZZ_CHECK(wire.find('Z') != std::string::npos, "E7 did not zero again");
        break;
      case ReplyStatus::kErrorReply:
        FUZZ_CHECK(ended == Ended::kProgramEnd, "an error reply did not end the program");
        FUZZ_CHECK(
            row1.starts_with(therv_cryval::ShownReply(status, therv_cryval::kFatalLineColumns)),
            "the error reply " + fuzz::Shown(status) + " was not shown: " + fuzz::Shown(row1));
        break;
      case ReplyStatus::kBulk:
        FUZZ_CHECK(ended == Ended::kReturned, "a bulk block did not return");
        FUZZ_CHECK(fuzz::Finite(state.lastBulk.value) && fuzz::Finite(state.lastBulk.drift) &&
                       fuzz::Finite(state.lastBulk.standardError),
                   "bulk values");
        break;
      case ReplyStatus::kIllegal: {
        FUZZ_CHECK(ended == Ended::kProgramEnd,
                   "an illegal message " + fuzz::Shown(status) + " did not end the program");
        // Whatever its bytes and length, the reply stays on row 1 before the prompt, its control
        // bytes named, and the fatal error under it.
        constexpr std::string_view kIllegal = "Illegal message : ";
        const std::string line =
            std::string(kIllegal) +
            therv_cryval::ShownReply(reply, therv_cryval::kFatalLineColumns - kIllegal.size());
        FUZZ_CHECK(
            line.size() <= therv_cryval::kFatalLineColumns && row1.starts_with(line) &&
                v.pc.screen().rowText(2).starts_with("F A T A L  E R R O R"),
            "an illegal message " + fuzz::Shown(reply) + " was shown as " + fuzz::Shown(row1));
        break;
      }
    }
    return 0;
  }

  if (exchange == Exchange::kHeatingOff) {
    const bool error = reply.starts_with("E");
    FUZZ_CHECK((ended == Ended::kProgramEnd) == error,
               "heating off with the reply " + fuzz::Shown(reply));
    return 0;
  }

  // The temperature.
  if (reply.starts_with("E5") || reply.starts_with("E6")) {
    FUZZ_CHECK(ended == Ended::kProgramEnd && shows("Missing or Temperature sensor error") &&
                   shows("Switch off the QMB-4S and check connection"),
               "the bridge's sensor error did not end the program");
    return 0;
  }
  if (reply.starts_with("E")) {
    FUZZ_CHECK(ended == Ended::kProgramEnd && shows("F A T A L  E R R O R"),
               "an error reply to T did not end the program");
    FUZZ_CHECK(row1.starts_with(therv_cryval::ShownReply(reply, therv_cryval::kFatalLineColumns)),
               "the error reply " + fuzz::Shown(reply) + " was not shown: " + fuzz::Shown(row1));
    return 0;
  }
  const std::optional<float> t = therv_cryval::SensorTemperature(
      therv_cryval::SensorReadingOf(reply), reply,
      therv_cryval::SensorConstants{state.r0, state.a, state.b, state.c}, profile.instrument);
  if (!t) {
    FUZZ_CHECK(ended == Ended::kProgramEnd && shows("Missing or Temperature sensor error") &&
                   shows("Switch off the instrument and check connection"),
               "an impossible reading " + fuzz::Shown(reply) + " did not end the program");
    return 0;
  }
  FUZZ_CHECK(
      fuzz::Finite(*t) && state.currentTemperature == *t,
      "temperature " + std::to_string(state.currentTemperature) + " from " + fuzz::Shown(reply));
  FUZZ_CHECK((ended == Ended::kProgramEnd) == (cryostat && *t > 50),
             "temperature " + std::to_string(*t) + " and the program " +
                 (ended == Ended::kProgramEnd ? "ended" : "went on"));
  if (ended == Ended::kReturned) {
    const std::string line = "Temp:" + platform::FormatUsing("####.#", *t);
    FUZZ_CHECK(v.pc.screen().rowText(2).substr(34, line.size()) == line.substr(0, 46),
               "row 2 shows " + fuzz::Shown(v.pc.screen().rowText(2)));
  }
  return 0;
}
