#pragma once
// The statistics both anisotropy evaluations share (values that may fail to be a number, their
// page texts, the demagnetisation correction and the norming) live in anisotropy/, shared with
// POSIM; ROMIS's code knows them by these names.

#include "anisotropy/anisotropy_statistics.h"

namespace romis {

using anisotropy::CheckedValue;
using anisotropy::CorrectAndNormPrincipalValues;
using anisotropy::KindText;
using anisotropy::kUnboundedText;
using anisotropy::kUndefinedText;
using anisotropy::NormedPrincipalValues;
using anisotropy::PageText;
using anisotropy::TestStatistic;
using anisotropy::UndefinedPrincipalValues;
using anisotropy::ValueKind;

}  // namespace romis
