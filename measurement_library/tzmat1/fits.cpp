#include "measurement_library/tzmat1/fits.h"

#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "platform/runtime_error.h"

namespace measurement {
namespace {

// The integer nearest to value, halves to the even neighbour.
int RoundHalfEven(float value) {
  const float lower = std::floor(value);
  const float fraction = value - lower;
  int result = static_cast<int>(lower);
  if (fraction > 0.5f || (fraction == 0.5f && result % 2 != 0)) ++result;
  return result;
}

[[noreturn]] void DivisionByZero() {
  throw platform::RuntimeError(platform::ErrorCode::kDivisionByZero, "Division by zero");
}

// A := X X' for a design of two rows.
Matrix NormalMatrix(const Matrix& x) {
  float a11 = 0.0f;
  float a12 = 0.0f;
  float a22 = 0.0f;
  for (int i = x.columnLower(); i <= x.columnUpper(); ++i) {
    a11 += x(1, i) * x(1, i);
    a12 += x(1, i) * x(2, i);
    a22 += x(2, i) * x(2, i);
  }
  return Matrix::FromRows({{a11, a12}, {a12, a22}});
}

Matrix DiagonalInverse(const Matrix& a) {
  if (a(1, 1) == 0.0f || a(2, 2) == 0.0f) DivisionByZero();
  return Matrix::FromRows({{1.0f / a(1, 1), 0.0f}, {0.0f, 1.0f / a(2, 2)}});
}

// The regressors about their means, and the inverse of their normal matrix, in double: what the
// standard error is computed from.
void KeepErrorDesign(const Matrix& x, SeriesFitDesign& design) {
  const int n = x.columns();
  std::vector<double> step(static_cast<std::size_t>(n));
  std::vector<double> ramp(static_cast<std::size_t>(n));
  double stepMean = 0;
  double rampMean = 0;
  for (int i = 1; i <= n; ++i) {
    stepMean += x(1, i);
    rampMean += x(2, i);
  }
  stepMean /= n;
  rampMean /= n;
  double a11 = 0;
  double a12 = 0;
  double a22 = 0;
  for (int i = 1; i <= n; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    step[k] = x(1, i) - stepMean;
    ramp[k] = x(2, i) - rampMean;
    a11 += step[k] * step[k];
    a12 += step[k] * ramp[k];
    a22 += ramp[k] * ramp[k];
  }
  const double det = a11 * a22 - a12 * a12;
  design.stepAboutMean = std::move(step);
  design.rampAboutMean = std::move(ramp);
  design.b11 = det != 0 ? a22 / det : 0;
  design.b12 = det != 0 ? -a12 / det : 0;
  design.b22 = det != 0 ? a11 / det : 0;
}

// Keeps A, B and P = B X; the design X itself is not needed once P is known.
void KeepDesign(const Matrix& x, Matrix normal, Matrix inverse, SeriesFitDesign& design) {
  design.projection = Matrix(2, x.columns());
  MultiplyMatrices(inverse, x, design.projection);
  KeepErrorDesign(x, design);
  design.normal = std::move(normal);
  design.inverse = std::move(inverse);
  design.readingCount = x.columns();
  design.built = true;
}

// The standard error of the step: the least-squares fit of the readings about their mean on the
// two regressors about theirs, and its residuals, all in double.
float StepStandardError(const Vector& readings, const SeriesFitDesign& design) {
  const std::span<const float> y = readings.values();
  const std::size_t n = y.size();
  double mean = 0;
  for (float v : y) mean += v;
  mean /= static_cast<double>(n);
  double g1 = 0;
  double g2 = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double centred = y[k] - mean;
    g1 += design.stepAboutMean[k] * centred;
    g2 += design.rampAboutMean[k] * centred;
  }
  const double step = design.b11 * g1 + design.b12 * g2;
  const double drift = design.b12 * g1 + design.b22 * g2;
  double residuals = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double r =
        (y[k] - mean) - step * design.stepAboutMean[k] - drift * design.rampAboutMean[k];
    residuals += r * r;
  }
  const double variance = residuals / static_cast<double>(design.readingCount - 2);
  return static_cast<float>(std::sqrt(design.b11 * variance));
}

void BuildTwoPhaseDesign(int n, std::int16_t gap, SeriesFitDesign& design) {
  const int h = RoundHalfEven(static_cast<float>(n) / 2.0f);
  const float c = static_cast<float>(gap + 1) / 2.0f;
  Matrix x(2, n);
  // The time ramp is centred on zero and jumps by one period plus the gap between the phases.
  for (int i = 1; i <= h; ++i) {
    x(1, i) = 0.5f;
    x(2, i) = static_cast<float>(i) - c - static_cast<float>(h);
  }
  for (int i = h + 1; i <= n; ++i) {
    x(1, i) = -0.5f;
    x(2, i) = static_cast<float>(i) + c - static_cast<float>(h) - 1.0f;
  }
  Matrix a = NormalMatrix(x);
  const float det = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
  if (det == 0.0f) DivisionByZero();
  Matrix b = Matrix::FromRows({{a(2, 2) / det, -a(1, 2) / det}, {-a(2, 1) / det, a(1, 1) / det}});
  KeepDesign(x, std::move(a), std::move(b), design);
}

void BuildThreePhaseDesign(int n, std::int16_t gap, SeriesFitDesign& design) {
  const int h = RoundHalfEven(static_cast<float>(n) / 2.0f);
  const int g = gap + h;
  const float quarter = static_cast<float>(h) / 2.0f;
  Matrix x(2, n);
  int i = 0;
  float step = -0.5f;
  // t counts reading periods; it skips the gap where the phase changes. The changes are found
  // by comparing t with h / 2 as reals, so an odd h gives no change there.
  for (int t = 1; t <= 2 * g; ++t) {
    ++i;
    x(1, i) = step;
    x(2, i) = static_cast<float>(t - g) - 0.5f;
    const float tf = static_cast<float>(t);
    if (tf == quarter || tf == static_cast<float>(g) + quarter) {
      t += gap;
      step = -step;
    }
  }
  Matrix a = NormalMatrix(x);
  // The two rows are orthogonal, so the diagonal inverse is the inverse of A.
  Matrix b = DiagonalInverse(a);
  KeepDesign(x, std::move(a), std::move(b), design);
}

void FitSeries(const Vector& readings, Vector& coefficients, float& standardError,
               const SeriesFitDesign& design) {
  MultiplyMatrixVector(design.projection, readings, coefficients);
  // The product has checked the reading count against the design's.
  standardError = StepStandardError(readings, design);
}

}  // namespace

void FitTwoPhaseSeries(const Vector& readings, std::int16_t gap, Vector& coefficients,
                       float& standardError, FitState& state) {
  if (!state.twoPhase.built) BuildTwoPhaseDesign(readings.upper(), gap, state.twoPhase);
  FitSeries(readings, coefficients, standardError, state.twoPhase);
}

void FitThreePhaseSeries(const Vector& readings, std::int16_t gap, Vector& coefficients,
                         float& standardError, FitState& state) {
  if (!state.threePhase.built) BuildThreePhaseDesign(readings.upper(), gap, state.threePhase);
  FitSeries(readings, coefficients, standardError, state.threePhase);
}

void FitHarmonic(const Vector& samples, Vector& coefficients, FitState& state) {
  HarmonicFitDesign& design = state.harmonic;
  if (!design.built) {
    const int n = samples.upper();
    const int d = RoundHalfEven(static_cast<float>(n) / 5.0f);
    const int m = n - d;  // samples of one revolution
    const float step = 8.0f * std::atan(1.0f) / static_cast<float>(m);
    Matrix x(2, n);
    for (int i = 1; i <= n; ++i) {
      x(1, i) = i <= m ? std::cos(static_cast<float>(i) * step - step / 2.0f) : 0.0f;
    }
    // The same period delayed by d samples (a quarter period for N = 40): the sine term.
    for (int i = 1; i <= n; ++i) x(2, i) = i <= d ? 0.0f : x(1, i - d);
    // The rows are not orthogonal; each coefficient is the projection onto its own row alone.
    Matrix b = DiagonalInverse(NormalMatrix(x));
    Matrix p(2, n);
    MultiplyMatrices(b, x, p);
    design.design = std::move(x);
    design.inverse = std::move(b);
    design.projection = std::move(p);
    design.built = true;
  }
  MultiplyMatrixVector(design.projection, samples, coefficients);
}

void RotatePoint(float& x, float& y, float angle, RotationCache& cache) {
  // The zero test makes a first call with angle 0 compute its cosine instead of using the
  // initial zeros of the cache.
  if (angle != cache.angle || angle == 0.0f) {
    cache.angle = angle;
    cache.cosine = std::cos(angle);
    cache.sine = std::sin(angle);
  }
  const float x0 = x;
  const float y0 = y;
  x = cache.cosine * x0 - cache.sine * y0;
  y = cache.sine * x0 + cache.cosine * y0;
}

}  // namespace measurement
