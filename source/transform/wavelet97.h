// The irreversible 9/7 wavelet transform (ISO/IEC 15444-1 Annex F). Its coefficients are in units of their band's step:
// the forward transform divides by the steps on its way, without rounding, and the inverse multiplies.
//
// The operations allocate a few rows of working memory, and throw if they cannot. Planes are always addressed from the
// origin of the region, so `relative` must be true; every band has its own exponent, so `derived` must be 0.
#pragma once

#include "transform/band_table.h"
#include "transform/roi_mask.h"
#include "transform/step_sizes.h"
#include "transform/wavelet_plane.h"

inline constexpr int kNoResolutionDone = -1;

// Sets the rectangles of `bands`, and all else but the offset in LL and in the bands of every level that has samples.
void ForwardTransform97(const WaveletPlane<float>& plane, const BandQuantization& quantization, tag_SubBand* bands,
                        const RoiMasks& roi = {});

void InverseTransform97(const WaveletPlane<float>& plane, const BandQuantization& quantization);
// With a `start` of 0 or more, the top-left corner of the plane already holds the samples of that resolution.
void InverseTransform97(const WaveletPlane<float>& plane, const BandQuantization& quantization, int start);

// ---- The same with every argument spelled out. A `quantize` of 0 makes every step 1. ----

void ForwardWaveletTransform(float* data, float* scratch, int levels, int x0, int x1, int y0, int y1, int stride,
                             int rows, int depth, float quantize, const int* exponents, const int* mantissas,
                             tag_SubBand* bands, double* lowSum, double* highSum, bool relative);
void ForwardWaveletTransform_ROI(float* data, float* scratch, int levels, int x0, int x1, int y0, int y1, int stride,
                                 int rows, int depth, float quantize, const int* exponents, const int* mantissas,
                                 tag_SubBand* bands, const signed char* mask, signed char* wavMask, double* lowSum,
                                 double* highSum, bool relative);

void InverseWaveletTransform(float* data, float* scratch, int levels, int x0, int x1, int y0, int y1, int stride,
                             int rows, int depth, int guardBits, const signed char* mask, float bias,
                             const int* exponents, const int* mantissas, int derived, bool relative);
void InverseWaveletTransform(float* data, float* scratch, int start, int levels, int x0, int x1, int y0, int y1,
                             int stride, int rows, int depth, int guardBits, const signed char* mask, float bias,
                             const int* exponents, const int* mantissas, int derived, bool relative);

// ---- One level, on that level's region. SD is subband decomposition and SR reconstruction. ----

// Columns into the scratch, then rows back. An empty region is left alone. The two sums are working storage.
void TwoD_SD(float* data, float* scratch, int x0, int x1, int y0, int y1, int stride, int rows, int level, int levels,
             int depth, float quantize, const int* exponents, const int* mantissas, tag_SubBand* bands, double* lowSum,
             double* highSum, int area, bool relative);

// The passes, for a region that is not empty. `before` and `after` are the lengths of the extension (filter97.h).
void Ver_SD(const float* from, float* to, int x0, int x1, int y0, int y1, int before, int after, int stride, int rows,
            bool relative);
// Quantises the level's three bands and fills their records. Returns 0.
int Hor_SD(const float* from, float* to, int x0, int x1, int y0, int y1, int before, int after, int stride, int rows,
           int level, int levels, int depth, float quantize, const int* exponents, const int* mantissas,
           tag_SubBand* bands, double* lowSum, double* highSum, int area, bool relative);
// Dequantises the three bands that lead on from resolution `resolution`. The scratch has AlignedScratchStride.
void Hor_SR(const float* data, float* scratch, int x0, int x1, int y0, int y1, int before, int after, int stride,
            int rows, int resolution, int levels, int depth, int guardBits, const signed char* mask, float bias,
            const int* exponents, const int* mantissas, int derived, bool relative);
