/*
 * Drives the reversible 5/3 transform over a plane, level by level, with a scratch plane in
 * between. Analysis filters a region's columns from data into scratch and its rows back into data,
 * which leaves the low-low band in the top-left corner as the next level's region. Synthesis
 * visits the regions in the opposite order and takes rows before columns. The short entry points
 * unpack a WaveletPlane and call the spelled-out functions, where several arguments have no effect
 * on the 5/3 filters.
 */
#include "transform/wavelet53.h"

#include "base/scope_guards.h"
#include "transform/filter53.h"
#include "transform/passes.h"
#include "transform/step_sizes.h"

void ForwardTransform53(const WaveletPlane<int>& plane, const RoiMasks& roi) {
  const auto& [data, scratch, box, stride, levels] = plane;
  // The coefficients do not depend on the depth, and these tables follow from the arguments alone.
  int exponents[kMaxBands];
  int mantissas[kMaxBands];
  // These arrays bound the number of levels: each level has three bands and the lowest band is one
  // more, so 5 levels need 16 entries.
  tag_IntSubBand bands[kMaxBands];
  if (roi.spatial == nullptr) {
    ForwardWaveletTransform(data, scratch, levels, box.x0, box.x1, box.y0, box.y1, stride, Height(box), 0, 0, exponents,
                            mantissas, bands, true);
  } else {
    ForwardWaveletTransform_ROI(data, scratch, levels, box.x0, box.x1, box.y0, box.y1, stride, Height(box), 0, 0,
                                exponents, mantissas, bands, roi.spatial, roi.wavelet, true);
  }
}

void InverseTransform53(const WaveletPlane<int>& plane) {
  const auto& [data, scratch, box, stride, levels] = plane;
  InverseWaveletTransform(data, scratch, levels, box.x0, box.x1, box.y0, box.y1, stride, Height(box), 0, 0, nullptr, 0,
                          true);
}

void InverseTransform53(const WaveletPlane<int>& plane, int levelsDone) {
  const auto& [data, scratch, box, stride, levels] = plane;
  InverseWaveletTransform(data, scratch, levelsDone, levels, box.x0, box.x1, box.y0, box.y1, stride, Height(box), 0, 0,
                          nullptr, 0, true);
}

// ---- Analysis ----

void ForwardWaveletTransform(int* data, int* scratch, int levels, int x0, int x1, int y0, int y1, int stride, int rows,
                             int depth, float /*quantize*/, int* exponents, int* mantissas, tag_IntSubBand* bands,
                             bool relative) {
  const JP2KRect box{x0, y0, x1, y1};
  SetUnitSteps(exponents, mantissas, depth, levels);
  SetBandRects(box, levels, bands);
  ForEachAnalysisLevel(box, levels, [&](const JP2KRect& region, int level) {
    TwoD_SD(data, scratch, region.x0, region.x1, region.y0, region.y1, stride, rows, levels, level, bands, relative);
  });
  // Hor_SD sets the pointers of the detail bands only. The lowest band starts at the plane's
  // origin, also when there are no levels and it is the whole plane.
  bands[0].data = data;
}

void ForwardWaveletTransform_ROI(int* data, int* scratch, int levels, int x0, int x1, int y0, int y1, int stride,
                                 int rows, int depth, float quantize, int* exponents, int* mantissas,
                                 tag_IntSubBand* bands, const signed char* mask, signed char* wavMask, bool relative) {
  ForwardWaveletTransform(data, scratch, levels, x0, x1, y0, y1, stride, rows, depth, quantize, exponents, mantissas,
                          bands, relative);
  // The mask is taken through the levels on its own; the coefficients are already final and do not
  // depend on it.
  PropagateRoiMask({mask, wavMask}, {x0, y0, x1, y1}, stride, levels, GenerateROIMask_53);
}

// `levels` comes before `level` here, while the 9/7 overloads take them the other way round. Both
// are int, so the compiler does not notice a swap.
void TwoD_SD(int* data, int* scratch, int x0, int x1, int y0, int y1, int stride, int rows, int levels, int level,
             tag_IntSubBand* bands, bool relative) {
  if (IsEmpty({x0, y0, x1, y1})) return;
  Ver_SD(data, scratch, x0, x1, y0, y1, ExtensionBefore53(y0), kExtensionAfter53, stride, rows, relative);
  Hor_SD(scratch, data, x0, x1, y0, y1, ExtensionBefore53(x0), kExtensionAfter53, stride, rows, levels, level, bands,
         relative);
}

void Ver_SD(const int* from, int* to, int x0, int x1, int y0, int y1, int before, int after, int stride, int /*rows*/,
            bool /*relative*/) {
  const WaveletPass<int> pass{from, stride, to, stride, {x0, y0, x1, y1}};
  RunColumnPass<WaveletDirection::kAnalysis>(pass, {before, after}, OneD_Filtd_5_3_Ver);
}

void Hor_SD(const int* from, int* to, int x0, int x1, int y0, int y1, int /*before*/, int /*after*/, int stride,
            int /*rows*/, int levels, int level, tag_IntSubBand* bands, bool /*relative*/) {
  const SignalRun run{x0, x1};
  // One buffer serves all rows. It can stay uncleared because Deinterleave and the extension in
  // FilterInto write the samples that the filter reads. Five samples take 5 + 8 entries, with two
  // spare on each side of both bands.
  const ScratchArray<int> storage(SplitRow<int>::StorageSize(run), kUncleared);
  const SplitRow<int> row(storage.data(), run);
  for (ptrdiff_t y = 0; y < y1 - y0; ++y) {
    // A lone sample has no neighbour to mirror, and FilterInto needs at least two. The parity of
    // x0 selects the rule.
    if (run.Length() == 1) {
      to[y * stride] = AnalyzeLoneSample(from[y * stride], x0);
    } else {
      // The parity of x0 decides which band gets the row's first sample. FilterInto then writes
      // the low band first, so the low-low samples gather at the left.
      Deinterleave(from + y * stride, run, row.Band(kLowParity), row.Band(kHighParity));
      row.FilterInto<Analysis53>(to + y * stride);
    }
  }
  // Levels count from the full region down, resolutions from the smallest up: with 5 levels, level
  // 1 yields the bands of resolution 5 and level 5 those of resolution 1.
  PointAtLevelBands(to, {x0, y0, x1, y1}, stride, levels - level + 1, bands);
}

// ---- Synthesis ----

void InverseWaveletTransform(int* data, int* scratch, int levels, int x0, int x1, int y0, int y1, int stride, int rows,
                             int depth, int guardBits, const signed char* mask, float bias, bool relative) {
  InverseWaveletTransform(data, scratch, 0, levels, x0, x1, y0, y1, stride, rows, depth, guardBits, mask, bias,
                          relative);
}

void InverseWaveletTransform(int* data, int* scratch, int levelsDone, int levels, int x0, int x1, int y0, int y1,
                             int stride, int rows, int depth, int guardBits, const signed char* /*mask*/, float bias,
                             bool relative) {
  ForEachSynthesisLevel({x0, y0, x1, y1}, levelsDone, levels, [&](const JP2KRect& region, int /*resolution*/) {
    TwoD_SR(data, scratch, region.x0, region.x1, region.y0, region.y1, stride, rows, depth, guardBits, bias, relative);
  });
}

// Undoes TwoD_SD in reverse. The 5/3 steps round, so row and column passes cannot trade places
// without losing exact reconstruction. `depth`, `guardBits` and `bias` go no further than Hor_SR,
// which ignores them.
void TwoD_SR(int* data, int* scratch, int x0, int x1, int y0, int y1, int stride, int rows, int depth, int guardBits,
             float bias, bool relative) {
  Hor_SR(data, scratch, x0, x1, y0, y1, ExtensionBefore53(x0), kExtensionAfter53, stride, rows, depth, guardBits, bias,
         relative);
  Ver_SR(scratch, data, x0, x1, y0, y1, ExtensionBefore53(y0), kExtensionAfter53, stride, rows, relative);
}

void Hor_SR(const int* from, int* to, int x0, int x1, int y0, int y1, int /*before*/, int /*after*/, int stride,
            int /*rows*/, int /*depth*/, int /*guardBits*/, float /*bias*/, bool /*relative*/) {
  const WaveletPass<int> pass{from, stride, to, stride, {x0, y0, x1, y1}};
  // Reversible coefficients have no step size, so loading a row is a plain copy of its two bands.
  RunRowSynthesis<Synthesis53>(
      pass, [](const int* coefficients, int /*y*/, const SplitRow<int>& row) { row.Load(coefficients); });
}

void Ver_SR(const int* from, int* to, int x0, int x1, int y0, int y1, int before, int after, int stride, int /*rows*/,
            bool /*relative*/) {
  const WaveletPass<int> pass{from, stride, to, stride, {x0, y0, x1, y1}};
  // The result goes back to `data`, where the next level's Hor_SR reads it as its low-low band.
  RunColumnPass<WaveletDirection::kSynthesis>(pass, {before, after}, OneD_FiltR_5_3_Ver);
}
