#pragma once
// The fifteen-position series: the operator turns the specimen by hand through the positions
// 1 to 15, the bridge measures the bulk susceptibility in each (or, in manual-entry mode, the
// operator types the value), the readings fill a five-by-three grid, and the fit of the fifteen
// readings with its residuals, standard error, tests and confidence angles follows beside them.
//
// A reading counts only when it came from a block of its own exchange (or was typed): a failed
// one is measured again at the same position, the fifteenth and a position repeated after the
// series as well as the others, so no value left over from an earlier exchange ever enters the
// fit. The series is complete once every position holds such a reading.
//
// Keys: during the series F9 " Kill " and, after the first reading, F2 " Corr " (the previous
// position again; in bridge mode off while the bridge measures, in manual-entry mode a press
// while a value is typed takes effect once it is entered, and drops it); once complete F2
// (a position chosen by number), F5 " Eval " and F9.

#include "posim/state.h"

namespace posim {

// Main screen F1 " 15dir": an uncalibrated field step or a holder value outside -10E-6 to 0
// is refused with a warning and the AUX screen; otherwise positions 1 to 15 and the
// evaluation. Never returns: it ends waiting in the evaluation's keys, or is abandoned.
[[noreturn]] void RunFifteenPositionSeries(PosimState& state);

// The series from position `positionCounter` on, to its completion and the evaluation.
[[noreturn]] void ContinueSeries(PosimState& state);

// Measures position `positionCounter` with "B" (or asks for its value in manual-entry mode):
// true, K(i) stored and shown in its cell when the reading is valid; false when the bridge's
// reading failed or brought no block (K(i) and its cell are left as they were).
bool ReadPositionValue(PosimState& state);

// The evaluation screen: the readings, the residuals beside them, "Std. error :", the tests and
// the confidence angles of the fifteen readings as they stand; then waits for good while its
// keys act.
[[noreturn]] void EvaluatePositionTensor(PosimState& state);

// F2 " Corr ": during the series the previous position again; after it the position the
// operator names (1 to 15), measured at once, then the evaluation afresh.
[[noreturn]] void RepeatPosition(PosimState& state);

}  // namespace posim
