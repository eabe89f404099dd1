// The component transforms of ISO/IEC 15444-1 Annex G, over three planes that do not overlap.
#pragma once

#include <cstdint>

// In place, on level-shifted samples: R, G, B to Y, Cb, Cr and back. Integer sums that leave 32 bits wrap.
void ForwardRCT(int* c0, int* c1, int* c2, int count);
void InverseRCT(int* c0, int* c1, int* c2, int count);
void ForwardICT(float* c0, float* c1, float* c2, int count);
void InverseICT(float* c0, float* c1, float* c2, int count);

// The inverse transform, the level shift, rounding and clamping in one pass: reversible from integers, irreversible
// from floats. The alignment of the planes makes no difference.
void DoLastLegComputations_8bitRGB(uint8_t* red, uint8_t* green, uint8_t* blue, int width, int height, const int* y,
                                   const int* cb, const int* cr);
void DoLastLegComputations_8bitRGB(uint8_t* red, uint8_t* green, uint8_t* blue, int width, int height, const float* y,
                                   const float* cb, const float* cr, bool aligned);

// Unsigned YCbCr to RGB in place, over the full range of the type. Returns 0, or kJP2KInvalidArgument for a null plane.
int ConvertYccToRGB(uint8_t* y, uint8_t* cb, uint8_t* cr, int width, int height);
int ConvertYccToRGB(uint16_t* y, uint16_t* cb, uint16_t* cr, int width, int height);
