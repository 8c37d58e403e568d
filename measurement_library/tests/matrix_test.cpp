/*
 * Checks the matrix and vector routines for values, index bounds and error codes. Random inputs
 * are compared with sums or Mat3 products formed in double precision, and small integer matrices
 * are compared exactly. Index ranges are part of an array's type here: operands must agree in
 * lower and upper bounds, not just in size, and a mismatch must raise an error. Routines that may
 * write onto their own input are run both ways and must give identical results.
 */
#include "measurement_library/tzmat1/matrix.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>

#include "measurement_library/tests/numerics_reference.h"
#include "platform/runtime_error.h"

namespace measurement {
namespace {

using reference::Mat3;
using reference::Random;

// Runs f and returns the error code of the run-time error it stops with.
template <class F>
platform::ErrorCode ErrorOf(F&& f) {
  // Errors other than RuntimeError pass through to the test framework.
  try {
    f();
  } catch (const platform::RuntimeError& e) {
    return e.code();
  }
  // ADD_FAILURE lets the function go on to return a value; FAIL returns without one and so fits
  // only void functions.
  ADD_FAILURE() << "no run-time error";
  return platform::ErrorCode{};
}

// Elements stay within -2 and 2; the tolerances of the product tests are built on that limit.
Matrix RandomMatrix(Random& random, int rowLower, int rowUpper, int columnLower, int columnUpper) {
  Matrix m(rowLower, rowUpper, columnLower, columnUpper);
  for (int i = rowLower; i <= rowUpper; ++i)
    for (int j = columnLower; j <= columnUpper; ++j)
      m(i, j) = static_cast<float>(random.Uniform(-2, 2));
  return m;
}

// Fills the upper triangle and mirrors it. The symmetry matters to Pack, which keeps one element
// of each off-diagonal pair.
Mat3 RandomSymmetric(Random& random) {
  Mat3 k{};
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) k[i][j] = k[j][i] = random.Uniform(-1, 1);
  return k;
}

// A random rotation, rounded to single precision as the programs hold it.
Mat3 RandomRotation(Random& random) {
  // The round trip through Matrix makes the reference compute with the very values the library
  // receives, so the rounding of the inputs does not show up as an error.
  return reference::ToMat3(reference::ToMatrix(
      reference::RotationAbout(random.UnitVector(), random.Uniform(-3.1, 3.1))));
}

TEST(RealArrays, KeepTheirBoundsAndRefuseIndicesOutsideThem) {
  Vector v(0, 2);
  EXPECT_EQ(v.lower(), 0);
  EXPECT_EQ(v.upper(), 2);
  v(0) = 4;
  EXPECT_EQ(v(0), 4);
  Matrix m(2, 3);
  EXPECT_EQ(m.rowUpper(), 2);
  EXPECT_EQ(m.columnUpper(), 3);
  // A new matrix is filled with zeros.
  EXPECT_EQ(m(2, 3), 0);

  // Vector::Of counts from 1, so with three elements 0 and 4 are the nearest indices outside.
  const Vector one = Vector::Of({1, 2, 3});
  const auto kOut = platform::ErrorCode::kSubscriptOutOfRange;
  EXPECT_EQ(ErrorOf([&] { (void)one(0); }), kOut);
  EXPECT_EQ(ErrorOf([&] { (void)one(4); }), kOut);
  EXPECT_EQ(ErrorOf([&] { (void)m(3, 1); }), kOut);
  EXPECT_EQ(ErrorOf([&] { (void)m(1, 0); }), kOut);
  // A lower bound above the upper one is refused by the constructor already.
  EXPECT_EQ(ErrorOf([] { Vector(3, 1); }), kOut);
}

TEST(MatrixProducts, AgreeWithDoublePrecisionForAnyLowerBounds) {
  Random random(11);
  // a is rows 0..2 x columns 5..8, b rows 5..8 x columns -1..0: the bounds, not the sizes alone,
  // must conform.
  const Matrix a = RandomMatrix(random, 0, 2, 5, 8);
  const Matrix b = RandomMatrix(random, 5, 8, -1, 0);
  // The result takes its row bounds from a and its column bounds from b.
  Matrix c(0, 2, -1, 0);
  MultiplyMatrices(a, b, c);
  for (int i = 0; i <= 2; ++i) {
    for (int j = -1; j <= 0; ++j) {
      double expected = 0;
      for (int k = 5; k <= 8; ++k) expected += double{a(i, k)} * b(k, j);
      // Four products of at most 2 x 2 = 4 each are summed, hence 4 * 4 rounding units.
      EXPECT_NEAR(c(i, j), expected, 4 * 4 * FLT_EPSILON) << i << "," << j;
    }
  }

  Vector x(5, 8);
  for (int k = 5; k <= 8; ++k) x(k) = static_cast<float>(random.Uniform(-1, 1));
  Vector y(0, 2);
  MultiplyMatrixVector(a, x, y);
  for (int i = 0; i <= 2; ++i) {
    double expected = 0;
    for (int k = 5; k <= 8; ++k) expected += double{a(i, k)} * x(k);
    // Here the four products are at most 2 x 1, as x stays within -1 and 1.
    EXPECT_NEAR(y(i), expected, 4 * 2 * FLT_EPSILON);
  }

  const Matrix s = RandomMatrix(random, 5, 8, 5, 8);
  float r = 0;
  // r := x' s x, so both bounds of s must match those of x. Sixteen terms of at most 1 x 2 x 1
  // give the tolerance below.
  QuadraticForm(x, s, r);
  double expected = 0;
  for (int i = 5; i <= 8; ++i)
    for (int j = 5; j <= 8; ++j) expected += double{x(i)} * s(i, j) * x(j);
  EXPECT_NEAR(r, expected, 16 * 2 * FLT_EPSILON);
}

TEST(MatrixProducts, GiveTheSameResultWhenTheOutputIsAnInput) {
  Random random(12);
  const Matrix a = RandomMatrix(random, 1, 3, 1, 3);
  const Matrix b = RandomMatrix(random, 1, 3, 1, 3);
  Matrix expected(3, 3);
  MultiplyMatrices(a, b, expected);
  Matrix inPlace = a;
  // Storing the first result element straight into the left factor would spoil that row for the
  // next column. Exact equality with the separate output shows that no overwritten element is
  // read.
  MultiplyMatrices(inPlace, b, inPlace);
  EXPECT_EQ(inPlace, expected);

  Matrix congruence(3, 3);
  TransformTensor(a, b, congruence);
  inPlace = b;
  // Here the output is the middle factor, each element of which contributes to every element of a
  // b a'.
  TransformTensor(a, inPlace, inPlace);
  EXPECT_EQ(inPlace, congruence);
}

TEST(MatrixProducts, StopWithTypeMismatchOnNonConformingBounds) {
  const Matrix m23(2, 3), m33(3, 3), m22(2, 2), m32(3, 2);
  const Matrix m33From0(0, 2, 0, 2);
  const Vector v2(2), v3(3), v3From0(0, 2);
  // Each call is wrapped in a function so that the loop below can run it inside its own try block.
  // The lambdas refer to the matrices above and copy a constant one where they need a writable
  // output.
  struct Case {
    std::string name;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"2x3 times 3x3 into 2x2",
       [&] {
         // The product is 2 x 3, so only the columns of c are wrong.
         Matrix c = m22;
         MultiplyMatrices(m23, m33, c);
       }},
      {"inner bounds differ",
       [&] {
         Matrix c = m22;
         // c has the right shape for the outer bounds; the 3 columns of the left factor against 2
         // rows are at fault.
         MultiplyMatrices(m23, m22, c);
       }},
      {"inner lower bounds differ",
       [&] {
         // All sizes fit; only the bounds differ, 1..3 against 0..2.
         Matrix c(2, 3);
         MultiplyMatrices(m23, m33From0, c);
       }},
      {"rows of c",
       [&] {
         Matrix c = m33;
         MultiplyMatrices(m23, m33, c);
       }},
      {"vector length",
       [&] {
         Vector y = v2;
         MultiplyMatrixVector(m23, v2, y);
       }},
      {"result length",
       [&] {
         Vector y = v3;
         MultiplyMatrixVector(m23, v3, y);
       }},
      {"vector lower bound",
       [&] {
         Vector y = v3;
         MultiplyMatrixVector(m33, v3From0, y);
       }},
      {"quadratic form of a non-square",
       [&] {
         // r can stay uninitialised, since the call has to stop before a result exists.
         float r;
         QuadraticForm(v3, m32, r);
       }},
      {"quadratic form of another size",
       [&] {
         float r;
         QuadraticForm(v2, m33, r);
       }},
      {"congruence with b of wrong size",
       [&] {
         Matrix c = m22;
         TransformTensor(m23, m22, c);
       }},
      {"congruence with c of wrong size",
       [&] {
         Matrix c = m33;
         TransformTensor(m23, m33, c);
       }},
      {"sign normalisation into another shape",
       [&] {
         // Both shapes hold six elements, so comparing element counts would not notice the
         // difference.
         Matrix b = m32;
         NormalizeColumnSigns(m23, b, -1);
       }},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // Recorded without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const platform::TypeMismatch& e) {
      EXPECT_EQ(e.code(), platform::ErrorCode::kTypeMismatch) << c.name;
      EXPECT_STREQ(e.what(), "Type mismatch") << c.name;
    }
  }
}

TEST(TransformTensor, IsRKRTransposedForRandomRotations) {
  Random random(21);
  for (int trial = 0; trial < 50; ++trial) {
    const Mat3 r = RandomRotation(random);
    const Mat3 k = RandomSymmetric(random);
    Matrix c(3, 3);
    TransformTensor(reference::ToMatrix(r), reference::ToMatrix(k), c);
    // k is rounded here just as it is for the call above, while the products themselves stay in
    // double precision.
    const Mat3 expected = reference::Multiply(
        reference::Multiply(r, reference::ToMat3(reference::ToMatrix(k))), reference::Transpose(r));
    EXPECT_LT(reference::MaxDifference(reference::ToMat3(c), expected), 8 * FLT_EPSILON) << trial;
  }
}

TEST(TransformTensor, TakesARectangularLeftFactor) {
  // c := a b a' with a 2 x 3 and b 3 x 3 gives a 2 x 2.
  const Matrix a = Matrix::FromRows({{1, 2, 0}, {0, -1, 3}});
  const Matrix b = Matrix::FromRows({{2, 1, 0}, {1, 3, 1}, {0, 1, 4}});
  Matrix c(2, 2);
  TransformTensor(a, b, c);
  // a b = rows (4, 7, 2), (-1, 0, 11); times a': (4 + 14, -7 + 6), (-1, 33).
  EXPECT_EQ(c, Matrix::FromRows({{18, -1}, {-1, 33}}));
}

Vector Pack(const Mat3& k) {
  Matrix m = reference::ToMatrix(k);
  Vector v;
  // The last argument sets the direction: 1 packs the matrix into the vector, -1 unpacks it.
  // Either argument can thus be the output, which is why m is a writable local.
  ConvertTensorForm(m, v, 1);
  return v;
}

TEST(TensorTransformMatrix, TransformsTheSixComponentsLikeRKRTransposed) {
  Random random(31);
  for (int trial = 0; trial < 50; ++trial) {
    const Mat3 r = RandomRotation(random);
    // Rounded once at the start, so the packed vector and the reference product describe the same
    // tensor.
    const Mat3 k = reference::ToMat3(reference::ToMatrix(RandomSymmetric(random)));
    Matrix t;
    TensorTransformMatrix(reference::ToMatrix(r), t);
    ASSERT_EQ(t.rows(), 6);
    ASSERT_EQ(t.columns(), 6);
    const Vector packed = Pack(k);
    const Mat3 turned = reference::Multiply(reference::Multiply(r, k), reference::Transpose(r));
    // K11, K22, K33, K12, K23, K31 of the turned tensor.
    const double expected[6] = {turned[0][0], turned[1][1], turned[2][2],
                                turned[0][1], turned[1][2], turned[2][0]};
    for (int i = 1; i <= 6; ++i) {
      double component = 0;
      // Summing in double precision leaves the rounding inside t as the main error.
      for (int j = 1; j <= 6; ++j) component += double{t(i, j)} * packed(j);
      EXPECT_NEAR(component, expected[i - 1], 16 * FLT_EPSILON) << trial << " component " << i;
    }
  }
}

TEST(TensorTransformMatrix, OfTheIdentityAndOfAQuarterTurn) {
  Matrix t;
  TensorTransformMatrix(Matrix::Identity(3), t);
  EXPECT_EQ(t, Matrix::Identity(6));

  // A quarter turn about axis 3: the new components are K22, K11, K33, -K12, K31, -K23.
  TensorTransformMatrix(Matrix::FromRows({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}), t);
  // Element by element: row 1 of the rotation is (0, -1, 0) and row 2 is (1, 0, 0), so the new K12
  // is -K12 = -4, the new K23 is K31 = 6 and the new K31 is -K23 = -5.
  const Vector k = Vector::Of({1, 2, 3, 4, 5, 6});
  Vector turned(6);
  MultiplyMatrixVector(t, k, turned);
  EXPECT_EQ(turned, Vector::Of({2, 1, 3, -4, 6, -5}));
}

TEST(ConvertTensorForm, PacksAndUnpacks) {
  const Matrix symmetric = Matrix::FromRows({{1, 4, 6}, {4, 2, 5}, {6, 5, 3}});
  Matrix a = symmetric;
  Vector v;
  ConvertTensorForm(a, v, 1);
  EXPECT_EQ(v, Vector::Of({1, 2, 3, 4, 5, 6}));
  Matrix back;
  // Unpacking shapes the empty matrix and writes each off-diagonal component to both sides of the
  // diagonal.
  ConvertTensorForm(back, v, -1);
  EXPECT_EQ(back, symmetric);

  // Of a non-symmetric matrix, packing takes a12 and a23 above the diagonal and a31 below it.
  Matrix general = Matrix::FromRows({{1, 12, 13}, {21, 2, 23}, {31, 32, 3}});
  ConvertTensorForm(general, v, 1);
  // The elements 13, 21 and 32 are dropped, so packing does not average the two halves.
  EXPECT_EQ(v, Vector::Of({1, 2, 3, 12, 23, 31}));
}

TEST(NormalizeColumnSigns, CopiesOrTurnsColumnsWithANegativeLastElement) {
  const Matrix a = Matrix::FromRows({{1, 1, -1}, {2, 2, -2}, {-3, 0, 3}});
  Matrix b(3, 3);
  // Mode 0 copies the columns unchanged; -1 turns those whose last element is negative.
  NormalizeColumnSigns(a, b, 0);
  EXPECT_EQ(b, a);
  NormalizeColumnSigns(a, b, -1);
  // Only column 1 ends in a negative number, so (1, 2, -3) becomes (-1, -2, 3). A last element of
  // 0 leaves column 2 alone.
  EXPECT_EQ(b, Matrix::FromRows({{-1, 1, -1}, {-2, 2, -2}, {3, 0, 3}}));

  Matrix inPlace = a;
  // In place, the last element both decides the turn and is itself turned, so the decision must
  // not be read again after that element has changed.
  NormalizeColumnSigns(inPlace, inPlace, -1);
  EXPECT_EQ(inPlace, b);
}

}  // namespace
}  // namespace measurement
