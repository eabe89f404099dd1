/*
 * Fills one bilinear cell from its four corner values, and widens a sample range so that it covers
 * given limits.
 */
#include "samples/samples_extras.h"

#include <algorithm>
#include <cstdint>

#include "base/numeric.h"
#include "samples/bilinear.h"

template <class Sample>
void UpsampleRectangle(int x0, int x1, int y0, int y1, CornerValue<Sample> topLeft, CornerValue<Sample> topRight,
                       CornerValue<Sample> bottomLeft, CornerValue<Sample> bottomRight, Sample** rows, int numRows,
                       int numCols) {
  const CellCorners<float> cell{static_cast<float>(topLeft), static_cast<float>(topRight),
                                static_cast<float>(bottomLeft), static_cast<float>(bottomRight)};
  for (int y = 0; y < numRows; ++y) {
    for (int x = 0; x < numCols; ++x) {
      // The weights depend on the full size of the cell, while numCols and numRows say how much of
      // it to fill. A cell cut short at the plane's edge so keeps its slope.
      const float value = Blend(cell, NearWeight<float>(x, x1 - x0), NearWeight<float>(y, y1 - y0));
      rows[y][x] =
          std::is_floating_point_v<Sample> ? static_cast<Sample>(value) : static_cast<Sample>(RoundToInt(value));
    }
  }
}

// The template's body is visible only here, so each sample type needs its own instantiation.
template void UpsampleRectangle(int, int, int, int, int, int, int, int, uint8_t**, int, int);
template void UpsampleRectangle(int, int, int, int, int, int, int, int, uint16_t**, int, int);
template void UpsampleRectangle(int, int, int, int, int, int, int, int, int**, int, int);
template void UpsampleRectangle(int, int, int, int, float, float, float, float, float**, int, int);

// With 8 bits, -5 and 300 give -5 .. 300 and return 305, while 10 and 200 give 0 .. 255.
int GetAdjustedInputRange(int minVal, int maxVal, int bits, int /*unused*/, int /*unused*/, int* low, int* high) {
  *low = std::min(minVal, 0);
  *high = std::max(maxVal, static_cast<int>((1U << bits) - 1));
  return static_cast<int>(int64_t{*high} - *low);
}
