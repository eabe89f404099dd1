#include "decoder/block_grid.h"

#include "base/numeric.h"

namespace {

JP2KBlk GridOf(const JP2KRect& rect, int cellWidth, int cellHeight) {
  JP2KBlk grid{};
  grid.InitBlk(rect, LOG2(cellWidth), LOG2(cellHeight));
  return grid;
}

}  // namespace

void JP2KBlk::InitBlk(const JP2KRect& area, int cellWidthExp, int cellHeightExp) {
  const JP2KRect cells = CellsTouched(area, cellWidthExp, cellHeightExp);
  *this = {area, cellWidthExp, cellHeightExp, cells.x0, cells.y0, Width(cells), Height(cells)};
}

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
  const JP2KRect cells = CellsTouched(overlap, grid.xExp, grid.yExp);
  *range = {cells.x0 - grid.firstColumn, cells.y0 - grid.firstRow, cells.x1 - grid.firstColumn,
            cells.y1 - grid.firstRow};
}
