#pragma once
// The statistics both anisotropy evaluations share (values that may fail to be a number, their
// page texts, the demagnetisation correction and the norming) live in the program core; ROMIS's
// code knows them by these names.

#include "rotator/core/anisotropy_statistics.h"

namespace rotator {

using core::CheckedValue;
using core::CorrectAndNormPrincipalValues;
using core::KindText;
using core::kUnboundedText;
using core::kUndefinedText;
using core::NormedPrincipalValues;
using core::PageText;
using core::TestStatistic;
using core::UndefinedPrincipalValues;
using core::ValueKind;

}  // namespace rotator
