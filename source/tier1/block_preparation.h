// Turns the quantised coefficients of a code-block into what the coding passes work on.
#pragma once

#include <cstdint>

#include "tier1/sig_plane.h"

struct __codingparams__;

inline constexpr int kMaxEncodedBitPlanes = 32;

// Whether the region of interest is coded by shifting it above the background (ISO/IEC 15444-1 Annex H).
bool ShiftsRegionUp(const __codingparams__& coding);
// Lowers a shift as far as it takes for shifted magnitudes to fit 31 bits. The background then loses its low bits.
int LimitRegionShift(int shift, int maxMb);

// Splits a code-block of at most 32 rows into signs, which it adds to a cleared plane, and rounded magnitudes. Returns
// the number of bit-planes of the largest magnitude.
//
// `values` receives the magnitudes against which distortion is measured, and `energy` gains the distortion of the
// uncoded block; if `values` is null neither is touched.
//
// With a region, `mask` is the block's part of the region's mask. Without rate allocation the background is quantised
// with `backgroundStep`; else the region is shifted up, or `holdsRegion` tells whether the block has a part in it.
int ExtractSignPlane(const float* data, int stride, int width, int height, __jp2ksigplane32__* signs,
                     uint32_t* const* magnitudes, float* const* values, double* energy, float weight, float step,
                     bool* /*unused*/, double /*unused*/, double /*unused*/, const __codingparams__* coding,
                     bool hasRegion, bool usesMaxShift, bool* holdsRegion, const uint8_t* mask, int shift, int /*mb*/,
                     float backgroundStep);

// Fills bitPlanes[p][x], for each p below `numPlanes`, with bit p of the magnitudes of column x, the top row highest.
void SliceBitPlanes(const uint32_t* const* magnitudes, int width, int height, int numPlanes,
                    uint32_t* const* bitPlanes);

// The number of bit-planes of the largest rounded magnitude in a rectangle of coefficients.
int CountBitPlanes(const float* data, int stride, int width, int height);
