#pragma once
// The 21 steps of the measuring field and the digital potentiometer that sets it.

#include <cstdint>

namespace core {

inline constexpr int kFieldSteps = 21;     // MaximumField / 50 + 12
inline constexpr int kReferenceStep = 18;  // 300 A/m
inline constexpr float kMinimumField = 2;
inline constexpr float kMaximumField = 450;
inline constexpr float kPotSlope = 0.50395f;
inline constexpr float kPotOffset = -1.2f;

// Turns a requested field into its step: 2-11 A/m the even field at or below, 12-100 the
// nearest ten (12 to 24 give 20, halves up), 101-500 the nearest fifty (101 to 124 give 100).
// Requests outside those bands leave both unchanged.
void QuantiseField(float& currentField, std::int16_t& fieldStep);

// INT(0.50395 H - 1.2 + 0.5), limited to 0-255.
float PotentiometerValue(float field);

// The nominal field of a step (2, 4, ..., 10, 20, ..., 100, 150, ..., 450).
float NominalField(int step);

}  // namespace core
