#include "posim/bulk.h"

#include "core/calibration.h"
#include "core/screens.h"
#include "posim/calibration.h"
#include "posim/exchange.h"
#include "posim/settings.h"

namespace posim {

anisotropy::BulkContext BulkContextOf(PosimState& state) {
  return {state,
          state.bulk,
          state.holder,
          state.actualVolume,
          state.orientation,
          [&state] { LoadSettings(state); },
          [&state] { MeasureHolder(state); },
          [&state] {
            const core::ExchangeResult result = MeasureBulkOnce(state);
            return anisotropy::BulkSample{result.bulk.value, IsValidBulkReading(result)};
          }};
}

void StartBulkMeasurement(PosimState& state) {
  // The keys first, also for the refusal: no other job may start inside its alarm and pause.
  core::HoldSoftKeysButKill(state);
  core::CheckFieldCalibrated(state);
  anisotropy::BulkContext context = BulkContextOf(state);
  anisotropy::StartBulkMeasurement(context);
}

}  // namespace posim
