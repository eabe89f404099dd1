// A rectangle cut by a power-of-two grid that is anchored at the origin: into precincts, or into code-blocks.
#pragma once

#include "geometry/rect.h"

// The cells are computed, not stored. They are counted from the one that holds the rectangle's first sample.
struct JP2KBlk {
  // The rectangle has cells from GenerateSubBlks until Die.
  void InitBlk(const JP2KRect& area, int cellWidthExp, int cellHeightExp);
  void GenerateSubBlks();
  void Die() { numX = numY = 0; }

  // Cell (x, y), clipped to the rectangle.
  JP2KRect GetBlk(int x, int y) const { return CellRect(rect, firstColumn + x, firstRow + y, xExp, yExp); }
  int NumCells() const { return numX * numY; }
  // As CountNumSubBlks.
  int FindNumSubBlks() const;

  JP2KRect rect;
  int xExp;
  int yExp;
  int firstColumn;
  int firstRow;
  int numX;
  int numY;
};

// The cells of a rectangle, for sizes that are powers of two. One that is empty in one direction counts those of the
// other.
int CountNumSubBlks(int x0, int x1, int y0, int y1, int cellWidth, int cellHeight);

// The range of cells of `band` that `region` touches, counted as by JP2KBlk; all zeros if the two do not meet.
void FindBlksForRectDecode(const JP2KRect* region, int cellWidth, int cellHeight, int /*unused*/, int /*unused*/,
                           const JP2KRect* band, JP2KRect* range);
