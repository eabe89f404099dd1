#include "transform/filter_weights.h"

#include <algorithm>
#include <cstdlib>

#include "transform/band_table.h"

// What the computation below gives for the 9/7 taps. Row 0 and column 0 stand for no band.
const float FilterWeightTable97[kTabulatedWeightLevels + 1][kWeightLH + 1] = {
    {0, 0, 0, 0, 0},
    {0, 3.864792F, 1.0227F, 0.270627F, 1.0227F},
    {0, 16.994263F, 3.874142F, 0.883179F, 3.874142F},
    {0, 70.683754F, 16.96114F, 4.069963F, 16.96114F},
    {0, 279.17404F, 68.95158F, 17.029951F, 68.95158F},
    {0, 1084.3967F, 270.1742F, 67.313095F, 270.1742F},
    {0, 3369.3938F, 839.9768F, 209.40297F, 839.9768F},
    {0, 6722.726F, 1675.4846F, 417.57593F, 1675.4846F},
    {0, 11345.085F, 2828.0005F, 704.9385F, 2828.0005F},
    {0, 15151.426F, 3777.2502F, 941.66846F, 3777.2502F},
    {0, 20401.45F, 5087.546F, 1268.6904F, 5087.546F},
};

const double SynthesisLowTaps97[kSynthesisTapCount] = {1.115087052457, 0.591271763114, -0.057543526228, -0.091271763114,
                                                       0};
const double SynthesisHighTaps97[kSynthesisTapCount] = {0.602949018236, -0.266864118443, -0.078223266529,
                                                        0.016864118443, 0.026748757741};
const double SynthesisLowTaps53[kSynthesisTapCount] = {0.707107, 0.353553, 0, 0, 0};
const double SynthesisHighTaps53[kSynthesisTapCount] = {-1.06066, 0.353553, 0.176777, 0, 0};

float gtolerance = 1.0F;
float g1tolerance = 1.0F;
float g2tolerance = 1.0F;

namespace {

constexpr double kWeightWithoutFiltering = 1.0;

// How much of one side of an impulse response is kept. It grows by a filter's length at each level, not twofold.
constexpr int ResponseLength(int level) { return kSynthesisTapCount * (level + 1) - 1; }
constexpr int kResponseCapacity = ResponseLength(kMaxLevels) + kSynthesisTapCount;

// All three arrays hold one side of a sequence that is symmetric about its first value.
void Convolve(const double* signal, const double* taps, double* out, int count) {
  for (int i = 0; i < count; ++i) {
    out[i] = taps[0] * signal[i];
    for (int k = 1; k < kSynthesisTapCount; ++k) out[i] += taps[k] * (signal[std::abs(i - k)] + signal[i + k]);
  }
}

double SymmetricEnergy(const double* side, int count) {
  double energy = side[0] * side[0];
  for (int i = 1; i < count; ++i) energy += side[i] * 2 * side[i];
  return energy;
}

// The energy, in one direction, of a cascade of `level` filters, of which all but the last are the low-pass one.
double CascadeEnergy(int level, const double* lowTaps, const double* lastTaps) {
  if (level == 1) return SymmetricEnergy(lastTaps, kSynthesisTapCount);

  double response[kResponseCapacity] = {};
  double spread[kResponseCapacity] = {};
  std::copy_n(lowTaps, kSynthesisTapCount, response);
  for (int stage = 2; stage <= level; ++stage) {
    std::copy_n(response, ResponseLength(stage - 1), spread);
    UpSample(spread, ResponseLength(stage - 1));
    Convolve(spread, stage == level ? lastTaps : lowTaps, response, ResponseLength(stage));
  }
  return SymmetricEnergy(response, ResponseLength(level));
}

bool IsHighInX(int bandCode) { return bandCode == kWeightHL || bandCode == kWeightHH; }
bool IsHighInY(int bandCode) { return bandCode == kWeightLH || bandCode == kWeightHH; }

double ComputeWeight(int level, int bandCode, int kernel) {
  const double* low = kernel == kKernel97 ? SynthesisLowTaps97 : SynthesisLowTaps53;
  const double* high = kernel == kKernel97 ? SynthesisHighTaps97 : SynthesisHighTaps53;
  return CascadeEnergy(level, low, IsHighInX(bandCode) ? high : low) *
         CascadeEnergy(level, low, IsHighInY(bandCode) ? high : low);
}

// The 5/3 lifting steps interpolate linearly, so the energies of their responses have a closed form. Reversible
// coefficients keep the integer transform's own gains, so these energies, not the 9/7 table nor taps scaled to unit
// gain, measure what a truncation costs: at equal bytes they give 0.2 to 0.6 dB more than the table, and about 6 dB
// more than the rescaled taps.
double LiftingWeight53(int level, int bandCode) {
  constexpr int kLastSplittingLevel = 15;  // Every image is down to one sample here.
  const double spacing = 1 << std::min(level, kLastSplittingLevel);
  const double low = (2 * spacing * spacing + 1) / (3 * spacing);
  const double high = (3 * spacing * spacing + 11) / (16 * spacing);
  return (IsHighInX(bandCode) ? high : low) * (IsHighInY(bandCode) ? high : low);
}

float ToleranceOf(int bandCode) {
  if (bandCode == kWeightLL) return gtolerance;
  return bandCode == kWeightHL || bandCode == kWeightLH ? g1tolerance : g2tolerance;
}

int CodeOfBand(int band) {
  constexpr int kCodeOfOrientation[] = {kWeightLL, kWeightHL, kWeightLH, kWeightHH};
  return kCodeOfOrientation[OrientationOfBand(band)];
}

}  // namespace

double FindFilterWeight(int level, int bandCode, int kernel) {
  if (level == 0) return kWeightWithoutFiltering;
  if (kernel == kKernel53) return LiftingWeight53(level, bandCode);
  if (level <= kTabulatedWeightLevels) return FilterWeightTable97[level][bandCode];
  return ComputeWeight(level, bandCode, kernel);
}

double FindFilterWeight(int level, int bandCode, int /*levels*/, int kernel) {
  if (level == 0) return kWeightWithoutFiltering;
  return ComputeWeight(level, bandCode, kernel) / ToleranceOf(bandCode);
}

double WeightOfBand(int band, int levels, int kernel) {
  return FindFilterWeight(LevelOfBand(band, levels), CodeOfBand(band), kernel);
}

void FindBandWeights97(int levels, float* weights) {
  for (int band = 0; band < NumBands(levels); ++band) {
    weights[band] =
        static_cast<float>(FindFilterWeight(LevelOfBand(band, levels), CodeOfBand(band), levels, kKernel97));
  }
}

void UpSample(double* values, int count) {
  for (int i = count - 1; i > 0; --i) values[i] = i % 2 == 0 ? values[i / 2] : 0;
}
