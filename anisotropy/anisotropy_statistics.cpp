#include "anisotropy/anisotropy_statistics.h"

#include <cmath>

#include "platform/basic_text.h"

namespace anisotropy {

CheckedValue CheckedValue::Of(float value) {
  if (std::isnan(value)) return Undefined();
  if (std::isinf(value)) return Unbounded();
  return Number(value);
}

std::string_view KindText(ValueKind kind) {
  switch (kind) {
    case ValueKind::kUnbounded:
      return kUnboundedText;
    case ValueKind::kUndefined:
      return kUndefinedText;
    case ValueKind::kNumber:
      break;
  }
  return {};
}

CheckedValue TestStatistic(bool testedIsZero, float standardError, bool factorFinite, float value) {
  if (standardError == 0 || !factorFinite) {
    return testedIsZero ? CheckedValue::Undefined() : CheckedValue::Unbounded();
  }
  return CheckedValue::Of(value);
}

std::string PageText(const CheckedValue& value, std::string_view mask) {
  if (value.isNumber()) return platform::FormatUsing(mask, value.number);
  const std::string_view text = KindText(value.kind);
  std::string out;
  if (text.size() < mask.size()) out.assign(mask.size() - text.size(), ' ');
  out += text;
  return out;
}

NormedPrincipalValues UndefinedPrincipalValues() {
  const CheckedValue undefined = CheckedValue::Undefined();
  NormedPrincipalValues p;
  p.corrected.fill(undefined);
  p.correctedErrors.fill(undefined);
  p.values.fill(undefined);
  p.errors.fill(undefined);
  p.meanSusceptibility = p.meanAbsolutePrincipalValue = p.standardError = undefined;
  return p;
}

NormedPrincipalValues CorrectAndNormPrincipalValues(const std::array<float, 3>& principalValues,
                                                    const std::array<float, 3>& errors,
                                                    float standardError,
                                                    float demagnetisationSwitch) {
  std::array<float, 3> k = principalValues;
  std::array<float, 3> e = errors;
  if (demagnetisationSwitch == 1) {
    for (int i = 0; i < 3; ++i) {
      // k = 3 is the apparent susceptibility of a sphere of infinite susceptibility: the
      // factor, and with it the corrected value, is infinite and comes out unbounded below.
      const float f = 1 / (1 - k[i] / 3);
      k[i] = k[i] * f;
      e[i] = e[i] * f * f;
    }
  }

  NormedPrincipalValues r;
  for (int i = 0; i < 3; ++i) {
    r.corrected[i] = CheckedValue::Of(k[i]);
    r.correctedErrors[i] = CheckedValue::Of(e[i]);
  }
  r.meanSusceptibility = CheckedValue::Of((k[0] + k[1] + k[2]) / 3);
  const float mean = (std::fabs(k[0]) + std::fabs(k[1]) + std::fabs(k[2])) / 3;
  r.meanAbsolutePrincipalValue = CheckedValue::Of(mean);

  // Norming needs a finite divisor that is not 0 (all three principal values 0 leave nothing
  // to norm by). A finite value over an infinite divisor would come out as a plausible 0.
  const bool normable = r.meanAbsolutePrincipalValue.isNumber() && mean != 0;
  for (int i = 0; i < 3; ++i) {
    r.values[i] = normable ? CheckedValue::Of(k[i] / mean) : CheckedValue::Undefined();
    r.errors[i] = normable ? CheckedValue::Of(e[i] / mean) : CheckedValue::Undefined();
  }
  r.standardError = normable ? CheckedValue::Of(standardError / mean) : CheckedValue::Undefined();
  return r;
}

}  // namespace anisotropy
