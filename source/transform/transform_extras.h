// Operations on bands, steps and single signals that are exported for hosts; the codec itself calls none of them.
#pragma once

#include <cstdint>

#include "transform/band_table.h"

// For each level, halves the origin of one record and takes half of the origin that it came with off its far edges.
void ChangeCoordSystem(tag_SubBand* band, int levels);
void ChangeCoordSystem(tag_Int32SubBand* band, int levels);
void ChangeCoordSystem(tag_Int8SubBand* band, int levels);

// Both work on the bands from resolution `startRes` on. Quantising divides by the step and does not round.
void ConvertEpsMuToStepSize(const int* exponents, const int* mantissas, float* steps, int depth, int startRes,
                            int levels);
void QuantizeWaveletImage(const tag_SubBand* bands, int stride, int startRes, int levels, const float* steps);

// The 5/3 filters on one row that is already extended as filter53.h describes. The results start at out[0] if
// `relative`, else at out[i0].
void OneD_Filtd_5_3_Hor(const int* signal, int* out, int i0, int i1, bool relative);
void OneD_FiltR_5_3_Hor(const int* signal, int* out, int i0, int i1, bool relative);

// 1D_SD and 1D_SR of ISO/IEC 15444-1 Annex F: the rule for a lone sample, or else the extension and the filter.
void OneD_SD_5_3_Hor(int* signal, int* out, int i0, int i1, int before, int after, bool relative);
void OneD_SR_5_3_Hor(int* signal, int* out, int i0, int i1, int before, int after, bool relative);
void OneD_SD_5_3_Ver(const int** rows, int* out, int i0, int i1, int before, int after, int x0, int x1, int stride,
                     bool relative);
void OneD_SR_5_3_Ver(const int** rows, int* out, int i0, int i1, int before, int after, int x0, int x1, int stride,
                     bool relative);

// The float with this bit pattern, rounded and clamped to 0 .. 255.
int fastround_small_float_to_int(uint32_t bits);
