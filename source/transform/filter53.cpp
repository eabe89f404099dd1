#include "transform/filter53.h"

#include "transform/sweeps.h"

namespace {

template <class Filter>
void FilterColumns(const ColumnSignal<int>& columns) {
  for (int position = columns.run.First(Filter::kFirstParity); position <= columns.run.i1; position += 2) {
    columns.FilterPair<Filter>(position);
  }
}

}  // namespace

void OneD_Filtd_5_3_Ver(const int* const* rows, int* out, int i0, int i1, int x0, int x1, int stride,
                        bool /*relative*/) {
  FilterColumns<Analysis53>({rows + ExtensionBefore53(i0), {i0, i1}, x1 - x0, out, stride, RowOrder::kBands});
}

void OneD_FiltR_5_3_Ver(const int* const* rows, int* out, int i0, int i1, int x0, int x1, int stride,
                        bool /*relative*/) {
  FilterColumns<Synthesis53>({rows + ExtensionBefore53(i0), {i0, i1}, x1 - x0, out, stride, RowOrder::kPositions});
}
