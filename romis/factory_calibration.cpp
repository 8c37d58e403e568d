#include "romis/factory_calibration.h"

#include <cmath>

#include "anisotropy/factory_calibration.h"
#include "core/calibration_steps.h"
#include "core/console.h"
#include "core/screens.h"
#include "measurement_library/tzani12/direct_terminal.h"
#include "measurement_library/tzmat1/geometry.h"
#include "platform/basic_text.h"
#include "romis/axis_measurement.h"
#include "romis/calibration.h"
#include "romis/exchange.h"
#include "romis/settings.h"

namespace romis {

using measurement::Command;

ReferenceRotation ComputeReferenceRotation(float standardAmplitude, float cosine, float sine) {
  ReferenceRotation r;
  const float amplitude = std::sqrt(cosine * cosine + sine * sine);
  r.shownAmplitude = 1000 * amplitude;
  r.gain = standardAmplitude / (amplitude + 1e-12f);
  measurement::ArcTan2(-sine, cosine, r.delta);
  return r;
}

bool FactoryCalibrationWritable(const RomisState& state) {
  return core::AllFinite(CalibrationTableAsWritten(state.table, true), core::GainColumns::kTwo) &&
         std::isfinite(state.delta);
}

namespace {

// Step 18 once its bulk value stands on the line: the standard rotating, the step rated a second
// time with the new anisotropy gain, the amplitude in the colour of that rating.
void MeasureReferenceRotation(RomisState& state, anisotropy::FactoryRun& run) {
  platform::Screen& screen = state.pc.screen();
  // Gain 1 and no phase; the holder terms are 0 since the bulk measurement.
  state.anisotropyGain = 1;
  state.delta = 0;
  const AxisResult measured = MeasureStandardRotating(state);
  const ReferenceRotation rotation =
      ComputeReferenceRotation(state.standardAmplitude, measured.cosine, measured.sine);
  core::CalibrationRow& reference = state.table[state.fieldStep];
  reference.factoryAnisotropyAmplitude = rotation.shownAmplitude;
  reference.anisotropyGain = rotation.gain;
  const bool rated = core::RateCalibrationStep(
      state, core::NormalisedGain(reference.field, rotation.gain), run.tally);
  core::PrintTested(screen, screen.column(),
                    platform::FormatUsing(" ###.##", rotation.shownAmplitude), rated);
  screen.newline();
  state.delta = rotation.delta;
}

void RunFactoryFieldCalibration(RomisState& state) {
  anisotropy::FactoryCalibrationSteps steps;
  steps.standard = state.etalb;
  steps.measureBulk = [&state] {
    state.holder = 0;
    state.holderC = 0;
    state.holderS = 0;
    return MeasureUntilBlock(state, Command::kBulk).bulkValue;
  };
  steps.autoRange = [&state] { SendCommandAndWait(state, Command::kAutoRange); };
  steps.atReference = [&state](anisotropy::FactoryRun& run) {
    MeasureReferenceRotation(state, run);
  };
  steps.writable = [&state](const anisotropy::FactoryRun&) {
    return FactoryCalibrationWritable(state);
  };
  steps.asWritten = [&state] { return CalibrationTableAsWritten(state.table, true); };
  steps.write = [&state](const anisotropy::FactoryRun&) {
    // Still in factory mode: every step's bulk gain and flag as measured.
    state.calibrationTitle = "FACTORY CALIBRATION";
    WriteCalibrationTable(state);
  };
  steps.load = [&state] { LoadSettings(state); };
  anisotropy::RunFactoryFieldCalibration(state, steps);
}

}  // namespace

void StartFactoryCalibration(RomisState& state) {
  core::HoldSoftKeysButKill(state);
  measurement::ShowFactoryCalibrationWarning(state.lib);
  if (core::AskYesNo(state.pc, state.profile.console) != "Y") {
    state.pc.screen().clearWindow();
    return;
  }
  RunFactoryFieldCalibration(state);
}

}  // namespace romis
