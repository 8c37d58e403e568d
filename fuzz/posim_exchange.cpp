// POSIM's exchange (posim/exchange SendCommandAndWait, and the field setting of
// core/field_control SetField with POSIM's field profile), headless on the simulated
// line: one command and its reply from the input, against what POSIM does with each reply as
// the description orders it.
// - A command: the reply line is the bytes up to the first line feed (within the longest line,
//   and within the line's limit once its first byte came). No byte ends the program with "No
//   message received", a line without its line feed with "No termination received", a line of
//   another length than 19 with "Unexpected lenght of message". A 19-byte line's 17 characters
//   without trailing blanks are a status when POSIM's status list holds them (its texts run into
//   each other, and every part of it counts), the zeroing error makes the reading invalid with
//   three beeps, "** BULK" takes its block (the reading valid exactly when the block gave a
//   range, as the wire format gives it, and waited for when cut short; a valid reading a
//   number); anything else, "** ANISO" too, shows the reply under the
//   fatal title and goes back to the AUX screen with the factory mode off. The program goes on
//   only after a status, a zeroing error or a bulk block.
// - The field: a line beginning with "** FIELD SET" confirms it (the step's gain taken over,
//   its approximate field recorded as (p + 1.2) / 0.50395), one beginning with "** STOP" keeps
//   the field the bridge held; any other line, or one too long, ends the program with the reply
//   before "F A T A L   E R R O R " and "Bad message received" after it; no line in time with
//   "No message received".
//
// Input: byte 0: bit 0 the field (else a command), bits 1-3 the command; the rest is the reply,
// from one second after the command.

#include <algorithm>
#include <memory>
#include <string>

#include "core/exchange.h"
#include "core/field.h"
#include "core/field_control.h"
#include "fuzz/block_model.h"
#include "fuzz/fuzz_check.h"
#include "measurement_library/wire.h"
#include "platform/clock.h"
#include "platform/control.h"
#include "platform/events.h"
#include "platform/tests/virtual_pc.h"
#include "posim/exchange.h"
#include "posim/state.h"

namespace {

constexpr measurement::Command kCommands[] = {
    measurement::Command::kAutoRange,  measurement::Command::kBulk,
    measurement::Command::kZero,       measurement::Command::kStop,
    measurement::Command::kContact,    measurement::Command::kHaltUpDown,
    measurement::Command::kInitialise, measurement::Command::kManualRange};

// POSIM's status texts, as its description lists them: "** FIELD SET" runs into the next.
constexpr std::string_view kPosimStatusList =
    "** AUTO RANGE ** MANUAL RANGE ** BELT DISABLE ** BELT ENABLE "
    "** STOP ** LEVEL HALT ** LEVEL SET ** READY ** FIELD SET"
    "** END OF ZEROING ";

std::string Trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The shown page at a moment long after the reply, while a message waits for its key.
class Snapshot : public platform::WakeSource {
 public:
  Snapshot(platform::testing::VirtualPc& v, platform::Instant at) : v_(v), at_(at) {
    v.pc.addSource(*this);
  }
  ~Snapshot() override { v_.pc.removeSource(*this); }
  void pump() override {
    if (!taken_ && platform::IsDue(at_, v_.clock.now())) {
      text = v_.screenText();
      taken_ = true;
    }
  }
  std::optional<platform::Instant> nextDue() const override {
    if (taken_) return std::nullopt;
    return at_;
  }
  std::string text;

 private:
  platform::testing::VirtualPc& v_;
  platform::Instant at_;
  bool taken_ = false;
};

std::size_t LineBreaks(std::string_view s) {
  return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\r') +
                                  std::count(s.begin(), s.end(), '\n'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool field = (data[0] & 1) != 0;
  measurement::BridgeCommand command =
      measurement::BridgeCommand::Of(kCommands[(data[0] >> 1) & 7]);
  if (command.code == measurement::Command::kManualRange) command.argument = 2;
  const std::string_view bytes = fuzz::Bytes(data + 1, size - 1);

  platform::testing::VirtualPc v;
  v.pc.openSerial(1);
  posim::PosimState state(v.pc);
  // The byte-arrival event as the start-up binds it.
  v.pc.events().bind(platform::Events::SerialArrival(),
                     [&state] { core::HandleComArrival(state); });
  state.lib.scaleBase = 1;
  for (int i = 1; i <= core::kFieldSteps; ++i) {
    core::CalibrationRow& row = state.table[i];
    row.field = core::NominalField(i);
    row.potentiometer = core::PotentiometerValue(row.field);
    row.bulkGain = 1.0f + 0.01f * static_cast<float>(i);
  }
  state.factoryMode = field ? 0 : -1;  // an exchange of the factory run, unless the field is set
  state.confirmedField = 300;
  state.confirmedStep = core::kReferenceStep;
  state.currentField = 100;
  state.lib.bulkGain = -1;
  state.readingValidFlag = 7;  // none of the values an exchange gives it

  const double start = v.clock.now();
  v.device.send(start + 1, bytes);
  // The key that a fatal message or the return to the AUX screen waits for, and the page
  // before it.
  v.keys.at(start + 100000, platform::KeyEvent::Enter());
  Snapshot waiting(v, start + 50000);

  // The first reply line, as the exchange cuts it.
  const std::size_t lineFeed = bytes.find('\n');
  const bool complete =
      lineFeed != std::string_view::npos && lineFeed < measurement::kLongestReplyLine;
  const bool tooLong = !complete && bytes.size() >= measurement::kLongestReplyLine;
  const std::string line(bytes.substr(
      0, complete ? lineFeed + 1 : std::min(bytes.size(), measurement::kLongestReplyLine)));

  enum class Ended { kReturned, kAuxScreen, kProgramEnd, kWaitsForBlock };
  Ended ended = Ended::kReturned;
  core::ExchangeResult result;
  bool fieldSet = false;
  std::string fieldReply;
  try {
    if (field) {
      const core::FieldReply returned = core::SetField(state);
      fieldSet = returned.confirmed;
      fieldReply = returned.line;
    } else {
      result = posim::SendCommandAndWait(state, command);
    }
  } catch (const platform::ContinueAt& c) {
    FUZZ_CHECK(c.target == static_cast<int>(posim::Continuation::kAuxScreen),
               "continued at " + std::to_string(c.target));
    ended = Ended::kAuxScreen;
  } catch (const platform::ProgramEnd&) {
    ended = Ended::kProgramEnd;
  } catch (const platform::WaitForever&) {
    ended = Ended::kWaitsForBlock;  // the rest of a block cut short, until a Kill
  }
  const std::string& screen = waiting.text;
  const auto shows = [&](std::string_view text) { return screen.find(text) != std::string::npos; };
  // A reply shown as it came may scroll the message away with line ends of its own.
  const bool scrolls = LineBreaks(line) > 12;

  if (field) {
    const auto begins = [&](std::string_view text) {
      return complete && std::string_view(line).substr(0, text.size()) == text;
    };
    if (begins("** FIELD SET")) {
      FUZZ_CHECK(ended == Ended::kReturned && fieldSet, "a confirmed field not set");
      const std::size_t step = static_cast<std::size_t>(state.fieldStep);
      FUZZ_CHECK(state.fieldStep == 14 && state.confirmedStep == 14 && state.confirmedField == 100,
                 "the field confirmed is not the one set");
      FUZZ_CHECK(state.lib.bulkGain == state.table[step].bulkGain, "the step's gain not taken");
      FUZZ_CHECK(
          state.approximateField[step] == (state.table[step].potentiometer + 1.2f) / 0.50395f,
          "the approximate field not recorded");
      FUZZ_CHECK(fieldReply == line, "the reply returned as " + fuzz::Shown(fieldReply));
    } else if (begins("** STOP")) {
      FUZZ_CHECK(ended == Ended::kReturned && !fieldSet, "a refused field not refused");
      FUZZ_CHECK(state.currentField == 300 && state.fieldStep == core::kReferenceStep &&
                     state.lib.bulkGain == -1 && state.approximateField[14] == 0,
                 "a refused field changed the field or the gain");
    } else {
      FUZZ_CHECK(ended == Ended::kProgramEnd, "the reply " + fuzz::Shown(line) + " did not end");
      if (complete || tooLong) {
        const std::size_t title = screen.find("F A T A L   E R R O R");
        FUZZ_CHECK(scrolls || (title != std::string::npos &&
                               screen.find("Bad message received", title) != std::string::npos),
                   "a bad reply's end does not say so after the title");
      } else {
        FUZZ_CHECK(scrolls || shows("No message received"),
                   "no reply, and the end does not say so");
      }
    }
    return 0;
  }

  if (bytes.empty()) {
    FUZZ_CHECK(ended == Ended::kProgramEnd && shows("No message received"), "no reply, no end");
    return 0;
  }
  if (!complete && !tooLong) {
    FUZZ_CHECK(ended == Ended::kProgramEnd && (scrolls || shows("No termination received")),
               "a line without its end did not end the program");
    return 0;
  }
  if (tooLong || line.size() != measurement::kStatusMessageLength) {
    FUZZ_CHECK(ended == Ended::kProgramEnd && (scrolls || shows("Unexpected lenght of message")),
               "a line of " + std::to_string(line.size()) + " bytes did not end the program");
    return 0;
  }
  const std::string text = Trimmed(line.substr(0, measurement::kStatusTextLength));
  if (kPosimStatusList.find(text) != std::string_view::npos) {
    FUZZ_CHECK(
        ended == Ended::kReturned && result.outcome == core::ExchangeResult::Outcome::kStatus,
        "the status " + fuzz::Shown(text) + " not taken");
    FUZZ_CHECK(state.readingValidFlag == 7, "a status changed the reading's validity");
    FUZZ_CHECK(state.lastReplyText == text,
               "the reply text kept as " + fuzz::Shown(state.lastReplyText));
  } else if (text == "E7 ZEROING ERROR") {
    FUZZ_CHECK(
        ended == Ended::kReturned && result.outcome == core::ExchangeResult::Outcome::kZeroingError,
        "the zeroing error not taken");
    FUZZ_CHECK(state.readingValidFlag == 0, "a zeroing error left the reading valid");
    const auto& sounds = v.speaker.sounds();
    FUZZ_CHECK(
        std::count_if(sounds.begin(), sounds.end(), [](const auto& s) { return s.beep; }) == 3,
        "not three beeps for the zeroing error");
  } else if (text == "** BULK") {
    const fuzz::blocks::Outcome block =
        fuzz::blocks::Expected(fuzz::blocks::kRomis, measurement::BlockType::kBulk,
                               bytes.substr(line.size()), std::nullopt);
    if (block.waits) {
      FUZZ_CHECK(ended == Ended::kWaitsForBlock, "a block cut short not waited for");
      return 0;
    }
    FUZZ_CHECK(ended == Ended::kReturned &&
                   result.outcome == core::ExchangeResult::Outcome::kBulkBlock &&
                   result.range == block.range,
               "the bulk block not taken, range " + std::to_string(result.range));
    FUZZ_CHECK(state.readingValidFlag == result.range && state.lastBulk.range == result.range,
               "the reading's validity is not the block's range");
    FUZZ_CHECK(posim::IsValidBulkReading(result) == (result.range > 0), "a valid reading");
    if (result.range > 0) {
      FUZZ_CHECK(fuzz::Finite(state.lastBulk.value) && state.lastBulk.value == result.bulk.value &&
                     fuzz::Finite(state.lastBulk.drift),
                 "a valid reading that is not a number");
    }
  } else {
    FUZZ_CHECK(ended == Ended::kAuxScreen,
               "the unknown reply " + fuzz::Shown(text) + " did not return to the AUX screen");
    FUZZ_CHECK(state.factoryMode == 0, "the factory mode stayed on after an unknown reply");
    FUZZ_CHECK(LineBreaks(text) > 0 || shows("F A T A L   E R R O R  !"),
               "the unknown reply's message");
  }
  return 0;
}
