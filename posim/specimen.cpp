#include "posim/specimen.h"

#include "anisotropy/result_page.h"
#include "posim/result_page.h"
#include "posim/screens.h"
#include "posim/settings.h"

namespace posim {

anisotropy::SpecimenChainContext SpecimenContext(PosimState& state) {
  return anisotropy::SpecimenContextOf<PosimState>(state, &LoadSettings, &KillMeasurement);
}

void EnterSpecimen(PosimState& state) {
  // On every entry, the restart after F9 too: this series is evaluated once.
  state.seriesComplete = false;
  state.positionCounter = kPositionCount + 1;

  anisotropy::SpecimenChainContext context = SpecimenContext(state);
  const anisotropy::ResultPageHeader header =
      anisotropy::EnterSpecimenAndBeginPage(context, state.holder, state.actualVolume);

  // The statistics afresh with the settings and parameters just reloaded: the volumes and the
  // demagnetisation switch that the page's header shows.
  state.nominalVolume = state.orientation(6);
  state.evaluation = EvaluatePositions(state.positionReadings, state.nominalVolume,
                                       state.actualVolume, state.orientation(5));
  const PositionStatistics& statistics = state.evaluation.statistics;

  const PosimPageInputs inputs{header, statistics, state.currentField, state.factors,
                               state.pc.clock().dateText()};
  anisotropy::OutputResultPage(context, ComposePosimResultPage(inputs),
                               anisotropy::MeanAbsoluteOf(statistics.normed, statistics.usable));
}

}  // namespace posim
