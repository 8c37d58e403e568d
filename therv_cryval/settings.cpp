#include "therv_cryval/settings.h"

#include <cmath>

#include "core/calibration_file.h"
#include "core/program_ends.h"
#include "therv_cryval/ends.h"
#include "therv_cryval/hx3lib7/hx3lib7.h"

namespace therv_cryval {

namespace {

using core::Conversion;
using Field = core::SettingsField<TemperatureSettings>;
using S = TemperatureSettings;

// The labels of the records the programs never write are what a fresh file gets. The ranges
// are those of the run-parameter screen, so that a hand-edited file cannot drive the furnace
// where the screen would not: Tmax from 50 up to the Tmax limit, Tmin from 40 to 100 and below
// Tmax, the rate 1 to 4, the linger 0 to 20 minutes. The Tmax limit must leave the screen some
// Tmax (50 at least) and fit the 16-bit Tmax it becomes; the gain and the scale multiply every
// result, and the sensor law needs R0 and A above 0 (its start value divides by both, its
// tolerance is a hundredth of A). The port is any whole number: its last digit names the line.
constexpr Field kThervMap[] = {
    {1, "COM PORT", &S::portSetting, Conversion::kNone, core::Whole16()},
    {2, "ETAL", &S::etal},
    {3, "GAIN", &S::gain, Conversion::kNone, core::AboveZero()},
    {4, "TEMPMAX", &S::tempMax, Conversion::kNone,
     core::WholeBetween(50, 32767).AtMostRecord(15, 100)},
    {5, "TEMPMIN", &S::tempMin, Conversion::kNone, core::WholeBetween(40, 100).BelowRecord(4)},
    {6, "HEAT RATE", &S::heatRate, Conversion::kNone, core::WholeBetween(1, 4)},
    {7, "LINGER", &S::linger, Conversion::kNone, core::WholeBetween(0, 20)},
    {8, "R0", &S::r0, Conversion::kNone, core::AboveZero()},
    {9, "OFFSET", &S::readingOffset},
    {10, "A", &S::a, Conversion::kNone, core::AboveZero()},
    {11, "B", &S::b},
    {12, "C", &S::c},
    {13, "COLOUR", &S::colourSwitch},
    {14, "SCALE", &S::scaleBase, Conversion::kNone, core::AboveZero()},
    {15, "TEMPMAX LIMIT / 100", &S::tmaxLimitHundreds, Conversion::kNone,
     core::Between(0.5f, 327.67f)},
};

// CRYVAL's file has no record 15. Its Tmax is the screen's, -10 to 40; its Tmin, the start
// temperature no screen asks for, lies above absolute zero; the rate and the linger are read
// into whole numbers that nothing uses.
constexpr Field kCryvalMap[] = {
    {1, "COM PORT", &S::portSetting, Conversion::kNone, core::Whole16()},
    {2, "ETAL", &S::etal},
    {3, "GAIN", &S::gain, Conversion::kNone, core::AboveZero()},
    {4, "TEMPMAX", &S::tempMax, Conversion::kNone, core::WholeBetween(-10, 40)},
    {5, "TEMPMIN", &S::tempMin, Conversion::kNone, core::WholeBetween(-273, 32767)},
    {6, "HEAT RATE", &S::heatRate, Conversion::kNone, core::Whole16()},
    {7, "LINGER", &S::linger, Conversion::kNone, core::Whole16()},
    {8, "R0", &S::r0, Conversion::kNone, core::AboveZero()},
    {9, "OFFSET", &S::readingOffset},
    {10, "A", &S::a, Conversion::kNone, core::AboveZero()},
    {11, "B", &S::b},
    {12, "C", &S::c},
    {13, "COLOUR", &S::colourSwitch},
    {14, "SCALE", &S::scaleBase, Conversion::kNone, core::AboveZero()},
};

constexpr int kCalibrationChannel = 7;

std::int16_t Whole(float value) {
  return static_cast<std::int16_t>(std::nearbyint(value));
}

// The damaged-file end; a settings value outside its range is named on the line below.
[[noreturn]] void FileDamaged(TemperatureState& state, std::string_view name,
                              const core::SettingRefusal* refusal = nullptr) {
  BeginFatalEnd(state);
  state.pc.screen().clearScreen();
  state.pc.screen().print("####  MISSING OR DAMAGED FILE  " + std::string(name));
  state.pc.screen().newline();
  if (refusal != nullptr) {
    state.pc.screen().print(core::RefusalLine(*refusal));
    state.pc.screen().newline();
  }
  AbortAfterFileError(state);
}

}  // namespace

std::span<const Field> SettingsMap(Instrument instrument) {
  if (instrument == Instrument::kFurnace) return kThervMap;
  return kCryvalMap;
}

std::int16_t DefaultChangePoint(std::int16_t tmin, std::int16_t tmax) {
  const float low = static_cast<float>(tmin);
  const float span = static_cast<float>(tmax) - low;
  return static_cast<std::int16_t>(10 * Whole((low + 0.7f * span) / 10.0f));
}

void LoadRunSettings(TemperatureState& state) {
  const std::span<const Field> map = SettingsMap(state.own.instrument);
  try {
    core::ReadSettings<TemperatureSettings>(state.lib, map, 1, state.own.lastSettingsRecord, state);
  } catch (const core::SettingOutOfRange& e) {
    FileDamaged(state, state.profile.settingsFile, &e.refusal());
  } catch (const platform::FileError&) {
    FileDamaged(state, state.profile.settingsFile);
  }
  state.portNumber = Whole(state.portSetting);
  state.run.tmax = Whole(state.tempMax);
  state.run.tmin = Whole(state.tempMin);
  state.run.heatingRate = Whole(state.heatRate);
  state.run.lingerTime = Whole(state.linger);
  if (state.own.instrument == Instrument::kFurnace) {
    state.run.tmaxLimit = state.tmaxLimitHundreds * 100;
  }
  state.lib.scaleBase = state.scaleBase;
  state.table[core::kReferenceStep].bulkGain = state.gain;
  core::CalibrationTable table = state.table;
  if (!core::ReadCalibrationFile(state.pc.files(), kCalibrationChannel,
                                 state.profile.calibrationFile, core::GainColumns::kOne, state.etal,
                                 table)) {
    FileDamaged(state, state.profile.calibrationFile);
  }
  state.table = table;
  state.lib.bulkGain = state.table[state.fieldStep].bulkGain;
}

float ReadRunSetting(TemperatureState& state, float TemperatureSettings::*member) {
  const std::span<const Field> map = SettingsMap(state.own.instrument);
  const Field& field = core::FieldOf<TemperatureSettings>(map, member);
  try {
    return core::ReadCheckedRecords<TemperatureSettings>(state.lib, map, field.record, field.record)
        .front()
        .value;
  } catch (const core::SettingOutOfRange& e) {
    FileDamaged(state, state.profile.settingsFile, &e.refusal());
  } catch (const platform::FileError&) {
    FileDamaged(state, state.profile.settingsFile);
  }
}

void WriteRunSetting(TemperatureState& state, float TemperatureSettings::*member, float value) {
  const Field& field =
      core::FieldOf<TemperatureSettings>(SettingsMap(state.own.instrument), member);
  try {
    hx3lib7::WriteSettingsRecord(state.lib, field.record, value, hx3lib7::LabelField(field.label));
    state.*member = value;
  } catch (const platform::FileError& e) {
    core::ShowWriteError(state, state.profile.settingsFile, e);
  }
}

}  // namespace therv_cryval
