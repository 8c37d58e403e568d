#pragma once
// ROMIS's part of the result page: the statistics block of the rotator evaluation (field, mean
// susceptibility, standard error, the three F tests, the normed principal values with their
// errors, both rows of confidence angles), and the whole page composed from the header, that
// block and the shared end. Statistics the evaluation could not give as numbers print as
// "infinite" or "undefined" in their places.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "anisotropy/result_page.h"
#include "measurement_library/tzorf/pafa.h"
#include "romis/tensor_evaluation.h"

namespace romis {

// Lines of the statistics block; `currentField` in A/m.
std::vector<std::string> RomisStatisticsLines(const RotatorTensorResult& result,
                                              float currentField);

// The normed principal values k1 >= k2 >= k3 when all three are numbers.
std::optional<std::array<float, 3>> NormedPrincipalValuesOf(const RotatorTensorResult& result);

using RomisPageInputs = anisotropy::EvaluatedPageInputs<RotatorTensorResult>;

// The page and the tensor of its .RAN record.
anisotropy::ResultPageEnd ComposeRomisResultPage(const RomisPageInputs& inputs);

}  // namespace romis
