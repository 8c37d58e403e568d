/*
 * Checks the angle and rotation routines, which work in single precision, against double-precision
 * results from numerics_reference.h or from closed formulas written here. A typical test draws
 * angles from a seeded generator, so a failing trial repeats, narrows them to float, calls the
 * routine and widens its matrix to Mat3 for comparison. The routines take degrees, apart from
 * ArcTan2, which returns radians, while the reference functions take radians, hence the factor
 * kDegree. Fixed cases with exact comparisons cover the axes, zero columns and the wrap at 360
 * degrees.
 */
#include "measurement_library/tzmat1/geometry.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>

#include "measurement_library/tests/numerics_reference.h"

namespace measurement {
namespace {

using reference::kDegree;
using reference::Mat3;
using reference::Random;
using reference::Vec3;

constexpr double kPi = std::numbers::pi;
const Mat3 kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

float Angle(float y, float x) {
  // The start value lies outside [-pi, pi], so a call that left the output unwritten would fail
  // every comparison.
  float angle = -99;
  ArcTan2(y, x, angle);
  return angle;
}

TEST(ArcTan2, CoversTheFourQuadrantsAndTheAxes) {
  struct Case {
    float y, x;
    double expected;
  };
  const Case cases[] = {
      {0, 0, 0},        {1, 0, kPi / 2},        {-2, 0, -kPi / 2},
      {0, -1, kPi},     {-1, -1, -3 * kPi / 4}, {-1, 1, -kPi / 4},
      {1, 1, kPi / 4},  {1, -1, 3 * kPi / 4},   {0, 3, 0},
      {-0.0f, -1, kPi}, {-0.0f, 0, 0},          {1, -0.0f, kPi / 2},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Angle(c.y, c.x), c.expected, 2e-7) << c.y << ", " << c.x;
  }
  // x < 0 and y = -0 is the negative axis itself, so pi, not -pi; no negative zero on the axes.
  EXPECT_EQ(Angle(-0.0f, -1), 3.1415927f);
  // EXPECT_EQ cannot tell -0 from 0, as they compare equal; only the sign bit shows it.
  EXPECT_FALSE(std::signbit(Angle(-0.0f, 0)));

  Random random(71);
  for (int trial = 0; trial < 200; ++trial) {
    const float y = static_cast<float>(random.Uniform(-10, 10));
    const float x = static_cast<float>(random.Uniform(-10, 10));
    // The floats are widened before the reference call, so both sides see the same inputs and only
    // the error of ArcTan2 counts.
    EXPECT_NEAR(Angle(y, x), std::atan2(double{y}, double{x}), 1e-6) << y << ", " << x;
  }
}

bool IsRotation(const Mat3& r, double tolerance) {
  const Mat3 gram = reference::Multiply(reference::Transpose(r), r);
  return reference::MaxDifference(gram, kIdentity) < tolerance &&
         std::fabs(reference::Determinant(r) - 1) < tolerance;
}

Vector ToVector(const Vec3& v) {
  return Vector::Of({static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])});
}

TEST(AxisRotationMatrix, IsTheRightHandedTurnAboutTheAxis) {
  Random random(81);
  for (int trial = 0; trial < 100; ++trial) {
    const Vector axis = ToVector(random.UnitVector());
    // The reference axis is read back from the rounded single-precision one. Using the
    // double-precision original would charge the rounding of the input to the routine.
    const Vec3 e{axis(1), axis(2), axis(3)};
    const float angle = static_cast<float>(random.Uniform(-360, 360));
    Matrix r;
    AxisRotationMatrix(axis, angle, r);
    const Mat3 m = reference::ToMat3(r);
    EXPECT_TRUE(IsRotation(m, 1e-6)) << trial;
    // A rotation leaves its own axis in place. A turn the wrong way would pass this too; the
    // comparison with RotationAbout below settles the sense.
    const Vec3 image = reference::Apply(m, e);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(image[i], e[i], 1e-6) << trial;
    EXPECT_LT(reference::MaxDifference(m, reference::RotationAbout(e, angle * kDegree)), 1e-6)
        << trial;
  }

  Matrix r;
  // A quarter turn about axis 3 takes axis 1 to axis 2, so the first column is (0, 1, 0).
  AxisRotationMatrix(Vector::Of({0, 0, 1}), 90, r);
  EXPECT_LT(reference::MaxDifference(reference::ToMat3(r), {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}),
            1e-7);
  // Angle 0 must give the identity exactly, without rounding residue, even for an axis off the
  // coordinate axes.
  AxisRotationMatrix(Vector::Of({0.6f, 0, 0.8f}), 0, r);
  EXPECT_EQ(r, Matrix::Identity(3));
}

// Azimuth in degrees of the horizontal part of v, in [0, 360).
double AzimuthOf(const Vec3& v) {
  // atan2 yields -180 to 180 degrees; negative values move up a full turn, so (0, -1, 0) gives -90
  // and then 270.
  const double a = std::atan2(v[1], v[0]) / kDegree;
  return a < 0 ? a + 360 : a;
}

// Compares azimuths across north: 359.9995 and 0.0005 differ by 359.999, and the smaller of that
// and its complement is 0.001.
double AngularDistance(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360 - d);
}

// Unit vector for an azimuth counted from axis 1 towards axis 2 and a plunge towards positive axis
// 3, both in degrees: (90, 0) gives (0, 1, 0) and plunge 90 gives (0, 0, 1).
Vec3 Direction(double azimuth, double plunge) {
  return {std::cos(azimuth * kDegree) * std::cos(plunge * kDegree),
          std::sin(azimuth * kDegree) * std::cos(plunge * kDegree), std::sin(plunge * kDegree)};
}

TEST(TectonicRotationMatrix, TiltsAboutTheStrikeAndKeepsTheAzimuthOfTheReferenceDirection) {
  Random random(91);
  for (int trial = 0; trial < 100; ++trial) {
    const float a1 = static_cast<float>(random.Uniform(0, 360));
    const float a2 = static_cast<float>(random.Uniform(-90, 90));
    const float a3 = static_cast<float>(random.Uniform(0, 360));
    // Within 80 degrees the reference direction keeps a horizontal part of at least cos 80 = 0.17,
    // so its azimuth is well defined.
    const float a4 = static_cast<float>(random.Uniform(-80, 80));
    // The horizontal axis at azimuth a1 + 90. For a1 = 0 it is axis 2, and a right-handed turn by
    // a2 = 90 then takes axis 3 to axis 1.
    const Vec3 strike{-std::sin(a1 * kDegree), std::cos(a1 * kDegree), 0};
    const Mat3 tilt = reference::RotationAbout(strike, a2 * kDegree);

    Matrix r;
    // With a4 = 0 the tilt alone is expected, whatever a3 is: no second turn follows for a
    // horizontal reference direction.
    TectonicRotationMatrix(a1, a2, a3, 0, r);
    EXPECT_LT(reference::MaxDifference(reference::ToMat3(r), tilt), 2e-6) << trial;

    TectonicRotationMatrix(a1, a2, a3, a4, r);
    const Mat3 m = reference::ToMat3(r);
    EXPECT_TRUE(IsRotation(m, 2e-6)) << trial;
    // The direction (a3, a4) comes out at azimuth a3 again...
    const Vec3 turned = reference::Apply(m, Direction(a3, a4));
    EXPECT_LT(AngularDistance(AzimuthOf(turned), a3), 1e-3) << trial;
    // ...because the second turn is about axis 3: r tilt' leaves axis 3 in place.
    const Mat3 second = reference::Multiply(m, reference::Transpose(tilt));
    EXPECT_NEAR(second[2][2], 1, 2e-6) << trial;
  }
}

TEST(TectonicRotationMatrix, WithoutTiltIsTheIdentity) {
  for (const float a1 : {0.0f, 37.0f, 290.0f}) {
    for (const float a4 : {0.0f, 15.0f, 60.0f, 89.0f}) {
      Matrix r;
      // Without tilt the direction (123, a4) already has azimuth 123, so the second turn has
      // nothing to correct, even at a4 = 89 where the horizontal part is only 0.017.
      TectonicRotationMatrix(a1, 0, 123, a4, r);
      EXPECT_LT(reference::MaxDifference(reference::ToMat3(r), kIdentity), 2e-6) << a1 << " " << a4;
    }
  }
}

struct Directions {
  Vector azimuths;
  Vector plunges;
};

// The vectors start default-constructed; DirectionsFromColumns gives them their three elements.
Directions Of(const Matrix& a) {
  Directions d;
  DirectionsFromColumns(a, d.azimuths, d.plunges);
  return d;
}

TEST(DirectionsFromColumns, NamesTheAxesAndTheSpecialColumns) {
  const Directions identity = Of(Matrix::Identity(3));
  // The third column is vertical and has no azimuth of its own; 0 is the agreed value.
  EXPECT_EQ(identity.azimuths, Vector::Of({0, 90, 0}));
  EXPECT_EQ(identity.plunges, Vector::Of({0, 0, 90}));

  // Columns (-1, 0, 0), (0, -1, 0) and (0, 0, -1); then two zero columns and (0, 0, 2).
  const Directions negative = Of(Matrix::FromRows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}));
  EXPECT_EQ(negative.azimuths, Vector::Of({180, 270, 0}));
  EXPECT_EQ(negative.plunges, Vector::Of({0, 0, -90}));
  const Directions zero = Of(Matrix::FromRows({{0, 0, 0}, {0, 0, 0}, {0, 0, 2}}));
  // A zero column yields azimuth 0 and plunge 0 rather than an error or NaN.
  EXPECT_EQ(zero.azimuths, Vector::Of({0, 0, 0}));
  EXPECT_EQ(zero.plunges, Vector::Of({0, 0, 90}));
}

// Columns just either side of axis 1 in the horizontal plane: the azimuth is 0 or just below
// 360, never 360 itself, which a page would print.
TEST(DirectionsFromColumns, AzimuthsStayBelow360) {
  const float tiny[] = {1e-8f, 1e-7f, 1e-6f, 1e-30f, 1e-38f};
  for (float t : tiny) {
    // The columns are (1, -t, 0), (1, t, 0) and (1, -t, 0.5). For t = 1e-8 the first lies 5.7e-7
    // degrees below 360, while floats just below 360 are 3e-5 apart, so simply adding 360 would
    // round to 360 itself.
    const Directions d = Of(Matrix::FromRows({{1, 1, 1}, {-t, t, -t}, {0, 0, 0.5f}}));
    for (int j = 1; j <= 3; ++j) {
      EXPECT_GE(d.azimuths(j), 0.0f) << t;
      EXPECT_LT(d.azimuths(j), 360.0f) << t;
    }
    // South of axis 1 by less than the single's resolution of an angle: north.
    if (t < 1e-7f) {
      EXPECT_EQ(d.azimuths(1), 0.0f) << t;
    }
  }
  EXPECT_EQ(Of(Matrix::FromRows({{1, 0, 0}, {-1e-8f, 0, 0}, {0, 0, 1}})).azimuths(1), 0.0f);
}

TEST(DirectionsFromColumns, RecoversAzimuthAndPlunge) {
  Random random(101);
  for (int trial = 0; trial < 100; ++trial) {
    double azimuth[3], plunge[3];
    Matrix a(3, 3);
    for (int j = 0; j < 3; ++j) {
      // Staying 0.01 degrees off north lets the plain differences below do without
      // AngularDistance, and plunges within 89 degrees keep the azimuth defined.
      azimuth[j] = random.Uniform(0.01, 359.99);
      plunge[j] = random.Uniform(-89, 89);
      const Vec3 v = Direction(azimuth[j], plunge[j]);
      const double length = random.Uniform(0.5, 2);  // any length: only the direction counts
      for (int i = 0; i < 3; ++i) a(i + 1, j + 1) = static_cast<float>(length * v[i]);
    }
    const Directions d = Of(a);
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(d.azimuths(j + 1), azimuth[j], 2e-4) << trial;
      EXPECT_NEAR(d.plunges(j + 1), plunge[j], 2e-4) << trial;
    }
  }
}

// Right-handed turn about axis 3 by t radians, written out independently of the library.
Mat3 AboutAxis3(double t) {
  return {{{std::cos(t), -std::sin(t), 0}, {std::sin(t), std::cos(t), 0}, {0, 0, 1}}};
}

// Takes axis 1 to (cos d, 0, sin d), tipping it towards positive axis 3. That is the opposite
// sense to a right-handed turn about axis 2, so the signs of the sines matter.
Mat3 DipMatrix(double d) {
  return {{{std::cos(d), 0, -std::sin(d)}, {0, 1, 0}, {std::sin(d), 0, std::cos(d)}}};
}

TEST(GeographicRotationMatrix, IsZYZOfTheCorrectedAnglesForEveryParameterSet) {
  Random random(111);
  for (const float p1 : {3.0f, 6.0f, 9.0f, 12.0f}) {
    for (const float p3 : {3.0f, 6.0f, 9.0f, 12.0f}) {
      for (const float p2 : {0.0f, 90.0f}) {
        // Only the first three elements enter the expected values; the other three are filled in
        // to show that they have no effect.
        const Vector p = Vector::Of({p1, p2, p3, 0, 1, 10});
        const float azimuthIn = static_cast<float>(random.Uniform(0, 360));
        const float dipIn = static_cast<float>(random.Uniform(0, 90));
        // The azimuth is corrected by (6 - P3) x 30 degrees, the dip replaced by its complement
        // when P2 is not 0; the last turn is (P1 - 6) x 30 degrees.
        const double azimuth = azimuthIn + (6 - p3) * 30.0;
        const double dip = p2 == 0 ? dipIn : 90.0 - dipIn;
        const double g = (p1 - 6) * 30.0;

        // The routine writes the corrected angles back through these arguments, so it gets copies
        // and the inputs stay available. The corrected azimuth is not wrapped: 10 with P3 = 12
        // becomes -170.
        float az = azimuthIn;
        float di = dipIn;
        Matrix r;
        GeographicRotationMatrix(p, az, di, r);
        SCOPED_TRACE(testing::Message() << "P1 " << p1 << " P2 " << p2 << " P3 " << p3);
        EXPECT_NEAR(az, azimuth, 1e-4);
        EXPECT_NEAR(di, dip, 1e-5);
        // Applied to a vector, the rightmost factor acts first: the turn by g, then the dip, then
        // the azimuth.
        const Mat3 expected = reference::Multiply(
            reference::Multiply(AboutAxis3(azimuth * kDegree), DipMatrix(dip * kDegree)),
            AboutAxis3(g * kDegree));
        EXPECT_LT(reference::MaxDifference(reference::ToMat3(r), expected), 2e-6);
      }
    }
  }
}

TEST(GeographicRotationMatrix, ChangesTheCallersAzimuthAndDip) {
  Matrix r;
  float azimuth = 0;
  float dip = 0;
  // P1 = 6, P2 = 0 and P3 = 6 are the neutral settings: no correction and no last turn.
  GeographicRotationMatrix(Vector::Of({6, 0, 6, 0, 0, 0}), azimuth, dip, r);
  EXPECT_EQ(azimuth, 0);
  EXPECT_EQ(dip, 0);
  EXPECT_LT(reference::MaxDifference(reference::ToMat3(r), kIdentity), 1e-7);

  // P1 = 12, P3 = 3: the azimuth grows by 90 and the last turn is 180 degrees.
  azimuth = 10;
  dip = 0;
  GeographicRotationMatrix(Vector::Of({12, 0, 3, 0, 0, 0}), azimuth, dip, r);
  EXPECT_EQ(azimuth, 100);
  // With dip 0 the middle factor is the identity, so the two turns about axis 3 add up to 280
  // degrees.
  const Mat3 expected = reference::Multiply(AboutAxis3(100 * kDegree), AboutAxis3(kPi));
  EXPECT_LT(reference::MaxDifference(reference::ToMat3(r), expected), 1e-6);

  azimuth = 0;
  dip = 30;
  // A non-zero P2 replaces the dip by its complement, 90 - 30 = 60.
  GeographicRotationMatrix(Vector::Of({6, 90, 6, 0, 0, 0}), azimuth, dip, r);
  EXPECT_EQ(dip, 60);
}

}  // namespace
}  // namespace measurement
