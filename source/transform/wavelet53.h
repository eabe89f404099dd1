// The reversible 5/3 wavelet transform (ISO/IEC 15444-1 Annex F). Sums that leave 32 bits wrap.
//
// The operations allocate a few rows of working memory, and throw if they cannot. Planes are always addressed from the
// origin of the region, so `relative` must be true.
#pragma once

#include "transform/band_table.h"
#include "transform/roi_mask.h"
#include "transform/wavelet_plane.h"

void ForwardTransform53(const WaveletPlane<int>& plane, const RoiMasks& roi = {});
void InverseTransform53(const WaveletPlane<int>& plane);
// With `levelsDone` above 0, the top-left corner of the plane already holds that resolution.
void InverseTransform53(const WaveletPlane<int>& plane, int levelsDone);

// ---- The same with every argument spelled out ----

// These also fill the band table, and the exponents and mantissas of reversible coding.
void ForwardWaveletTransform(int* data, int* scratch, int levels, int x0, int x1, int y0, int y1, int stride, int rows,
                             int depth, float quantize, int* exponents, int* mantissas, tag_IntSubBand* bands,
                             bool relative);
void ForwardWaveletTransform_ROI(int* data, int* scratch, int levels, int x0, int x1, int y0, int y1, int stride,
                                 int rows, int depth, float quantize, int* exponents, int* mantissas,
                                 tag_IntSubBand* bands, const signed char* mask, signed char* wavMask, bool relative);

void InverseWaveletTransform(int* data, int* scratch, int levels, int x0, int x1, int y0, int y1, int stride, int rows,
                             int depth, int guardBits, const signed char* mask, float bias, bool relative);
void InverseWaveletTransform(int* data, int* scratch, int levelsDone, int levels, int x0, int x1, int y0, int y1,
                             int stride, int rows, int depth, int guardBits, const signed char* mask, float bias,
                             bool relative);

// ---- One level, on that level's region. SD is subband decomposition and SR reconstruction. ----

// Columns into the scratch, then rows back. An empty region is left alone.
void TwoD_SD(int* data, int* scratch, int x0, int x1, int y0, int y1, int stride, int rows, int levels, int level,
             tag_IntSubBand* bands, bool relative);
// Rows into the scratch, then columns back.
void TwoD_SR(int* data, int* scratch, int x0, int x1, int y0, int y1, int stride, int rows, int depth, int guardBits,
             float bias, bool relative);

// The passes, for a region that is not empty. `before` and `after` are the lengths of the extension (filter53.h).
// Hor_SD also sets the data pointers of the level's three bands.
void Ver_SD(const int* from, int* to, int x0, int x1, int y0, int y1, int before, int after, int stride, int rows,
            bool relative);
void Hor_SD(const int* from, int* to, int x0, int x1, int y0, int y1, int before, int after, int stride, int rows,
            int levels, int level, tag_IntSubBand* bands, bool relative);
void Hor_SR(const int* from, int* to, int x0, int x1, int y0, int y1, int before, int after, int stride, int rows,
            int depth, int guardBits, float bias, bool relative);
void Ver_SR(const int* from, int* to, int x0, int x1, int y0, int y1, int before, int after, int stride, int rows,
            bool relative);
