#pragma once
// The orientation parameters P1 to P6 (how the sampling angles of a specimen are to be read) and
// their dialog. P1 and P3 take 3, 6, 9 or 12, P2 and P4 take 0 or 90; P5 is the demagnetisation
// switch and P6 the nominal specimen volume, which the programs never ask for: they keep what the
// file holds.

#include <cstdint>

#include "measurement_library/library.h"
#include "measurement_library/tzmat1/matrix.h"

namespace measurement {

// The modes the programs use: load silently when PAFA.SAV holds valid parameters (else ask), and
// always ask. 10 and 11 act like them but zero P5 and P6 whenever the operator has set P1 to P4;
// any other mode asks, zeroing P5 and P6 when it is below 20.
inline constexpr std::int16_t kOrientationLoadMode = 20;
inline constexpr std::int16_t kOrientationEditMode = 21;

// Whether `value` is allowed for parameter P`index` (1 to 4); the comparison is exact.
bool IsAllowedOrientationParameter(int index, float value);

// Loads P(1..6) from PAFA.SAV (channel 2) or lets the operator set P1 to P4 in the text window.
// The dialog shows the saved values and asks "Any changes [Y/N] ? "; "Y" asks the four values
// again (each refused with a beep and "Illegal parameter" until it is allowed) and saves them
// with the marker, then shows them and asks again; "N" ends it. With no valid parameters in the
// file the dialog begins with the questions. P is given the shape 1 to 6. Every call clears the
// text window first and leaves it cleared with the cursor at row 3, column 1.
void EditOrientationParameters(Library& lib, Vector& p, std::int16_t mode);

}  // namespace measurement
