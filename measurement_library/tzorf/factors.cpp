#include "measurement_library/tzorf/factors.h"

#include <algorithm>
#include <cmath>

#include "platform/basic_text.h"

namespace measurement {

namespace {

// A single that remembers whether the arithmetic leading to it failed. The old runtime stopped a
// factor's computation with an error at the first failing operation and printed the factor as
// blanks; here every operation tests its operands explicitly, so no floating-point exception or
// trap is relied on and an infinity or NaN never reaches the page.
class Real {
 public:
  Real(float value) : value_(value), ok_(std::isfinite(value)) {}  // NOLINT: literals in formulas
  static Real Failed() { return Real(0, false); }
  static Real Checked(float value, bool ok) { return ok ? Real(value) : Failed(); }

  float value() const { return value_; }
  bool ok() const { return ok_; }

 private:
  Real(float value, bool ok) : value_(value), ok_(ok) {}
  float value_;
  bool ok_;
};

Real operator+(Real a, Real b) {
  return Real::Checked(a.value() + b.value(), a.ok() && b.ok());
}
Real operator-(Real a, Real b) {
  return Real::Checked(a.value() - b.value(), a.ok() && b.ok());
}
Real operator*(Real a, Real b) {
  return Real::Checked(a.value() * b.value(), a.ok() && b.ok());
}
Real operator/(Real a, Real b) {
  if (!a.ok() || !b.ok() || b.value() == 0) return Real::Failed();
  return Real(a.value() / b.value());
}

Real Square(Real x) {
  return x * x;
}
// The root of zero is zero, as the runtime's was; only a negative value fails (which is why
// factors 2 and 3 subtract 1E-20: three equal principal values must fail there).
Real SquareRoot(Real x) {
  if (!x.ok() || x.value() < 0) return Real::Failed();
  return Real(std::sqrt(x.value()));
}
Real Ln(Real x) {
  if (!x.ok() || x.value() <= 0) return Real::Failed();
  return Real(std::log(x.value()));
}
Real Exp(Real x) {
  return x.ok() ? Real(std::exp(x.value())) : Real::Failed();
}
Real Sin(Real x) {
  return x.ok() ? Real(std::sin(x.value())) : Real::Failed();
}
// The power 0.3333333 as the programs wrote it: a negative base has no real power.
Real CubeRoot(Real x) {
  if (!x.ok() || x.value() < 0) return Real::Failed();
  return Real(std::pow(x.value(), 0.3333333f));
}

// What a formula sees: the working or the signed values, and the logarithms.
struct Args {
  Real k1, k2, k3, k;
  Real n1, n2, n3, n;
};

struct CatalogueEntry {
  std::string_view text;
  FactorValues values;
  Real (*compute)(const Args&);
};

constexpr FactorValues W = FactorValues::kWorking;
constexpr FactorValues S = FactorValues::kSigned;

Real SumOfSquaredDeviations(const Args& a) {
  return Square(a.k1 - a.k) + Square(a.k2 - a.k) + Square(a.k3 - a.k);
}

// The 1E-20 under the roots of factors 2 and 3 makes an isotropic specimen (all n equal) fail
// and print blanks there, as it always has.
Real LogDeviationRoot(const Args& a) {
  return SquareRoot(2.0f * (Square(a.n1 - a.n) + Square(a.n2 - a.n) + Square(a.n3 - a.n) - 1e-20f));
}

const CatalogueEntry kCatalogue[kAnisotropyFactorCount] = {
    {"(15/2)[(k1-k)^2+(k2-k)^2+(k3-k)^2]/(3*k)^2", W,
     [](const Args& a) { return 7.5f * SumOfSquaredDeviations(a) / Square(3.0f * a.k); }},
    {"exp{sqr[2((n1-n)^2+(n2-n)^2+(n3-n)^2)]}", W,
     [](const Args& a) { return Exp(LogDeviationRoot(a)); }},
    {"sqr{2[(n1-n)^2+(n2-n)^2+(n3-n)^2]}", W, [](const Args& a) { return LogDeviationRoot(a); }},
    {"k1/k3", W, [](const Args& a) { return a.k1 / a.k3; }},
    {"ln(k1/k3)", W, [](const Args& a) { return Ln(a.k1 / a.k3); }},
    {"100(k1-k3)/k1", W, [](const Args& a) { return 100.0f * (a.k1 - a.k3) / a.k1; }},
    {"(k1-k3)/k2", W, [](const Args& a) { return (a.k1 - a.k3) / a.k2; }},
    {"(k1-k3)/k", W, [](const Args& a) { return (a.k1 - a.k3) / a.k; }},
    {"k1/k2", W, [](const Args& a) { return a.k1 / a.k2; }},
    {"ln(k1/k2)", W, [](const Args& a) { return Ln(a.k1 / a.k2); }},
    {"(k1-k2)/k", W, [](const Args& a) { return (a.k1 - a.k2) / a.k; }},
    {"2k1/(k2+k3)", W, [](const Args& a) { return 2.0f * a.k1 / (a.k2 + a.k3); }},
    {"k2/k3", W, [](const Args& a) { return a.k2 / a.k3; }},
    {"ln(k2/k3)", W, [](const Args& a) { return Ln(a.k2 / a.k3); }},
    {"(k1+k2)/(2k3)", W, [](const Args& a) { return (a.k1 + a.k2) / (2.0f * a.k3); }},
    {"(k1+k3)/(2k2)", W, [](const Args& a) { return (a.k1 + a.k3) / (2.0f * a.k2); }},
    {"2k2/(k1+k3)", W, [](const Args& a) { return 2.0f * a.k2 / (a.k1 + a.k3); }},
    {"1-k3/k2", W, [](const Args& a) { return 1.0f - a.k3 / a.k2; }},
    {"(2k1-k2-k3)/(k1-k3)", S,
     [](const Args& a) { return (2.0f * a.k1 - a.k2 - a.k3) / (a.k1 - a.k3); }},
    {"[(k1+k2)/2-k3]/k", W, [](const Args& a) { return ((a.k1 + a.k2) / 2.0f - a.k3) / a.k; }},
    {"(k2-k3)/k", W, [](const Args& a) { return (a.k2 - a.k3) / a.k; }},
    {"k1/sqr(k2*k3)", W, [](const Args& a) { return a.k1 / SquareRoot(a.k2 * a.k3); }},
    {"(k1*k3)/(k2^2)", W, [](const Args& a) { return a.k1 * a.k3 / Square(a.k2); }},
    {"(k1-k2)/[(k1+k2)/2-k3]", S,
     [](const Args& a) { return (a.k1 - a.k2) / ((a.k1 + a.k2) / 2.0f - a.k3); }},
    {"(k1-k2)/(k2-k3)", S, [](const Args& a) { return (a.k1 - a.k2) / (a.k2 - a.k3); }},
    {"(k2-k3)/(k1-k2)", S, [](const Args& a) { return (a.k2 - a.k3) / (a.k1 - a.k2); }},
    {"1/sin{sqr[(k2-k3)/(k1-k3)]}", S,
     [](const Args& a) { return 1.0f / Sin(SquareRoot((a.k2 - a.k3) / (a.k1 - a.k3))); }},
    {"(k2^2)/(k1*k3)", W, [](const Args& a) { return Square(a.k2) / (a.k1 * a.k3); }},
    {"k2(k1-k2)/[k1(k2-k3)]", W,
     [](const Args& a) { return a.k2 * (a.k1 - a.k2) / (a.k1 * (a.k2 - a.k3)); }},
    {"(k2/k3-1)/(k1/k2-1)", S,
     [](const Args& a) { return (a.k2 / a.k3 - 1.0f) / (a.k1 / a.k2 - 1.0f); }},
    {"(2n2-n1-n3)/(n1-n3)", W,
     [](const Args& a) { return (2.0f * a.n2 - a.n1 - a.n3) / (a.n1 - a.n3); }},
    {"(2k2-k1-k3)/(k1-k3)", S,
     [](const Args& a) { return (2.0f * a.k2 - a.k1 - a.k3) / (a.k1 - a.k3); }},
    {"(k1+k2-2k3)/(k1-k2)", S,
     [](const Args& a) { return (a.k1 + a.k2 - 2.0f * a.k3) / (a.k1 - a.k2); }},
    {"sqr{[(k1-k)^2+(k2-k)^2+(k3-k)^2]/3}/k", S,
     [](const Args& a) { return SquareRoot(SumOfSquaredDeviations(a) / 3.0f) / a.k; }},
    {"(k1*k2*k3)^(1/3)", W, [](const Args& a) { return CubeRoot(a.k1 * a.k2 * a.k3); }},
    {"k3(k1-k2)/[k1(k2-k3)]", W,
     [](const Args& a) { return a.k3 * (a.k1 - a.k2) / (a.k1 * (a.k2 - a.k3)); }},
    {"k3(k1-k2)/(k2^2-k1*k3)", W,
     [](const Args& a) { return a.k3 * (a.k1 - a.k2) / (Square(a.k2) - a.k1 * a.k3); }},
    {"(k1-k2)(2k1-k2-k3)/[(k2-k3)(k1+k2-2k3)]", S,
     [](const Args& a) {
       return (a.k1 - a.k2) * (2.0f * a.k1 - a.k2 - a.k3) /
              ((a.k2 - a.k3) * (a.k1 + a.k2 - 2.0f * a.k3));
     }},
};

const CatalogueEntry* Entry(int number) {
  if (number < 1 || number > kAnisotropyFactorCount) return nullptr;
  return &kCatalogue[number - 1];
}

std::string_view SignOfPrincipalValues(float k1, float k3) {
  if (k3 > 0) return "positive)";
  if (k1 < 0) return "negative)";
  return "mixed)";
}

// The fifth column stands four blanks further right, as the page always had it.
std::string FactorRow(int count, const auto& cell) {
  std::string row;
  for (int i = 0; i < count; ++i) {
    if (i == 4) row += "    ";
    row += cell(i);
  }
  return row;
}

}  // namespace

PrincipalValueSet MakePrincipalValueSet(float k1, float k2, float k3) {
  PrincipalValueSet v;
  v.signedValues = {k1, k2, k3, (k1 + k2 + k3) / 3.0f};
  if (k1 < 0) {
    v.working.k1 = -k3;
    v.working.k2 = -k2;
    v.working.k3 = -k1;
  } else {
    v.working.k1 = k1;
    v.working.k2 = k2;
    v.working.k3 = k3;
  }
  v.working.k = (v.working.k1 + v.working.k2 + v.working.k3) / 3.0f;
  // The working values come in descending order, so K3 > 0 makes all three positive; the test of
  // all three only keeps values passed out of order from reaching a logarithm of a negative.
  if (v.working.k3 > 0 && v.working.k2 > 0 && v.working.k1 > 0) {
    v.n1 = std::log(v.working.k1);
    v.n2 = std::log(v.working.k2);
    v.n3 = std::log(v.working.k3);
  }
  v.n = (v.n1 + v.n2 + v.n3) / 3.0f;
  return v;
}

std::string_view AnisotropyFactorText(int number) {
  const CatalogueEntry* entry = Entry(number);
  return entry ? entry->text : std::string_view();
}

FactorValues AnisotropyFactorValues(int number) {
  const CatalogueEntry* entry = Entry(number);
  return entry ? entry->values : FactorValues::kWorking;
}

float AnisotropyFactorValue(int number, const PrincipalValueSet& values) {
  const CatalogueEntry* entry = Entry(number);
  if (!entry) return kFactorFailed;
  const PrincipalTrio& t =
      entry->values == FactorValues::kWorking ? values.working : values.signedValues;
  Args args{t.k1, t.k2, t.k3, t.k, values.n1, values.n2, values.n3, values.n};
  Real result = entry->compute(args);
  return result.ok() ? result.value() : kFactorFailed;
}

std::array<std::string, kAnisotropyFactorCount + 1> AnisotropyFactorFormulas() {
  std::array<std::string, kAnisotropyFactorCount + 1> formulas;
  for (int i = 0; i < kAnisotropyFactorCount; ++i) formulas[i] = kCatalogue[i].text;
  formulas[kAnisotropyFactorCount] = kReturnToInputText;
  return formulas;
}

std::string FormatFactorValue(float value) {
  if (value >= -999 && value < 999) return platform::FormatUsing("####.###", value);
  if (value >= -999999 && value <= 999999) return platform::FormatUsing("########", value);
  return std::string(8, ' ');
}

std::vector<std::string> AnisotropyFactorLines(const FactorSelection& selection, float k1, float k2,
                                               float k3) {
  int count = std::clamp<int>(selection.count, 0, kMaxSelectedFactors);
  PrincipalValueSet values = MakePrincipalValueSet(k1, k2, k3);
  std::vector<std::string> lines;
  lines.push_back(std::string(11, ' ') + "Anisotropy factors (principal values " +
                  std::string(SignOfPrincipalValues(k1, k3)));
  lines.emplace_back();
  lines.push_back(FactorRow(
      count, [&](int i) { return platform::FitToWidth(selection.names[i], kFactorNameLength); }));
  lines.emplace_back();
  lines.push_back(FactorRow(count, [&](int i) {
    return FormatFactorValue(AnisotropyFactorValue(selection.numbers[i], values));
  }));
  lines.emplace_back();
  return lines;
}

void PrintAnisotropyFactors(Library& lib, const FactorSelection& selection, float k1, float k2,
                            float k3) {
  platform::Files& files = lib.pc.files();
  for (const std::string& line : AnisotropyFactorLines(selection, k1, k2, k3)) {
    files.writeLine(kResultPageChannel, line);
  }
  lib.pc.screen().locate(3, 1);
}

}  // namespace measurement
