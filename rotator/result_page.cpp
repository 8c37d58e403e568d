/*
 * Hands a finished tensor result to the shared result page code. The statistics lines and the
 * normed values are derived here from the same result, and ComposeRomisResultPage joins them with
 * the header, factors, eigenvectors and date.
 */
#include "rotator/result_page.h"

#include "rotator/state.h"

namespace rotator {

std::vector<std::string> RomisStatisticsLines(const RotatorTensorResult& r, float currentField) {
  const NormedPrincipalValues& n = r.normed;
  const RotatorTensorResult::AnisotropyTests& tests = r.anisotropyTests;
  core::StatisticsBlock block;
  block.currentField = currentField;
  block.meanSusceptibility = n.meanSusceptibility;
  block.standardError = n.standardError;
  block.tests = {tests.f, tests.f12, tests.f23};
  block.values = n.values;
  block.errors = n.errors;
  // Both rows of angles of each principal direction.
  block.angleRows = {r.confidenceAngles[0], r.confidenceAngles[1]};
  return core::StatisticsBlockLines(block, RomisProfile().specimenChain);
}

// The usable flag goes along with the values, and the result may be empty.
std::optional<std::array<float, 3>> NormedPrincipalValuesOf(const RotatorTensorResult& r) {
  return core::NormedValuesOf(r.normed, r.usable);
}

core::ResultPageEnd ComposeRomisResultPage(const RomisPageInputs& in) {
  // The inputs are passed by position, so their order matters.
  return core::ComposeResultPage({in.header, RomisStatisticsLines(in.result, in.currentField),
                                  in.factors, NormedPrincipalValuesOf(in.result),
                                  in.result.eigenvectorMatrix, in.date});
}

}  // namespace rotator
