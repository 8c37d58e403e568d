// The bridge's reply to "F" and the potentiometer byte, as the field setting takes it
// (core/field_control SetField), headless on the simulated line, with ROMIS's field
// profile (the 17-character confirmation, no refusal) and THERV's and CRYVAL's (the 12-character
// confirmation, "** STOP" refuses). The reply line (its bytes up to the line feed within the
// reply's limit, a byte with a line error dropped) decides, in this order: a line that begins
// with the confirmation sets the field (the step's gains taken over, the field remembered as
// confirmed); one that begins with the refusal keeps the field and step the bridge held; any
// other line, one without its line feed in time or one too long ends the program ("Bad message
// received", "No message received"), the temperature programs' with the heating off.
//
// Input: byte 0: bit 0 a temperature program's profile, bit 1 CRYVAL's, bit 2 a line error on
// byte (byte 1); the rest is the reply, from one second after the command.

#include <algorithm>
#include <memory>

#include "core/field_control.h"
#include "core/program_core.h"
#include "fuzz/fuzz_check.h"
#include "measurement_library/wire.h"
#include "platform/clock.h"
#include "platform/control.h"
#include "platform/tests/virtual_pc.h"
#include "therv_cryval/state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool temperatureProgram = (data[0] & 1) != 0;
  const bool cryostat = (data[0] & 2) != 0;
  std::optional<std::size_t> badByte;
  if (data[0] & 4) badByte = data[1];
  const std::string_view bytes = fuzz::Bytes(data + 2, size - 2);

  platform::testing::VirtualPc v;
  v.pc.openSerial(1);
  const core::ProgramProfile romis;
  std::unique_ptr<core::ProgramCore> owned;
  therv_cryval::TemperatureState* furnace = nullptr;
  if (temperatureProgram) {
    auto state = std::make_unique<therv_cryval::TemperatureState>(
        v.pc, cryostat ? therv_cryval::CryvalProfile() : therv_cryval::ThervProfile());
    state->bridgeAnswered = true;
    state->lastHeatingDigits = "0500";
    furnace = state.get();
    owned = std::move(state);
  } else {
    owned = std::make_unique<core::ProgramCore>(v.pc, romis);
  }
  core::ProgramCore& programCore = *owned;
  const core::FieldProfile& profile = programCore.profile.field;
  // A field other than the one the bridge holds, with gains of its own in the table.
  programCore.factoryMode = -1;  // the table's potentiometer values are not checked
  programCore.confirmedField = 300;
  programCore.confirmedStep = core::kReferenceStep;
  programCore.currentField = 100;
  programCore.lib.bulkGain = -1;
  for (int i = 1; i <= core::kFieldSteps; ++i) {
    programCore.table[i].bulkGain = 1.0f + 0.01f * static_cast<float>(i);
    programCore.table[i].anisotropyGain = 2.0f + 0.01f * static_cast<float>(i);
  }

  const double start = v.clock.now();
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    v.device.replies.emplace(
        start + 1 + static_cast<double>(k) / 480,
        platform::SerialDevice::Byte{static_cast<std::uint8_t>(bytes[k]), badByte == k});
  }
  v.keys.at(start + 100000, platform::KeyEvent::Enter());

  // The line the reply gives: its bytes as they come, an erroneous one dropped.
  std::string line;
  bool complete = false;
  for (std::size_t k = 0; k < bytes.size() && !complete; ++k) {
    if (badByte == k) continue;
    line += bytes[k];
    if (bytes[k] == '\n') complete = true;
    if (line.size() >= measurement::kLongestReplyLine) break;
  }
  const auto begins = [&](std::string_view text) {
    return complete && !text.empty() && std::string_view(line).substr(0, text.size()) == text;
  };
  enum class Ending { kSet, kRefused, kEnd };
  const Ending expected = begins(profile.confirmed) ? Ending::kSet
                          : begins(profile.refused) ? Ending::kRefused
                                                    : Ending::kEnd;

  Ending ending = Ending::kEnd;
  std::string reply;
  try {
    const core::FieldReply returned = core::SetField(programCore);
    ending = returned.confirmed ? Ending::kSet : Ending::kRefused;
    reply = returned.line;
  } catch (const platform::ProgramEnd&) {
  }
  FUZZ_CHECK(ending == expected, "the reply " + fuzz::Shown(line) + " ended the setting as " +
                                     std::to_string(static_cast<int>(ending)));
  // (An end returns nothing.)
  FUZZ_CHECK(ending == Ending::kEnd || reply == line,
             "the reply returned as " + fuzz::Shown(reply));
  const std::string screen = v.screenText();
  switch (ending) {
    case Ending::kSet: {
      FUZZ_CHECK(programCore.confirmedField == programCore.currentField &&
                     programCore.confirmedStep == programCore.fieldStep &&
                     programCore.fieldStep != core::kReferenceStep,
                 "the field set is not the one confirmed");
      const core::CalibrationRow& row = programCore.table[programCore.fieldStep];
      FUZZ_CHECK(programCore.lib.bulkGain == row.bulkGain &&
                     programCore.anisotropyGain == row.anisotropyGain,
                 "the step's gains were not taken over");
      break;
    }
    case Ending::kRefused:
      FUZZ_CHECK(programCore.currentField == 300 && programCore.fieldStep == core::kReferenceStep &&
                     programCore.lib.bulkGain == -1,
                 "a refused field changed the field or the gains");
      break;
    case Ending::kEnd: {
      // The reply is shown as it came: one with many line ends of its own can scroll the
      // message off the screen (as it always did), so only the others are held to it.
      const auto breaks =
          std::count(line.begin(), line.end(), '\r') + std::count(line.begin(), line.end(), '\n');
      FUZZ_CHECK(
          breaks > 12 || screen.find(complete || line.size() >= measurement::kLongestReplyLine
                                         ? "Bad message received"
                                         : "No message received") != std::string::npos,
          "the end does not say why");
      if (furnace != nullptr) {
        const std::string wire = v.device.writtenText();
        FUZZ_CHECK(wire.size() >= 5 && wire.substr(wire.size() - 5) == "H0000",
                   "the program ended with the heating on: " + fuzz::Shown(wire));
      }
      break;
    }
  }
  return 0;
}
