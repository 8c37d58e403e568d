#pragma once
// The orientation parameters P1 to P6 (how the sampling angles of a specimen are to be read) and
// their dialog. P1 and P3 take 3, 6, 9 or 12, P2 and P4 take 0 or 90; P5 is the demagnetisation
// switch and P6 the nominal specimen volume, which the programs never ask for: they keep what the
// file holds.

namespace measurement {

// Whether `value` is allowed for parameter P`index` (1 to 4); the comparison is exact.
bool IsAllowedOrientationParameter(int index, float value);

}  // namespace measurement
