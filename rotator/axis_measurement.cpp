#include "rotator/axis_measurement.h"

#include "rotator/exchange.h"

namespace rotator {

// The measurements come with their own part of the program; until then the keys do nothing.
void MeasureRotatorAxis(RomisState&) {}
void CheckFieldCalibrated(RomisState&) {}
void MeasureTotalSusceptibility(RomisState&) {}

// The block readers come with the measurements; until then every block counts as failed, which
// is what the exchange's callers repeat on.
void ReceiveBulkIntoState(RomisState& state) { state.currentRange = 0; }

void ReduceAnisotropyData(RomisState& state) {
  state.currentRange = 0;
  DeviceErrorStop(state);
  ArmArrival(state);
}

}  // namespace rotator
