/*
 * Builds 3 x 3 rotation matrices from angles in degrees and reads azimuth and plunge back from a
 * matrix's columns. The tectonic rotation is composed of axis rotations, while the geographic one
 * is written out as a finished product. ArcTan2 works in radians and serves both the tectonic turn
 * and the column readout. Nothing is kept between calls.
 */
#include "measurement_library/tzmat1/geometry.h"

#include <cmath>
#include <utility>

namespace measurement {
namespace {

constexpr float kPi = 3.1415927f;
constexpr double kDegreesPerRadianDouble = 57.2957795130823;
constexpr float kDegreesPerRadian = 57.29578f;

float Sign(float value) {
  return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}

}  // namespace

// Radians from -pi to pi. The zero test avoids dividing by x, and the point (0, 0) yields 0.
void ArcTan2(float y, float x, float& angle) {
  if (x == 0.0f) {
    angle = Sign(y) * (kPi / 2.0f);
  } else if (x > 0.0f) {
    angle = std::atan(y / x);
  } else if (y >= 0.0f) {
    angle = std::atan(y / x) + kPi;
  } else {
    angle = std::atan(y / x) - kPi;
  }
}

// The axis must have unit length, since it is not normalised here. Axis (0, 0, 1) with 90 degrees
// takes axis 1 to axis 2.
void AxisRotationMatrix(const Vector& axis, float angle, Matrix& r) {
  const double radians = angle / kDegreesPerRadianDouble;
  const float c = static_cast<float>(std::cos(radians));
  const float s = static_cast<float>(std::sin(radians));
  const float k = 1.0f - c;
  const float e[4] = {0.0f, axis(1), axis(2), axis(3)};
  Matrix result(3, 3);
  for (int i = 1; i <= 3; ++i) result(i, i) = 1.0f - (1.0f - e[i] * e[i]) * k;
  // Cyclic index triples (i, j, m): the off-diagonal pair of column m.
  constexpr int kTriples[3][3] = {{1, 2, 3}, {2, 3, 1}, {3, 1, 2}};
  for (const auto& triple : kTriples) {
    const int i = triple[0];
    const int j = triple[1];
    const int m = triple[2];
    result(i, m) = e[i] * e[m] * k + e[j] * s;
    result(j, m) = e[j] * e[m] * k - e[i] * s;
  }
  r = std::move(result);
}

// Tilts by a2 about the horizontal axis at azimuth a1 + 90, then turns about axis 3 so that the
// line (azimuth a3, plunge a4) regains its azimuth. With a4 = 0, a3 is ignored.
void TectonicRotationMatrix(float a1, float a2, float a3, float a4, Matrix& r) {
  const float azimuth1 = a1 / kDegreesPerRadian;
  const Vector u = Vector::Of({-std::sin(azimuth1), std::cos(azimuth1), 0.0f});
  if (a4 == 0.0f) {
    AxisRotationMatrix(u, a2, r);
    return;
  }
  Matrix tilt;
  AxisRotationMatrix(u, a2, tilt);
  const float azimuth3 = a3 / kDegreesPerRadian;
  const float plunge4 = a4 / kDegreesPerRadian;
  const Vector w = Vector::Of({std::cos(azimuth3) * std::cos(plunge4),
                               std::sin(azimuth3) * std::cos(plunge4), std::sin(plunge4)});
  Vector z(3);
  MultiplyMatrixVector(tilt, w, z);
  float turned = 0.0f;
  ArcTan2(z(2), z(1), turned);
  // For a1 = 0, a2 = 30, a3 = 90, a4 = 45 the tilted line lies at 63.4, so the turn is 26.6
  // degrees.
  const float back = a3 - turned * kDegreesPerRadian;
  Matrix turn;
  AxisRotationMatrix(Vector::Of({0.0f, 0.0f, 1.0f}), back, turn);
  Matrix result(3, 3);
  MultiplyMatrices(turn, tilt, result);
  r = std::move(result);
}

void DirectionsFromColumns(const Matrix& a, Vector& azimuths, Vector& plunges) {
  const float degreesPerRadian = 45.0f / std::atan(1.0f);
  Vector azimuth(3);
  Vector plunge(3);
  for (int j = 1; j <= 3; ++j) {
    const float c1 = a(1, j);
    const float c2 = a(2, j);
    const float c3 = a(3, j);
    const float h = std::sqrt(c1 * c1 + c2 * c2);
    if (h != 0.0f) {
      float angle = 0.0f;
      ArcTan2(c2, -c1, angle);
      // Negating c1 and subtracting from 180 maps the angle to 0-360: column (0, -1, 0) gives -90,
      // hence 270.
      float degrees = 180.0f - angle * degreesPerRadian;
      // A column just south of axis 1 ((1, -1e-8, 0)) gives an angle that rounds to -pi, and
      // so 360, which is north again: the azimuth stays below 360. (The angle never exceeds pi,
      // so the result is never below 0.)
      if (degrees >= 360.0f) degrees -= 360.0f;
      if (degrees < 0.0f) degrees = 0.0f;
      azimuth(j) = degrees;
    }
    float angle = 0.0f;
    ArcTan2(c3, h, angle);
    plunge(j) = angle * degreesPerRadian;
  }
  azimuths = std::move(azimuth);
  plunges = std::move(plunge);
}

// Azimuth and dip are changed for the caller too, so passing the same variables again shifts them
// twice.
void GeographicRotationMatrix(const Vector& p, float& azimuth, float& dip, Matrix& r) {
  const float p1 = p(1);
  const float p2 = p(2);
  const float p3 = p(3);
  // Together the two steps add (6 - p3) * 30, as p1 cancels: azimuth 10 with p1 = 9, p3 = 3
  // becomes 190, then 100.
  azimuth = azimuth + (p1 - p3) * 30.0f;
  azimuth = azimuth - (p1 - 6.0f) * 30.0f;
  if (p2 != 0.0f) dip = 90.0f - dip;
  const float g = (p1 - 6.0f) * 30.0f;
  const float ra = azimuth / kDegreesPerRadian;
  const float rd = dip / kDegreesPerRadian;
  const float rg = g / kDegreesPerRadian;
  const float ca = std::cos(ra);
  const float sa = std::sin(ra);
  const float cd = std::cos(rd);
  const float sd = std::sin(rd);
  const float cg = std::cos(rg);
  const float sg = std::sin(rg);
  Matrix result(3, 3);
  // The product turns by g about axis 3, by -dip about axis 2, then by azimuth about axis 3.
  result(1, 1) = ca * cd * cg - sa * sg;
  result(2, 1) = sa * cd * cg + ca * sg;
  result(3, 1) = sd * cg;
  result(1, 2) = -ca * cd * sg - sa * cg;
  result(2, 2) = -sa * cd * sg + ca * cg;
  result(3, 2) = -sd * sg;
  result(1, 3) = -ca * sd;
  result(2, 3) = -sa * sd;
  result(3, 3) = cd;
  r = std::move(result);
}

}  // namespace measurement
