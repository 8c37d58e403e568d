#pragma once
// The catalogue of 38 anisotropy factors: formulas in the three principal susceptibilities
// k1 >= k2 >= k3, their texts for the selection dialog, and the factor block of the result page.
//
// Most factors are evaluated with the working values K1, K2, K3: the principal values, or, when
// all three are negative, their mirror (-k3, -k2, -k1), so that a diamagnetic specimen gives the
// same shape factors as a paramagnetic one. A few are evaluated with the signed values as passed.
// The logarithms n1, n2, n3 are those of the working values when all are positive, else all 0.
//
// Every computation is in single precision, as the values were always printed from singles. A
// factor whose arithmetic fails (logarithm of a value <= 0, root of a negative value, division by
// zero, overflow, a negative base under the cube root) has the value 1E9, which the result page
// prints as eight blanks; so does a number outside the catalogue.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "measurement_library/library.h"
#include "measurement_library/tzorf/pafa.h"

namespace measurement {

inline constexpr float kFactorFailed = 1e9f;
inline constexpr int kResultPageChannel = 6;

enum class FactorValues {
  kWorking,  // K1, K2, K3, K and n1, n2, n3, n
  kSigned,   // k1, k2, k3 and k as passed
};

// Three principal values and their mean.
struct PrincipalTrio {
  float k1 = 0, k2 = 0, k3 = 0, k = 0;
};
// The values every factor is computed from.
struct PrincipalValueSet {
  PrincipalTrio signedValues;
  PrincipalTrio working;
  float n1 = 0, n2 = 0, n3 = 0, n = 0;  // logarithms of the working values
};
PrincipalValueSet MakePrincipalValueSet(float k1, float k2, float k3);

// The catalogue's text of factor `number` (1..38); empty for any other number.
std::string_view AnisotropyFactorText(int number);
// Which values factor `number` (1..38) is evaluated with.
FactorValues AnisotropyFactorValues(int number);
// The value of factor `number`; kFactorFailed when the arithmetic fails or the number is unknown.
float AnisotropyFactorValue(int number, const PrincipalValueSet& values);

// The selection dialog's list: the 38 texts and, as entry 39, the way back without a choice.
std::array<std::string, kAnisotropyFactorCount + 1> AnisotropyFactorFormulas();
inline constexpr std::string_view kReturnToInputText = "Return to new input of parameters !";

// Shown beside the catalogue and the current selection.
inline constexpr std::array<std::string_view, 5> kAnisotropyFactorLegend = {
    "k=(k1+k2+k3)/3", "n1=ln(k1)", "n2=ln(k2)", "n3=ln(n3)", "n=(n1+n2+n3)/3"};

// A factor value as the result page prints it, 8 characters: "####.###" for -999 <= v < 999,
// "########" for -999999 <= v <= 999999, else eight blanks (failed factors among them).
std::string FormatFactorValue(float value);

// The lines of the factor block, without line ends: the heading, an empty line, the names, an
// empty line, the values, an empty line. Four blanks stand between the fourth and fifth column.
std::vector<std::string> AnisotropyFactorLines(const FactorSelection& selection, float k1, float k2,
                                               float k3);

// Appends the factor block for the principal values k1 >= k2 >= k3 to the result page file
// (channel 6), then puts the screen cursor at row 3, column 1.
void PrintAnisotropyFactors(Library& lib, const FactorSelection& selection, float k1, float k2,
                            float k3);

}  // namespace measurement
