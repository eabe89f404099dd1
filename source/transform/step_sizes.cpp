/*
 * Turns a quality into a quantiser step for each band, and steps into exponent and mantissa pairs
 * and back. FindStepsForQuality gathers band rectangles and weights for
 * FindStepSizeForImageQuality, whose steps ConvertStepSizeToEpsMu can then encode; StepOfBand
 * decodes a pair through StepFrom, the formula that also sets the limits for encoding. The
 * exponents alone determine the bit-plane counts. Both directions must use the same depth, since
 * exponents are relative to a band's nominal range.
 */
#include "transform/step_sizes.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "transform/filter_weights.h"

namespace {

// Qualities 0 to 100 span 17 to 57 dB.
constexpr float kLowestPsnr = 17.0F;
constexpr float kPsnrSpan = 40.0F;
constexpr float kDecibelsPerDecade = 20.0F;
// The mean squared error that a step of 1 is taken to cause.
constexpr double kErrorOfUnitStep = 0.04;

float StepFrom(int range, int exponent, int mantissa) {
  return JP2KPower2(range - exponent) * (1.0F + static_cast<float>(mantissa) / kStepMantissaScale);
}

// Written so that NaN becomes the finest step.
float NearestExpressibleStep(float step, int range) {
  const float finest = StepFrom(range, kMaxStepExponent, 0);
  const float coarsest = StepFrom(range, 0, kStepMantissaScale - 1);
  return step > finest ? std::min(step, coarsest) : finest;
}

// The root of the mean squared error that a quality allows.
float ErrorAllowedAt(int quality, int depth) {
  // Quality 50 at depth 8 gives 50 * 40 / 100 + 17 = 37 dB, hence a root error of 255 *
  // 10^(-37/20), about 3.6.
  const float psnr = static_cast<float>(quality) * kPsnrSpan / kUnitStepQuality + kLowestPsnr;
  const double peak = std::ldexp(1.0, depth) - 1.0;
  return static_cast<float>(peak * std::pow(10.0, static_cast<double>(psnr / -kDecibelsPerDecade)));
}

}  // namespace

float StepOfBand(const BandQuantization& quantization, int band) {
  // Only `exponents` is tested, so `mantissas` must be set whenever it is.
  if (quantization.exponents == nullptr) return 1.0F;
  return StepFrom(NominalRange(quantization.depth, band), quantization.exponents[band], quantization.mantissas[band]);
}

void SetUnitSteps(int* exponents, int* mantissas, int depth, int levels) {
  ConvertStepSizeToEpsMu(exponents, mantissas, nullptr, depth, 0, levels, true);
}

void ConvertStepSizeToEpsMu(int* exponents, int* mantissas, const float* steps, int depth, int startRes, int levels,
                            bool reversible) {
  // Entries of bands below `startRes` are left as they were; `steps` is still indexed from the
  // first band of the table.
  for (int band = FirstBandOf(startRes); band < NumBands(levels); ++band) {
    const int range = NominalRange(depth, band);
    const float step = reversible ? 1.0F : NearestExpressibleStep(steps[band], range);
    // Rounding the logarithm to single precision keeps a power of two from falling just short of its exponent.
    const int power = FLOOR(static_cast<float>(std::log(static_cast<double>(step)) / std::log(2.0)));
    // With a range of 9, a step of 0.75 has power -1, so exponent 10 and mantissa (0.75 / 0.5 - 1)
    // * 2048 = 1024.
    exponents[band] = range - power;
    mantissas[band] = static_cast<int>((step / JP2KPower2(power) - 1.0F) * kStepMantissaScale);
  }
}

int FindMb(const int* exponents, int guardBits, int levelIndex, int orientation) {
  // Orientation 0 is meaningful only with `levelIndex` 0; at a higher index it would land on a
  // band of the level before.
  return guardBits + exponents[kBandsPerLevel * levelIndex + orientation] - 1;
}

int FindMaxMb(const int* exponents, int guardBits, int levels) {
  int most = 0;
  for (int band = 0; band < NumBands(levels); ++band) most = std::max(most, guardBits + exponents[band] - 1);
  return most;
}

void FindStepSizeForImageQuality(int quality, int levels, float* steps, const tag_SubBand* bands, int width, int height,
                                 int depth, const float* weights, float errorScale) {
  std::fill_n(steps, NumBands(levels), 1.0F);
  // Returns before `weights` and `bands` are read, leaving the unit steps just filled in.
  if (quality == kUnitStepQuality) return;

  const float error = ErrorAllowedAt(quality, depth);
  const float totalError = error * error * static_cast<float>(width) * static_cast<float>(height) * errorScale;
  float inverseWeights = 0;
  for (int band = 0; band < NumBands(levels); ++band) {
    inverseWeights = static_cast<float>(inverseWeights + 1.0 / weights[band]);
  }

  for (int band = 0; band < NumBands(levels); ++band) {
    const JP2KRect rect = RectOfBand(bands[band]);
    if (IsEmpty(rect)) continue;
    // Weighted once more, this is a share of the total in proportion to 1 / weight: weights 1 and
    // 4 take 0.8 and 0.2 of it.
    const float bandError = totalError * (1.0F / inverseWeights / (weights[band] * weights[band]));
    // Solves area * 0.04 * step^2 = bandError for the step; the skip above keeps the area from
    // being zero.
    steps[band] = static_cast<float>(std::sqrt(bandError / (Height(rect) * kErrorOfUnitStep * Width(rect))));
  }
}

void FindStepsForQuality(int quality, const JP2KRect& box, int levels, int depth, float errorScale, float* steps) {
  tag_SubBand bands[kMaxBands];
  float weights[kMaxBands];
  FindSubbandCoords(box, levels, bands);
  FindBandWeights97(levels, weights);
  FindStepSizeForImageQuality(quality, levels, steps, bands, Width(box), Height(box), depth, weights, errorScale);
}
