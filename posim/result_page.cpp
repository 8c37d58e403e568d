/*
 * Adapts the fifteen-position statistics to the shared page code, which does the formatting; the
 * page function builds the statistics lines first and hands them on as one part.
 */
#include "posim/result_page.h"

#include "posim/state.h"

namespace posim {

std::vector<std::string> PosimStatisticsLines(const PositionStatistics& s, float currentField) {
  const PositionStatistics::AnisotropyTests& t = s.anisotropyTests;
  // One row: E12, E23, E13 beside the principal values, nothing beside their errors.
  return anisotropy::StatisticsBlockLines(
      {currentField, s.normed, {t.f, t.f12, t.f23}, {s.confidenceAngles}},
      PosimProfile().specimenChain);
}

anisotropy::ResultPageEnd ComposePosimResultPage(const PosimPageInputs& in) {
  const PositionStatistics& s = in.result;
  // The normed values feed both the statistics block and the page end, so both rest on the same
  // evaluation.
  return anisotropy::ComposeResultPage({in.header, PosimStatisticsLines(s, in.currentField),
                                        in.factors, anisotropy::NormedValuesOf(s.normed, s.usable),
                                        s.eigenvectorMatrix, in.date});
}

}  // namespace posim
