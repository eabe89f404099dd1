// Carrying a region of interest from the samples to the wavelet coefficients (ISO/IEC 15444-1 H.3.1).
//
// A spatial mask has a byte for each sample, at the stride of the samples; any value but 0 is inside the region. A
// wavelet mask has a byte for each coefficient of the Mallat layout, and a border that takes marks beyond the edges.
#pragma once

#include <cstddef>

#include "base/safe_math.h"
#include "geometry/rect.h"

inline constexpr signed char kRoiMark = 127;
inline constexpr int kRoiMaskBorder = 5;

// The wavelet mask of a plane with this stride: its own stride, its size in bytes, and the place of coefficient (0, 0).
constexpr int RoiMaskStride(int stride) { return stride + 2 * kRoiMaskBorder; }
inline int RoiMaskSize(int stride, int rows) { return CheckedSize(RoiMaskStride(stride), rows + 2 * kRoiMaskBorder); }
constexpr ptrdiff_t RoiMaskOrigin(int stride) { return kRoiMaskBorder * RoiMaskStride(stride) + kRoiMaskBorder; }

// What a forward transform needs to follow a region of interest; both null if there is none.
struct RoiMasks {
  const signed char* spatial = nullptr;
  signed char* wavelet = nullptr;  // RoiMaskSize bytes, cleared by the caller.
};

// One level of the 5/3 and of the 9/7 transform: marks every coefficient that the synthesis of a marked sample reads.
// Marks are not clipped to their band, so up to two rows or columns of its neighbour may be marked as well.
void GenerateROIMask_53(const signed char* mask, signed char* wavMask, int x0, int x1, int y0, int y1, int stride,
                        bool relative);
void GenerateROIMask(const signed char* mask, signed char* wavMask, int x0, int x1, int y0, int y1, int stride,
                     bool relative);

// All levels, with one of those two. The whole lowest band is marked.
using RoiLevelMarker = decltype(&GenerateROIMask);
void PropagateRoiMask(const RoiMasks& masks, const JP2KRect& box, int stride, int levels, RoiLevelMarker markLevel);
