#pragma once
// The jobs of POSIM's service screen: the bridge's measuring range by hand, the bridge bulk test
// with its report, and the factory calibration. While a job runs only F9 " Kill " acts.

#include "posim/state.h"

namespace posim {

// F1: the next manual range (1 to 4, after 4 and after automatic range 1), sent to the bridge.
void CycleManualRange(PosimState& state);
// F2: automatic range, "R".
void SelectAutoRange(PosimState& state);

// F3 " Tbulk": the serial number, the print choices, the remark, the number of tests and of
// measurements per test (at least 2), then each test: every measurement from a valid block of
// its own exchange, the mean, the deviations, the standard error and the zero level on the
// screen, in the report mmddhhmm.Bxx (replaced whole after each test, so it holds whole tests)
// and on the printer as chosen. The record of the last test completed stays in `bulkTest`.
void RunBridgeBulkTest(PosimState& state);

// F11: the warning and "Are you sure to continue [Y/N] ?"; on Y the insertion prompt and the 21
// steps with the standard inserted at each, CALQMB4M.SAV and CALQMB4M.gnb written at the end
// unless a result is not a number or the reading at 300 A/m is 0.
void StartFactoryCalibration(PosimState& state);

}  // namespace posim
