// Operations on samples that are exported for hosts, and that the library's own roads do not take.
#pragma once

#include <type_traits>

template <class Sample>
using CornerValue = std::conditional_t<std::is_floating_point_v<Sample>, float, int>;

// Fills a single cell, where IJP2KImageData::Interpolate fills a row of them. Each of `rows` points to the cell's first
// column. `Sample` is uint8_t, uint16_t, int or float.
template <class Sample>
void UpsampleRectangle(int x0, int x1, int y0, int y1, CornerValue<Sample> topLeft, CornerValue<Sample> topRight,
                       CornerValue<Sample> bottomLeft, CornerValue<Sample> bottomRight, Sample** rows, int numRows,
                       int numCols);

// Widens the range of `bits` bits, at most 31, to take in minVal and maxVal. Returns *high - *low.
int GetAdjustedInputRange(int minVal, int maxVal, int bits, int /*unused*/, int /*unused*/, int* low, int* high);
