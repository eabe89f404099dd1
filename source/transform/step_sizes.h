// Scalar quantisation (ISO/IEC 15444-1 Annex E): step sizes, their exponents and mantissas, and bit-plane counts.
// All arrays are in band-table order.
#pragma once

#include "transform/band_table.h"

inline constexpr int kMaxStepExponent = 31;
inline constexpr int kStepMantissaScale = 2048;
// The quality at which every step is 1.
inline constexpr int kUnitStepQuality = 100;

// The steps of a tile-component, as QCD and QCC state them. Without arrays every step is 1.
struct BandQuantization {
  int depth;
  const int* exponents = nullptr;
  const int* mantissas = nullptr;
};

// ISO/IEC 15444-1 equation E-3.
float StepOfBand(const BandQuantization& quantization, int band);

// The exponents and mantissas that make every step 1, which are also those of reversible coding.
void SetUnitSteps(int* exponents, int* mantissas, int depth, int levels);

// Converts the bands from resolution `startRes` on. Mantissas are truncated, and a step that five bits of exponent
// cannot express becomes the nearest that they can: quantise with the result, not with `steps`. Reversible coding has
// unit steps and does not read `steps`.
void ConvertStepSizeToEpsMu(int* exponents, int* mantissas, const float* steps, int depth, int startRes, int levels,
                            bool reversible);

// The magnitude bit-planes of one band (equation E-2). `levelIndex` is 0 for resolutions 0 and 1, then counts up.
int FindMb(const int* exponents, int guardBits, int levelIndex, int orientation);
// The most that any band has; never negative.
int FindMaxMb(const int* exponents, int guardBits, int levels);

// Steps that aim at a PSNR of 17 + 0.4 * quality dB for a tile-component of `width` by `height`. Of `bands` only the
// rectangles are read. `weights` are the bands' filter weights, and `errorScale` multiplies the squared error allowed.
void FindStepSizeForImageQuality(int quality, int levels, float* steps, const tag_SubBand* bands, int width, int height,
                                 int depth, const float* weights, float errorScale);

// The same for the bands of `box`, with the 9/7 weights under the current tolerances.
void FindStepsForQuality(int quality, const JP2KRect& box, int levels, int depth, float errorScale, float* steps);
