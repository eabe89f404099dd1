// The plane that a wavelet transform works on, and its conversion between integers and floats.
#pragma once

#include <cstddef>

#include "base/safe_math.h"
#include "geometry/rect.h"

// The transforms work in place, between samples and the Mallat layout.
template <class Sample>
struct WaveletPlane {
  Sample* data;     // Starts with the sample at the origin of `box`.
  Sample* scratch;  // WaveletScratchSize samples, which need be neither cleared nor aligned.
  JP2KRect box;     // At the finest resolution that takes part. The parities of its coordinates matter.
  int stride;
  int levels;
};

// The 9/7 synthesis starts each row of its scratch at a multiple of four samples.
constexpr int AlignedScratchStride(int stride) { return (stride + 3) & ~3; }

// In samples; enough for either wavelet in either direction.
inline int WaveletScratchSize(int stride, int rows) { return CheckedSize(AlignedScratchStride(stride), rows); }

// Both convert `count` samples in place and return the same memory as the new type. Rounding is that of RoundToInt.
int* RoundPlaneToInts(float* plane, ptrdiff_t count);
float* ConvertPlaneToFloats(int* plane, ptrdiff_t count);
