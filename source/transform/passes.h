// What the drivers of the two wavelets share: the walk over the levels, and the passes over one level's region.
#pragma once

#include <algorithm>
#include <cstddef>

#include "base/scope_guards.h"
#include "transform/band_table.h"
#include "transform/sweeps.h"
#include "transform/wrapping.h"

// One pass over a region, from a plane into another.
template <class Sample>
struct WaveletPass {
  const Sample* from;
  ptrdiff_t fromStride;
  Sample* to;
  ptrdiff_t toStride;
  JP2KRect region;
};

// Calls `analyze(region, level)` from the finest level, which is level 1, to the coarsest.
template <class Action>
void ForEachAnalysisLevel(const JP2KRect& box, int levels, Action analyze) {
  for (int level = 1; level <= levels; ++level) analyze(Reduced(box, level - 1), level);
}

// Calls `synthesize(region, resolution)` for each resolution from `start` on, with the region of the next one, unless
// that is empty.
template <class Action>
void ForEachSynthesisLevel(const JP2KRect& box, int start, int levels, Action synthesize) {
  for (int resolution = std::max(start, 0); resolution < levels; ++resolution) {
    const JP2KRect region = Reduced(box, levels - resolution - 1);
    if (!IsEmpty(region)) synthesize(region, resolution);
  }
}

// Sets the data pointers of the three bands that the analysis of `region` leaves in `plane`.
template <class Sample, class Band>
void PointAtLevelBands(Sample* plane, const JP2KRect& region, int stride, int resolution, Band* bands) {
  for (int orientation : {kBandHL, kBandLH, kBandHH}) {
    bands[BandIndex(resolution, orientation)].data = plane + BandOffset(region, 1, BandIndex(1, orientation), stride);
  }
}

// ---- Signals of one sample, which are not filtered (ISO/IEC 15444-1 F.3.6 and F.4.6) ----

inline int AnalyzeLoneSample(int sample, int position) {
  return ParityOf(position) == kLowParity ? sample : WrappingSum(sample, sample);
}

inline float AnalyzeLoneSample(float sample, int position) {
  return ParityOf(position) == kLowParity ? sample : 2 * sample;
}

template <class Sample>
Sample SynthesizeLoneSample(Sample sample, int position) {
  return ParityOf(position) == kLowParity ? sample : sample / 2;
}

// ---- Columns ----

enum class WaveletDirection { kAnalysis, kSynthesis };

// One of the four OneD_Filt..._Ver.
template <class Sample>
using ColumnFilter = void (*)(const Sample* const* rows, Sample* out, int i0, int i1, int x0, int x1, int stride,
                              bool relative);

// The rule for a lone row, or else the extension and the filter. No sample is moved to extend the columns, nor to
// interleave their bands for the synthesis: only row pointers are.
template <WaveletDirection kDirection, class Sample>
void RunColumnPass(const WaveletPass<Sample>& pass, SignalExtension extension, ColumnFilter<Sample> filter) {
  constexpr bool kIsAnalysis = kDirection == WaveletDirection::kAnalysis;
  const JP2KRect& region = pass.region;
  const SignalRun run = RowsOf(region);
  if (run.Length() == 1) {
    std::transform(pass.from, pass.from + Width(region), pass.to, [&](Sample sample) {
      return kIsAnalysis ? AnalyzeLoneSample(sample, run.i0) : SynthesizeLoneSample(sample, run.i0);
    });
    return;
  }
  const ScratchArray<const Sample*> rows(extension.before + run.Length() + extension.after, kUncleared);
  const Sample** signal = &rows[extension.before];
  for (int k = 0; k < run.Length(); ++k) {
    signal[k] = pass.from + (kIsAnalysis ? k : run.Place(run.i0 + k)) * pass.fromStride;
  }
  ExtendSignal(signal, run, extension);
  filter(rows.data(), pass.to, region.y0, region.y1, region.x0, region.x1, static_cast<int>(pass.toStride), true);
}

// ---- Rows ----

// `load(coefficients, y, row)` fills a SplitRow from row y of the source, which is in band order.
template <class Filter, class Sample, class Load>
void RunRowSynthesis(const WaveletPass<Sample>& pass, Load load) {
  const SignalRun run = ColumnsOf(pass.region);
  const ScratchArray<Sample> storage(run.Length() + SplitRow<Sample>::StorageSize(run), kUncleared);
  Sample* filtered = storage.data();
  const SplitRow<Sample> row(filtered + run.Length(), run);

  for (int y = 0; y < Height(pass.region); ++y) {
    Sample* out = pass.to + y * pass.toStride;
    load(pass.from + y * pass.fromStride, y, row);
    if (run.Length() == 1) {
      *out = SynthesizeLoneSample(*row.Band(ParityOf(run.i0)), run.i0);
    } else {
      row.template FilterInto<Filter>(filtered);
      Interleave(filtered, run, out);
    }
  }
}
