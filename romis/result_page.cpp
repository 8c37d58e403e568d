/*
 * Turns one rotator evaluation into the printed result page by picking out its fields and handing
 * them to the shared anisotropy page functions.
 */
#include "romis/result_page.h"

#include "romis/state.h"

namespace romis {

std::vector<std::string> RomisStatisticsLines(const RotatorTensorResult& r, float currentField) {
  const RotatorTensorResult::AnisotropyTests& t = r.anisotropyTests;
  // Both rows of angles of each principal direction.
  return anisotropy::StatisticsBlockLines(
      {currentField, r.normed, {t.f, t.f12, t.f23}, {r.confidenceAngles[0], r.confidenceAngles[1]}},
      RomisProfile().specimenChain);
}

// The usable flag goes along with the values, because the result may hold none worth printing;
// callers must expect an empty optional.
std::optional<std::array<float, 3>> NormedPrincipalValuesOf(const RotatorTensorResult& r) {
  return anisotropy::NormedValuesOf(r.normed, r.usable);
}

anisotropy::ResultPageEnd ComposeRomisResultPage(const RomisPageInputs& in) {
  return anisotropy::ComposeResultPage({in.header, RomisStatisticsLines(in.result, in.currentField),
                                        in.factors, NormedPrincipalValuesOf(in.result),
                                        in.result.eigenvectorMatrix, in.date});
}

}  // namespace romis
