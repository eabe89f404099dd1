/*
 * Computes cell counts and cell ranges from rectangles. Both free functions go through a temporary
 * grid, so their cells are numbered alike, from the first one that the rectangle touches.
 */
#include "decoder/block_grid.h"

#include "base/numeric.h"

namespace {

JP2KBlk GridOf(const JP2KRect& rect, int cellWidth, int cellHeight) {
  JP2KBlk grid{};
  grid.InitBlk(rect, LOG2(cellWidth), LOG2(cellHeight));
  grid.GenerateSubBlks();
  return grid;
}

}  // namespace

void JP2KBlk::InitBlk(const JP2KRect& area, int cellWidthExp, int cellHeightExp) {
  *this = {};
  rect = area;
  xExp = cellWidthExp;
  yExp = cellHeightExp;
}

void JP2KBlk::GenerateSubBlks() {
  const JP2KRect cells = CellsTouched(rect, xExp, yExp);
  firstColumn = cells.x0;
  firstRow = cells.y0;
  numX = Width(cells);
  numY = Height(cells);
}

// The product is 0 when either count is, so the sum picks out the other one: 0 columns and 3 rows
// give 3.
int JP2KBlk::FindNumSubBlks() const { return NumCells() != 0 ? NumCells() : numX + numY; }

int CountNumSubBlks(int x0, int x1, int y0, int y1, int cellWidth, int cellHeight) {
  return GridOf({x0, y0, x1, y1}, cellWidth, cellHeight).FindNumSubBlks();
}

void FindBlksForRectDecode(const JP2KRect* region, int cellWidth, int cellHeight, int /*unused*/, int /*unused*/,
                           const JP2KRect* band, JP2KRect* range) {
  *range = {};
  const JP2KRect overlap = Intersection(*region, *band);
  if (IsEmpty(overlap)) return;
  const JP2KBlk grid = GridOf(*band, cellWidth, cellHeight);
  // These still count from the origin: if the band begins in column 5 and the overlap covers 6 up
  // to 8, the range becomes 1 up to 3.
  const JP2KRect cells = CellsTouched(overlap, grid.xExp, grid.yExp);
  *range = {cells.x0 - grid.firstColumn, cells.y0 - grid.firstRow, cells.x1 - grid.firstColumn,
            cells.y1 - grid.firstRow};
}
