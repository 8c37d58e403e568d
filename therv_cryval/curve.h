#pragma once
// The temperature curve file (.cur for THERV, .clw for CRYVAL): a header line, then one line per
// stored point, appended as the run goes (the file is opened, the line written and the file
// closed again, so it is complete on disk after every point). Every stored point gets its line
// exactly once and in order: a line the disk refuses waits with the point in memory and goes
// out before the next one once the disk has room again.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime_error.h"
#include "therv_cryval/state.h"

namespace therv_cryval {

inline constexpr int kCurveChannel = 5;

// The last field of the header: the last eight characters of eight blanks and the name.
std::string CorrectionField(std::string_view name);
// "  TEMP    TSUSC ... TIME", a blank and the correction field (77 characters).
std::string CurveHeaderLine(std::string_view correctionField);
// The data line of point `number` (from 1): temperature, susceptibility x 1e6, the zeros, the
// run time; the sixth point's line carries the field (truncated to A/m) after a "/".
std::string CurveDataLine(const CurvePoint& point, std::size_t number, float field);

// The curve file's path: the output path and the file's name.
std::string CurveFilePath(const TemperatureState& state);

// Appends the lines of the stored points the file does not hold yet. Nothing when they are all
// out; otherwise the error of the line the disk refused (that line and the later ones wait).
std::optional<platform::FileError> WritePendingCurveLines(TemperatureState& state);

}  // namespace therv_cryval
