/*
 * Fills core's general statistics block and result page from one set of position statistics, so
 * the layout of both stays with core.
 */
#include "manual_position/result_page.h"

#include "manual_position/state.h"

namespace posim {

std::vector<std::string> PosimStatisticsLines(const PositionStatistics& s, float currentField) {
  const core::NormedPrincipalValues& n = s.normed;
  const PositionStatistics::AnisotropyTests& tests = s.anisotropyTests;
  core::StatisticsBlock block;
  block.currentField = currentField;
  block.meanSusceptibility = n.meanSusceptibility;
  block.standardError = n.standardError;
  // The three tests go in by position, so their order here decides which is which.
  block.tests = {tests.f, tests.f12, tests.f23};
  block.values = n.values;
  block.errors = n.errors;
  // One row: E12, E23, E13 beside the principal values, nothing beside their errors.
  block.angleRows = {s.confidenceAngles};
  return core::StatisticsBlockLines(block, PosimProfile().specimenChain);
}

core::ResultPageEnd ComposePosimResultPage(const PosimPageInputs& in) {
  const PositionStatistics& s = in.statistics;
  // The current field reaches the page through the statistics lines; s.usable goes with the normed
  // values into NormedValuesOf.
  return core::ComposeResultPage({in.header, PosimStatisticsLines(s, in.currentField), in.factors,
                                  core::NormedValuesOf(s.normed, s.usable), s.eigenvectorMatrix,
                                  in.date});
}

}  // namespace posim
