// Filter weights: how much a squared error in a subband counts in the reconstructed image.
#pragma once

// The codes by which FindFilterWeight knows the bands. They are not the orientations.
enum WeightBandCode { kWeightLL = 1, kWeightHL = 2, kWeightHH = 3, kWeightLH = 4 };
enum WeightKernel { kKernel53 = 0, kKernel97 = 1 };

inline constexpr int kTabulatedWeightLevels = 10;
inline constexpr int kSynthesisTapCount = 5;

// By decomposition level and band code.
extern const float FilterWeightTable97[kTabulatedWeightLevels + 1][kWeightLH + 1];

// One side of each symmetric synthesis filter, from the centre outwards.
extern const double SynthesisLowTaps97[kSynthesisTapCount];
extern const double SynthesisHighTaps97[kSynthesisTapCount];
extern const double SynthesisLowTaps53[kSynthesisTapCount];
extern const double SynthesisHighTaps53[kSynthesisTapCount];

// The encoder's process-wide divisors of the computed weights: for LL, for HL and LH, and for HH. They start at 1.
extern float gtolerance;
extern float g1tolerance;
extern float g2tolerance;

// The weight of a band of decomposition level 0 to 32: for the 9/7 kernel from the table as far as it goes, for the 5/3
// kernel that of its lifting steps. At level 0, where nothing is filtered, both forms give 1.
double FindFilterWeight(int level, int bandCode, int kernel);
// The computed weight, divided by the band's tolerance.
double FindFilterWeight(int level, int bandCode, int levels, int kernel);

// The first form, for the band with this index in a band table.
double WeightOfBand(int band, int levels, int kernel);
// The second form with the 9/7 kernel, for all bands in band-table order.
void FindBandWeights97(int levels, float* weights);

// Spreads the first half of the values over the even places of all `count`, with zeros between them.
void UpSample(double* values, int count);
