/*
 * Turns a requested field into one of the discrete steps, and a field into the whole number that
 * sets the potentiometer. QuantiseField and NominalField share one step numbering, so a change to
 * a band's arithmetic has to be made in both.
 */
#include "core/field.h"

#include <cmath>

namespace core {

namespace {
// A single converted to a whole number, halves to even, as the runtime converted them.
int Rounded(float v) {
  return static_cast<int>(std::nearbyint(v));
}
}  // namespace

void QuantiseField(float& currentField, std::int16_t& fieldStep) {
  const float h = currentField;
  if (h >= 2 && h <= 11) {
    int field = Rounded(currentField);
    if (field % 2 != 0) field -= 1;
    currentField = static_cast<float>(field);
    fieldStep = static_cast<std::int16_t>(field / 2);
  } else if (h >= 12 && h <= 100) {
    int field = Rounded(currentField);
    // Keeps 12, 13 and 14 from falling to 10: 12 becomes 15, then 20, which is step 20 / 10 + 4 =
    // 6.
    if (field > 11 && field < 15) field += 3;
    if (field % 10 != 0) field = static_cast<int>(std::floor((field + 5) / 10.0)) * 10;
    currentField = static_cast<float>(field);
    fieldStep = static_cast<std::int16_t>(field / 10 + 4);
  } else if (h >= 101 && h <= 500) {
    int field = Rounded(currentField);
    if (field % 50 != 0) field = static_cast<int>(std::floor((field + 25) / 50.0)) * 50;
    currentField = static_cast<float>(field);
    fieldStep = static_cast<std::int16_t>(field / 50 + 12);
  }
}

float PotentiometerValue(float field) {
  // For 300 A/m: 151.185 - 1.2 + 0.5 = 150.485, so 150.
  float pot = std::floor(kPotSlope * field + kPotOffset + 0.5f);
  if (pot < 0) pot = 0;
  if (pot > 255) pot = 255;
  return pot;
}

float NominalField(int step) {
  if (step <= 5) return static_cast<float>(2 * step);
  if (step <= 14) return static_cast<float>(10 * (step - 4));
  return static_cast<float>(50 * (step - 12));
}

}  // namespace core
