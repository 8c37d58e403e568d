#include "manual_position/bulk.h"

#include "manual_position/calibration.h"
#include "manual_position/exchange.h"
#include "manual_position/settings.h"
#include "rotator/core/calibration.h"
#include "rotator/core/screens.h"

namespace posim {

core::BulkContext BulkContextOf(PosimState& state) {
  return {state,
          state.bulk,
          state.holder,
          state.actualVolume,
          state.orientation,
          [&state] { LoadSettings(state); },
          [&state] { MeasureHolder(state); },
          [&state] {
            const core::ExchangeResult result = MeasureBulkOnce(state);
            return core::BulkSample{result.bulkValue, IsValidBulkReading(result)};
          }};
}

void StartBulkMeasurement(PosimState& state) {
  // The keys first, also for the refusal: no other job may start inside its alarm and pause.
  core::HoldSoftKeysButKill(state);
  core::CheckFieldCalibrated(state);
  core::BulkContext context = BulkContextOf(state);
  core::StartBulkMeasurement(context);
}

}  // namespace posim
