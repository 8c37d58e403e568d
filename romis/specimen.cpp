/*
 * Runs the specimen chain from entry to output: shared anisotropy routines open and end the page,
 * while ROMIS evaluates the half means and composes the page in between.
 */
#include "romis/specimen.h"

#include <span>

#include "anisotropy/result_page.h"
#include "romis/result_page.h"
#include "romis/screens.h"
#include "romis/settings.h"
#include "romis/tensor_evaluation.h"

namespace romis {

anisotropy::SpecimenChainContext SpecimenContext(RomisState& state) {
  return anisotropy::SpecimenContextOf<RomisState>(state, &LoadSettings, &KillMeasurement);
}

// Control must not come back from OutputResultPage, because this function is declared noreturn.
void EnterSpecimen(RomisState& state) {
  anisotropy::SpecimenChainContext context = SpecimenContext(state);
  const anisotropy::ResultPageHeader header =
      anisotropy::EnterSpecimenAndBeginPage(context, state.holder, state.actualVolume);

  // Job 4's total susceptibility at the nominal volume, as the half means are scaled.
  const float totalSusceptibility =
      state.totalSusceptibility * state.orientation(6) / state.actualVolume;
  // Element 0 of the 13 half means is unused, so the span starts at element 1. The evaluation
  // scales these twelve itself but expects the bulk value already scaled.
  const RotatorTensorResult evaluation = EvaluateRotatorTensor(
      std::span<const float, 12>(state.axisHalfMeans.data() + 1, 12), state.orientation(5),
      state.orientation(6), state.actualVolume, totalSusceptibility);

  const RomisPageInputs inputs{header, evaluation, state.currentField, state.factors,
                               state.pc.clock().dateText()};
  anisotropy::OutputResultPage(context, ComposeRomisResultPage(inputs),
                               anisotropy::MeanAbsoluteOf(evaluation.normed, evaluation.usable));
}

}  // namespace romis
