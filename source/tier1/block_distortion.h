// The squared error that remains in a code-block as its coding passes go by.
//
// The error of each sample is kept, and the squares are summed afresh after each pass. Taking each pass's gain from the
// block's energy instead would leave the last passes to rounding noise.
#pragma once

#include <cstdint>

// For each sample, its magnitude less what a decoder would make of it; in quantiser steps.
struct SampleErrors {
  float* const* rows;
  int width;
  int height;
};

// What a squared error of one quantiser step counts for in the image.
inline double DistortionScale(float weight, float step) { return weight * step * step; }

double SumOfSquares(const SampleErrors& errors);

// How far a decoder moves a sample when it learns that the next bit is 1, and that it is 0.
struct BitEffect {
  float ofOne;
  float ofZero;
};

// Applies a pass to the samples in `settled`, and returns SumOfSquares. Both masks have a word for each column.
double SettleSamples(const SampleErrors& errors, const uint32_t* settled, const uint32_t* bits, BitEffect effect);
