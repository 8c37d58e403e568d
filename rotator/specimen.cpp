/*
 * Turns the finished measurements into the result page: the operator's entry comes first, then the
 * header, the scaled bulk value, the tensor evaluation and the output. The steps share one context
 * whose callbacks capture the state by reference, so the state has to outlive it.
 */
#include "rotator/specimen.h"

#include <span>

#include "rotator/core/result_page.h"
#include "rotator/core/specimen_entry.h"
#include "rotator/result_page.h"
#include "rotator/screens.h"
#include "rotator/settings.h"

namespace rotator {

core::SpecimenChainContext SpecimenContext(RomisState& state) {
  return {state,
          state.specimen,
          state.orientation,
          state.factors,
          [&state] { LoadSettings(state); },
          [&state] { KillMeasurement(state); }};
}

void EnterSpecimen(RomisState& state) {
  core::SpecimenChainContext context = SpecimenContext(state);
  core::RunSpecimenEntry(context);
  core::BeginResultPage(context);
  const core::ResultPageHeader header =
      core::MakeResultPageHeader(context, state.holder, state.actualVolume);

  // The total susceptibility at the nominal volume, as the half means are scaled.
  state.bulkValue = state.bulkValue * state.orientation(6) / state.actualVolume;
  // The span skips element 0, because the twelve half means sit in elements 1 to 12.
  state.evaluation = EvaluateRotatorTensor(
      std::span<const float, 12>(state.axisHalfMeans.data() + 1, 12), state.orientation(5),
      state.orientation(6), state.actualVolume, state.bulkValue);

  RomisPageInputs inputs;
  inputs.header = header;
  inputs.result = state.evaluation;
  inputs.currentField = state.currentField;
  inputs.factors = state.factors;
  inputs.date = state.pc.clock().dateText();
  core::OutputResultPage(context, ComposeRomisResultPage(inputs),
                         core::MeanAbsoluteOf(state.evaluation.normed, state.evaluation.usable));
}

}  // namespace rotator
