#pragma once
// POSIM's part of the result page: the statistics block of the fifteen-position evaluation
// (field, mean susceptibility, standard error, the three F tests, the normed principal values
// with their errors, one row of confidence angles E12, E23, E13), and the whole page composed
// from the shared header, that block and the shared end. Statistics the evaluation could not
// give as numbers print as "infinite" or "undefined" in their places.

#include <string>
#include <vector>

#include "anisotropy/result_page.h"
#include "measurement_library/tzorf/pafa.h"
#include "posim/position_fit.h"

namespace posim {

// Lines of the statistics block; `currentField` in A/m.
std::vector<std::string> PosimStatisticsLines(const PositionStatistics& statistics,
                                              float currentField);

using PosimPageInputs = anisotropy::EvaluatedPageInputs<PositionStatistics>;

// The page and the tensor of its .RAN record.
anisotropy::ResultPageEnd ComposePosimResultPage(const PosimPageInputs& inputs);

}  // namespace posim
