#include "transform/roi_mask.h"

#include <algorithm>

#include "base/scope_guards.h"
#include "transform/signal_run.h"

namespace {

// How far from a sample, in positions, the coefficients of each band lie that its synthesis reads.
struct SynthesisReach {
  int low;
  int high;
};
constexpr SynthesisReach kReach53{1, 2};
constexpr SynthesisReach kReach97{3, 4};

// Indices in band order, from `begin` up to `end`.
struct Span {
  int begin;
  int end;
};

// The coefficients of one band that `samples`, a part of `run`, need. They may lie up to two places outside the band.
Span NeededCoefficients(SignalRun run, SignalRun samples, int parity, SynthesisReach reach) {
  const int distance = parity == kLowParity ? reach.low : reach.high;
  const SignalRun needed{samples.i0 - distance, samples.i1 + distance};
  const int begin = run.BandStart(parity) + (needed.First(parity) - run.First(parity)) / 2;
  return {begin, begin + needed.Count(parity)};
}

void MarkBlock(signed char* wavMask, int stride, Span rows, Span columns) {
  signed char* origin = wavMask + RoiMaskOrigin(stride);
  for (ptrdiff_t row = rows.begin; row < rows.end; ++row) {
    std::fill_n(origin + row * RoiMaskStride(stride) + columns.begin, columns.end - columns.begin, kRoiMark);
  }
}

// Marks, in all four bands, what a rectangle of samples needs.
void MarkNeeded(signed char* wavMask, int stride, const JP2KRect& region, const JP2KRect& samples,
                SynthesisReach reach) {
  for (int rowParity : {kLowParity, kHighParity}) {
    const Span rows = NeededCoefficients(RowsOf(region), RowsOf(samples), rowParity, reach);
    for (int columnParity : {kLowParity, kHighParity}) {
      MarkBlock(wavMask, stride, rows, NeededCoefficients(ColumnsOf(region), ColumnsOf(samples), columnParity, reach));
    }
  }
}

// Works a stretch of marked samples at a time.
void MarkLevel(const signed char* mask, signed char* wavMask, const JP2KRect& region, int stride,
               SynthesisReach reach) {
  const auto isMarked = [](signed char value) { return value != 0; };
  for (int y = region.y0; y < region.y1; ++y) {
    const signed char* row = mask + ptrdiff_t{y - region.y0} * stride;
    const signed char* rowEnd = row + Width(region);
    const auto columnOf = [&](const signed char* sample) { return region.x0 + static_cast<int>(sample - row); };
    for (const signed char* begin = std::find_if(row, rowEnd, isMarked); begin != rowEnd;) {
      const signed char* end = std::find_if_not(begin, rowEnd, isMarked);
      MarkNeeded(wavMask, stride, region, {columnOf(begin), y, columnOf(end), y + 1}, reach);
      begin = std::find_if(end, rowEnd, isMarked);
    }
  }
}

// The marks of a level's low band become the spatial mask of the next level, whose bands take their place.
void TakeLowBand(signed char* wavMask, const JP2KRect& low, int stride, signed char* mask) {
  for (ptrdiff_t row = 0; row < Height(low); ++row) {
    signed char* marks = wavMask + RoiMaskOrigin(stride) + row * RoiMaskStride(stride);
    std::copy_n(marks, Width(low), mask + row * stride);
    std::fill_n(marks, Width(low), 0);
  }
}

}  // namespace

void GenerateROIMask_53(const signed char* mask, signed char* wavMask, int x0, int x1, int y0, int y1, int stride,
                        bool /*relative*/) {
  MarkLevel(mask, wavMask, {x0, y0, x1, y1}, stride, kReach53);
}

void GenerateROIMask(const signed char* mask, signed char* wavMask, int x0, int x1, int y0, int y1, int stride,
                     bool /*relative*/) {
  MarkLevel(mask, wavMask, {x0, y0, x1, y1}, stride, kReach97);
}

void PropagateRoiMask(const RoiMasks& masks, const JP2KRect& box, int stride, int levels, RoiLevelMarker markLevel) {
  const ScratchArray<signed char> lowBand(levels > 1 ? CheckedSize(stride, Height(Reduced(box, 1))) : 0);
  for (int level = 1; level <= levels; ++level) {
    const JP2KRect region = Reduced(box, level - 1);
    if (level > 1) TakeLowBand(masks.wavelet, region, stride, lowBand.data());
    const signed char* mask = level > 1 ? lowBand.data() : masks.spatial;
    markLevel(mask, masks.wavelet, region.x0, region.x1, region.y0, region.y1, stride, true);
  }
  const JP2KRect lowest = Reduced(box, levels);
  MarkBlock(masks.wavelet, stride, {0, Height(lowest)}, {0, Width(lowest)});
}
