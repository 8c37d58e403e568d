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

bool FactoryCalibrationWritable(const core::CalibrationTable& table, float delta) {
  return core::AllFinite(CalibrationTableAsWritten(table, true), core::GainColumns::kTwo) &&
         std::isfinite(delta);
}

namespace {

// Step 18 once its bulk value stands on the line: the standard rotating, the step rated a second
// time with the new anisotropy gain, the amplitude in the colour of that rating. Returns the new
// phase.
float MeasureReferenceRotation(RomisState& state, anisotropy::FactoryRun& run) {
  platform::Screen& screen = state.pc.screen();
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
  return rotation.delta;
}

void RunFactoryFieldCalibration(RomisState& state) {
  // DELTA as the run leaves it: the phase measured at the reference step.
  float delta = state.delta;
  anisotropy::FactoryCalibrationSteps steps;
  steps.standard = state.etalb;
  steps.measureBulk = [&state] { return MeasureStandardBulk(state); };
  steps.autoRange = [&state] { SendCommandAndWait(state, Command::kAutoRange); };
  steps.atReference = [&state, &delta](anisotropy::FactoryRun& run) {
    delta = MeasureReferenceRotation(state, run);
  };
  steps.writable = [&state, &delta](const anisotropy::FactoryRun&) {
    return FactoryCalibrationWritable(state.table, delta);
  };
  steps.asWritten = [&state] { return CalibrationTableAsWritten(state.table, true); };
  steps.write = [&state, &delta](const anisotropy::FactoryRun&) {
    // Still in factory mode: every step's bulk gain and flag as measured.
    WriteCalibrationTable(state, "FACTORY CALIBRATION", delta);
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
