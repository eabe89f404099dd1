/*
 * Runs the 5/3 lifting steps down the columns of a region, taking rows through an array of
 * pointers. Both public functions share FilterColumns and differ in the filter and in the order of
 * the output rows.
 */
#include "transform/filter53.h"

#include "transform/sweeps.h"

namespace {

template <class Filter>
void FilterColumns(const int* const* rows, int* out, const JP2KRect& region, int stride, bool relative,
                   RowOrder outOrder) {
  const int firstColumn = relative ? 0 : region.x0;
  // Steps over the mirrored entries, so that the signal begins at row y0 itself.
  const ColumnSignal<int> columns{rows + ExtensionBefore53(region.y0),
                                  RowsOf(region),
                                  Width(region),
                                  relative ? out : OriginWithin(out, region, stride),
                                  stride,
                                  outOrder};
  // The end is inclusive because a last row of the second parity needs the first step on both
  // sides: in analysis with y1 = 5, row 4 needs position 5.
  for (int position = columns.run.First(Filter::kFirstParity); position <= region.y1; position += 2) {
    const int* const* x = columns.Input(position);
    const int* window[] = {x[-1] + firstColumn, x[0] + firstColumn, x[1] + firstColumn};
    columns.FilterPair<Filter>(position, &window[1]);
  }
}

}  // namespace

void OneD_Filtd_5_3_Ver(const int* const* rows, int* out, int i0, int i1, int x0, int x1, int stride, bool relative) {
  FilterColumns<Analysis53>(rows, out, {x0, i0, x1, i1}, stride, relative, RowOrder::kBands);
}

void OneD_FiltR_5_3_Ver(const int* const* rows, int* out, int i0, int i1, int x0, int x1, int stride, bool relative) {
  FilterColumns<Synthesis53>(rows, out, {x0, i0, x1, i1}, stride, relative, RowOrder::kPositions);
}
