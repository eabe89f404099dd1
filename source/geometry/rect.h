// Rectangles, whose right and bottom edges are exclusive.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/safe_math.h"
#include "jp2k/geometry.h"

constexpr int Width(const JP2KRect& rect) { return rect.x1 - rect.x0; }
constexpr int Height(const JP2KRect& rect) { return rect.y1 - rect.y0; }
constexpr bool IsEmpty(const JP2KRect& rect) { return rect.x1 <= rect.x0 || rect.y1 <= rect.y0; }
constexpr int64_t Area(const JP2KRect& rect) { return IsEmpty(rect) ? 0 : int64_t{Width(rect)} * Height(rect); }

constexpr bool operator==(const JP2KRect& a, const JP2KRect& b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}
constexpr bool operator!=(const JP2KRect& a, const JP2KRect& b) { return !(a == b); }

constexpr bool PointIsInsideRect(const JP2KRect* rect, int x, int y) {
  return x >= rect->x0 && x < rect->x1 && y >= rect->y0 && y < rect->y1;
}

// Never inverted: rectangles that do not meet give one without width or height.
constexpr JP2KRect Intersection(const JP2KRect& a, const JP2KRect& b) {
  const int x0 = std::max(a.x0, b.x0);
  const int y0 = std::max(a.y0, b.y0);
  return {x0, y0, std::max(x0, std::min(a.x1, b.x1)), std::max(y0, std::min(a.y1, b.y1))};
}

// The rectangle `levels` resolution levels further down, for 0 to 62 levels (ISO/IEC 15444-1 equation B-14).
constexpr JP2KRect Reduced(const JP2KRect& rect, int levels) {
  return {CeilShift(rect.x0, levels), CeilShift(rect.y0, levels), CeilShift(rect.x1, levels),
          CeilShift(rect.y1, levels)};
}

// The columns and rows that the rectangle touches on a grid of 2^xExp by 2^yExp cells anchored at the origin. A
// direction in which the rectangle is empty touches none.
constexpr JP2KRect CellsTouched(const JP2KRect& rect, int xExp, int yExp) {
  const int x0 = FloorShift(rect.x0, xExp);
  const int y0 = FloorShift(rect.y0, yExp);
  return {x0, y0, rect.x1 > rect.x0 ? CeilShift(rect.x1, xExp) : x0, rect.y1 > rect.y0 ? CeilShift(rect.y1, yExp) : y0};
}

// The part of `bounds` that lies in one cell of that grid.
constexpr JP2KRect CellRect(const JP2KRect& bounds, int column, int row, int xExp, int yExp) {
  return Intersection(bounds, {column << xExp, row << yExp, (column + 1) << xExp, (row + 1) << yExp});
}

constexpr bool SwapsAxes(JP2KImageOrientation orientation) {
  return orientation == kJP2KTurn90 || orientation == kJP2KTurn270;
}
