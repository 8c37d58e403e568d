/*
 * Stores one- and two-dimensional single-precision arrays with arbitrary bounds and carries out
 * the matrix and tensor arithmetic on them. Element access goes through Offset, which turns an
 * index pair into a position in one flat vector or raises the subscript error. The product
 * routines first compare bounds, then accumulate into a local result and move it into the output
 * last, so a failed check leaves the output untouched. ConvertTensorForm and TensorTransformMatrix
 * share one table of index pairs, which fixes the order of the six components for both.
 */
#include "measurement_library/tzmat1/matrix.h"

#include <stdexcept>
#include <utility>

#include "platform/runtime_error.h"

namespace measurement {
namespace {

[[noreturn]] void SubscriptOutOfRange() {
  throw platform::RuntimeError(platform::ErrorCode::kSubscriptOutOfRange, "Subscript out of range");
}

[[noreturn]] void TypeMismatch() {
  throw platform::TypeMismatch("Type mismatch");
}

// An upper bound one below the lower gives an empty dimension: 1 to 0 has extent 0, while 1 to -1
// is an error. The constructors call this before allocating, so a negative extent never reaches
// the cast to size_t.
int Extent(int lower, int upper) {
  if (upper < lower - 1) SubscriptOutOfRange();
  return upper - lower + 1;
}

// Equal lower bound and equal count imply an equal upper bound. 1 to 3 and 0 to 2 hold the same
// number of elements but do not match.
bool SameRowBounds(const Matrix& a, const Matrix& b) {
  return a.rowLower() == b.rowLower() && a.rows() == b.rows();
}

bool SameColumnBounds(const Matrix& a, const Matrix& b) {
  return a.columnLower() == b.columnLower() && a.columns() == b.columns();
}

// The rows of a have the bounds of x.
bool RowsMatch(const Matrix& a, const Vector& x) {
  return a.rowLower() == x.lower() && a.rows() == x.size();
}

bool ColumnsMatch(const Matrix& a, const Vector& x) {
  return a.columnLower() == x.lower() && a.columns() == x.size();
}

// The rows of a have the bounds of the columns of b.
bool RowsMatchColumns(const Matrix& a, const Matrix& b) {
  return a.rowLower() == b.columnLower() && a.rows() == b.columns();
}

// Index pairs of the six tensor components K11, K22, K33, K12, K23, K31.
constexpr int kPairFirst[7] = {0, 1, 2, 3, 1, 2, 3};
// Element 0 is padding, so that components count from 1. The sixth pair is (3, 1), not (1, 3),
// which keeps the off-diagonal pairs cyclic as ConvertTensorForm unpacks them.
constexpr int kPairSecond[7] = {0, 1, 2, 3, 2, 3, 1};

}  // namespace

Vector::Vector(int lower, int upper)
    : lower_(lower), values_(static_cast<std::size_t>(Extent(lower, upper)), 0.0f) {}

Vector Vector::Of(std::initializer_list<float> values) {
  Vector v(static_cast<int>(values.size()));
  int i = 1;
  for (float value : values) v(i++) = value;
  return v;
}

std::size_t Vector::Offset(int i) const {
  if (i < lower_ || i > upper()) SubscriptOutOfRange();
  return static_cast<std::size_t>(i - lower_);
}

// values_ is sized from rows_ and columns_, so both must stay declared before it in the class:
// members are initialised in declaration order.
Matrix::Matrix(int rowLower, int rowUpper, int columnLower, int columnUpper)
    : rowLower_(rowLower),
      rows_(Extent(rowLower, rowUpper)),
      columnLower_(columnLower),
      columns_(Extent(columnLower, columnUpper)),
      values_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_), 0.0f) {}

// The first row sets the column count; an empty list gives a 0 x 0 matrix.
Matrix Matrix::FromRows(std::initializer_list<std::initializer_list<float>> rows) {
  const int columns = rows.size() == 0 ? 0 : static_cast<int>(rows.begin()->size());
  Matrix m(static_cast<int>(rows.size()), columns);
  int i = 1;
  for (const auto& row : rows) {
    if (static_cast<int>(row.size()) != columns) {
      throw std::invalid_argument("Matrix::FromRows: rows of different lengths");
    }
    int j = 1;
    for (float value : row) m(i, j++) = value;
    ++i;
  }
  return m;
}

Matrix Matrix::Identity(int n) {
  Matrix m(n, n);
  for (int i = 1; i <= n; ++i) m(i, i) = 1.0f;
  return m;
}

// With bounds 1 to 3 in both dimensions, (2, 3) maps to 1 * 3 + 2 = 5. Each index is tested on its
// own, because (1, 4) would otherwise land silently on element (2, 1).
std::size_t Matrix::Offset(int row, int column) const {
  if (row < rowLower_ || row > rowUpper() || column < columnLower_ || column > columnUpper()) {
    SubscriptOutOfRange();
  }
  return static_cast<std::size_t>(row - rowLower_) * static_cast<std::size_t>(columns_) +
         static_cast<std::size_t>(column - columnLower_);
}

void QuadraticForm(const Vector& x, const Matrix& a, float& r) {
  if (!RowsMatch(a, x) || !ColumnsMatch(a, x)) TypeMismatch();
  // The work vector takes the bounds of x because MultiplyMatrixVector checks its output against
  // the rows of a.
  Vector t(x.lower(), x.upper());
  MultiplyMatrixVector(a, x, t);
  float sum = 0.0f;
  for (int i = x.lower(); i <= x.upper(); ++i) sum += x(i) * t(i);
  r = sum;
}

void MultiplyMatrixVector(const Matrix& a, const Vector& x, Vector& y) {
  if (!RowsMatch(a, y) || !ColumnsMatch(a, x)) TypeMismatch();
  Vector result(y.lower(), y.upper());
  for (int i = a.rowLower(); i <= a.rowUpper(); ++i) {
    float sum = 0.0f;
    for (int j = a.columnLower(); j <= a.columnUpper(); ++j) sum += a(i, j) * x(j);
    result(i) = sum;
  }
  y = std::move(result);
}

void TransformTensor(const Matrix& a, const Matrix& b, Matrix& c) {
  // c is rows(a) x rows(a); b is columns(a) x columns(a).
  const bool cConforms = c.rowLower() == a.rowLower() && c.rows() == a.rows() &&
                         c.columnLower() == a.rowLower() && c.columns() == a.rows();
  const bool bConforms =
      b.rowLower() == a.columnLower() && b.rows() == a.columns() && SameColumnBounds(b, a);
  if (!cConforms || !bConforms) TypeMismatch();
  Matrix result(c.rowLower(), c.rowUpper(), c.columnLower(), c.columnUpper());
  Vector t(a.columnLower(), a.columnUpper());
  for (int i = a.rowLower(); i <= a.rowUpper(); ++i) {
    // t := b times row i of a, which is column i of a b a' before the left factor a.
    for (int k = a.columnLower(); k <= a.columnUpper(); ++k) {
      float sum = 0.0f;
      for (int m = a.columnLower(); m <= a.columnUpper(); ++m) sum += b(k, m) * a(i, m);
      t(k) = sum;
    }
    for (int j = a.rowLower(); j <= a.rowUpper(); ++j) {
      float sum = 0.0f;
      for (int n = a.columnLower(); n <= a.columnUpper(); ++n) sum += a(j, n) * t(n);
      // t holds column i of b a', so multiplying it by row j of a gives element (j, i). Symmetry
      // of b is not assumed; swapping the indices would transpose the result for an unsymmetric b.
      result(j, i) = sum;
    }
  }
  c = std::move(result);
}

void NormalizeColumnSigns(const Matrix& a, Matrix& b, std::int16_t flag) {
  if (!SameRowBounds(a, b) || !SameColumnBounds(a, b)) TypeMismatch();
  Matrix result = a;
  // Without the row test, a matrix with columns but no rows would raise the subscript error at
  // result(last, j).
  if (flag != 0 && result.rows() > 0) {
    const int last = result.rowUpper();
    for (int j = result.columnLower(); j <= result.columnUpper(); ++j) {
      // A column (1, 2, -3) becomes (-1, -2, 3); one whose last element is zero keeps its signs.
      if (result(last, j) < 0.0f) {
        for (int i = result.rowLower(); i <= last; ++i) result(i, j) = -result(i, j);
      }
    }
  }
  b = std::move(result);
}

void MultiplyMatrices(const Matrix& a, const Matrix& b, Matrix& c) {
  if (!SameRowBounds(c, a) || !RowsMatchColumns(b, a) || !SameColumnBounds(b, c)) TypeMismatch();
  Matrix result(c.rowLower(), c.rowUpper(), c.columnLower(), c.columnUpper());
  for (int i = a.rowLower(); i <= a.rowUpper(); ++i) {
    for (int j = b.columnLower(); j <= b.columnUpper(); ++j) {
      float sum = 0.0f;
      for (int k = a.columnLower(); k <= a.columnUpper(); ++k) sum += a(i, k) * b(k, j);
      result(i, j) = sum;
    }
  }
  c = std::move(result);
}

void ConvertTensorForm(Matrix& a, Vector& v, std::int16_t mode) {
  if (mode == 1) {
    Vector packed(6);
    // Each off-diagonal component is read from one element only, K31 from (3, 1) and the other two
    // from above the diagonal, so any asymmetry in a is dropped.
    for (int i = 1; i <= 6; ++i) packed(i) = a(kPairFirst[i], kPairSecond[i]);
    v = std::move(packed);
  } else {
    Matrix unpacked(3, 3);
    for (int i = 1; i <= 3; ++i) {
      // The partner index runs 2, 3, 1, so v(4) fills (1, 2) and (2, 1), v(5) fills (2, 3) and (3,
      // 2), and v(6) fills (3, 1) and (1, 3).
      const int j = i % 3 + 1;
      unpacked(i, i) = v(i);
      unpacked(i, j) = v(i + 3);
      unpacked(j, i) = v(i + 3);
    }
    a = std::move(unpacked);
  }
}

void TensorTransformMatrix(const Matrix& r, Matrix& t) {
  Matrix result(6, 6);
  for (int i = 1; i <= 6; ++i) {
    const int p = kPairFirst[i];
    const int q = kPairSecond[i];
    for (int j = 1; j <= 3; ++j) result(i, j) = r(p, j) * r(q, j);
    for (int j = 4; j <= 6; ++j) {
      const int m = kPairFirst[j];
      const int n = kPairSecond[j];
      // An off-diagonal component of the symmetric tensor stands at both (m, n) and (n, m), so its
      // column collects both products. In row 1, column 4 this gives 2 r(1, 1) r(1, 2). The
      // diagonal components occur once and need the single product above.
      result(i, j) = r(p, m) * r(q, n) + r(p, n) * r(q, m);
    }
  }
  t = std::move(result);
}

}  // namespace measurement
