/*
 * Formats the text lines of a curve file and appends those the file still lacks. The count of
 * written lines in the state ties memory to disk: it is the index of the next point to write, and
 * one more is that point's line number.
 */
#include "therv_cryval/curve.h"

#include <cmath>

#include "platform/basic_text.h"

namespace therv_cryval {

namespace {
constexpr std::string_view kHeader =
    "  TEMP    TSUSC     CSUSC NSUSC       BULKS    FERRT    FERRB   TIME";
constexpr std::string_view kDataMask =
    "####.# ######.# ######.## #.### ########### ######## ######## ###### ########";
constexpr std::string_view kSixthMask =
    "####.# ######.# ######.## #.### ########### ######## ######## ###### ####/###";
// Counted from 1 without the header, so this is the file's seventh line.
constexpr std::size_t kFieldLine = 6;
}  // namespace

std::string CorrectionField(std::string_view name) {
  // The blanks in front make the cut valid for short names: AB becomes six blanks and AB, while
  // FURNACE01 loses its first letter.
  const std::string padded = std::string(8, ' ') + std::string(name);
  return padded.substr(padded.size() - 8);
}

std::string CurveHeaderLine(std::string_view correctionField) {
  return std::string(kHeader) + " " + std::string(correctionField);
}

std::string CurveDataLine(const CurvePoint& point, std::size_t number, float field) {
  const float susceptibility = point.susceptibility * 1000000.0f;
  if (number == kFieldLine) {
    return platform::FormatUsing(kSixthMask, point.temperature, susceptibility, 0, 0, 0, 0, 0,
                                 point.time, 0, std::trunc(field));
  }
  return platform::FormatUsing(kDataMask, point.temperature, susceptibility, 0, 0, 0, 0, 0,
                               point.time, 0);
}

std::string CurveFilePath(const TemperatureState& state) {
  return state.outputPath + state.curveFileName;
}

std::optional<platform::FileError> WritePendingCurveLines(TemperatureState& state) {
  TemperatureCurve& curve = state.curve;
  if (curve.written >= curve.points.size()) return std::nullopt;
  platform::Files& files = state.pc.files();
  try {
    files.close(kCurveChannel);
    files.openAppend(kCurveChannel, CurveFilePath(state));
    while (curve.written < curve.points.size()) {
      const std::size_t number = curve.written + 1;
      files.writeLine(kCurveChannel,
                      CurveDataLine(curve.points[curve.written], number, state.currentField));
      // Counted only once the write has returned: with five points and three written, a refusal at
      // the fifth leaves the count at 4, and the next call resumes there.
      curve.written = number;
    }
    files.close(kCurveChannel);
  } catch (const platform::FileError& e) {
    files.close(kCurveChannel);
    return e;
  }
  return std::nullopt;
}

}  // namespace therv_cryval
