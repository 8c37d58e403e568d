#pragma once
// Real (single-precision) arrays with explicit bounds, and the matrix and tensor routines the fits,
// the tensor evaluation and the result page stand on.
//
// The programs index their arrays from 1 and the routines take the bounds from the arrays
// themselves, so an array here carries its lower and upper bound. Element access is checked: an
// index outside the bounds is run-time error 9, "Subscript out of range". Routines that require
// conforming bounds stop with platform::TypeMismatch ("Type mismatch", error 13); nothing catches
// it, so the program ends on it.
//
// Output conventions:
// - QuadraticForm, MultiplyMatrixVector, TransformTensor, NormalizeColumnSigns and
//   MultiplyMatrices check the bounds of their outputs as well as their inputs: the caller
//   dimensions the result.
// - ConvertTensorForm, TensorTransformMatrix (and JacobiEigen, jacobi.h) check no bounds; they
//   give their outputs the shape of the result, indexed from 1.
// Every routine computes into its own work space before writing an output, so passing one array
// as both input and output gives the same result as passing a copy.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace measurement {

// A one-dimensional real array lower..upper (an empty array has the bounds 1 to 0).
class Vector {
 public:
  Vector() = default;
  // Elements 1 to upper, all 0.
  explicit Vector(int upper) : Vector(1, upper) {}
  // Elements lower to upper, all 0.
  Vector(int lower, int upper);
  // Elements 1 to n holding the given values.
  static Vector Of(std::initializer_list<float> values);

  int lower() const { return lower_; }
  int upper() const { return lower_ + size() - 1; }
  int size() const { return static_cast<int>(values_.size()); }

  float& operator()(int i) { return values_[Offset(i)]; }
  float operator()(int i) const { return values_[Offset(i)]; }

  // The elements in index order.
  std::span<float> values() { return values_; }
  std::span<const float> values() const { return values_; }

  bool operator==(const Vector&) const = default;

 private:
  std::size_t Offset(int i) const;

  int lower_ = 1;
  std::vector<float> values_;
};

// A two-dimensional real array (row, column), each dimension with its own bounds.
class Matrix {
 public:
  Matrix() = default;
  // Rows 1 to rows, columns 1 to columns, all 0.
  Matrix(int rows, int columns) : Matrix(1, rows, 1, columns) {}
  Matrix(int rowLower, int rowUpper, int columnLower, int columnUpper);
  // Rows and columns from 1 holding the given rows (all of the same length).
  static Matrix FromRows(std::initializer_list<std::initializer_list<float>> rows);
  // The n x n identity, indexed from 1.
  static Matrix Identity(int n);

  int rowLower() const { return rowLower_; }
  int rowUpper() const { return rowLower_ + rows_ - 1; }
  int columnLower() const { return columnLower_; }
  int columnUpper() const { return columnLower_ + columns_ - 1; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  float& operator()(int row, int column) { return values_[Offset(row, column)]; }
  float operator()(int row, int column) const { return values_[Offset(row, column)]; }

  bool operator==(const Matrix&) const = default;

 private:
  std::size_t Offset(int row, int column) const;

  int rowLower_ = 1;
  int rows_ = 0;
  int columnLower_ = 1;
  int columns_ = 0;
  std::vector<float> values_;  // row by row
};

// r := x' a x. Both dimensions of a must have the bounds of x.
void QuadraticForm(const Vector& x, const Matrix& a, float& r);

// y := a x. The rows of a must have the bounds of y, its columns those of x.
void MultiplyMatrixVector(const Matrix& a, const Vector& x, Vector& y);

// c := a b a'. c must be square with the row bounds of a, b square with its column bounds.
void TransformTensor(const Matrix& a, const Matrix& b, Matrix& c);

// b := a; when flag is not 0, every column whose last-row element is negative is negated.
// b must have the bounds of a; it may be a itself. Callers pass -1 (normalise) or 0 (copy).
void NormalizeColumnSigns(const Matrix& a, Matrix& b, std::int16_t flag);

// c := a b. Rows of c = rows of a, columns of a = rows of b, columns of b = columns of c.
void MultiplyMatrices(const Matrix& a, const Matrix& b, Matrix& c);

// Symmetric second-rank tensor, 3 x 3 matrix <-> six components K11, K22, K33, K12, K23, K31.
// Mode 1 packs a into v (v becomes 1 to 6); any other mode unpacks v into a (a becomes 3 x 3).
// Callers pass -1 to unpack.
void ConvertTensorForm(Matrix& a, Vector& v, std::int16_t mode);

// t := the 6 x 6 matrix for which the six components of r K r' are t times those of K.
void TensorTransformMatrix(const Matrix& r, Matrix& t);

}  // namespace measurement
