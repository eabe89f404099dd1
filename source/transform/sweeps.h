// The inner loops of both wavelets, in both directions, along rows and down columns.
//
// Each of the four filters takes two steps. The first computes the outputs at positions of one parity from the input
// alone; the second computes the others from the input and the first step's outputs on either side. A filter is a type
// with these members:
//
//   kFirstParity                    where the first step works
//   kReach                          how far the steps read to each side
//   First(x, k)                     the first step
//   Second(x, k, before, after)     the second
//
// A sweep takes one step for many outputs at once, and x[d][k] is the input at distance d from output k. Down columns,
// x points into an array of row pointers. Along a row, its entries point into the row's even and odd samples, which
// are held apart. Either way k runs over adjacent samples, so every sweep vectorises.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "base/kernel.h"
#include "transform/signal_run.h"

template <class Filter, class Sample>
JP2K_INLINE void SweepFirstStepBody(const Sample* const* x, Sample* JP2K_RESTRICT out, int count) {
  for (int k = 0; k < count; ++k) out[k] = Filter::First(x, k);
}

template <class Filter, class Sample>
JP2K_KERNEL void SweepFirstStep(const Sample* const* x, Sample* JP2K_RESTRICT out, int count) {
  RunKernel<SweepFirstStepBody<Filter, Sample>>(x, out, count);
}

template <class Filter, class Sample>
JP2K_INLINE void SweepSecondStepBody(const Sample* const* x, const Sample* before, const Sample* after,
                                     Sample* JP2K_RESTRICT out, int count) {
  for (int k = 0; k < count; ++k) out[k] = Filter::Second(x, k, before[k], after[k]);
}

template <class Filter, class Sample>
JP2K_KERNEL void SweepSecondStep(const Sample* const* x, const Sample* before, const Sample* after,
                                 Sample* JP2K_RESTRICT out, int count) {
  RunKernel<SweepSecondStepBody<Filter, Sample>>(x, before, after, out, count);
}

// ---- Down columns ----

enum class RowOrder { kPositions, kBands };

// The columns of a run of at least two rows, with their extension, and the plane that takes their results.
template <class Sample>
struct ColumnSignal {
  const Sample* const* rows;  // Points at the entry for position run.i0.
  SignalRun run;
  int width;
  Sample* out;
  ptrdiff_t stride;
  RowOrder outOrder;

  const Sample* const* Input(int position) const { return rows + (position - run.i0); }

  // A symmetric filter turns a symmetric signal into one, so the output past an end is a row that exists.
  Sample* Output(int position) const {
    const int inside = run.Mirror(position);
    return out + (outOrder == RowOrder::kBands ? run.Place(inside) : inside - run.i0) * stride;
  }

  // Takes the first step at `position` and the second in the row above it, as far as they lie in the run.
  // `x` stands in for Input(position).
  template <class Filter>
  void FilterPair(int position, const Sample* const* x) const {
    if (position < run.i1) SweepFirstStep<Filter>(x, Output(position), width);
    if (position > run.i0) {
      SweepSecondStep<Filter>(x - 1, Output(position - 2), Output(position), Output(position - 1), width);
    }
  }

  template <class Filter>
  void FilterPair(int position) const {
    FilterPair<Filter>(position, Input(position));
  }
};

// ---- Along rows ----

template <class Sample>
JP2K_INLINE void SplitPairsBody(const Sample* pairs, Sample* JP2K_RESTRICT firsts, Sample* JP2K_RESTRICT seconds,
                                ptrdiff_t count) {
  for (ptrdiff_t k = 0; k < count / 2; ++k) {
    firsts[k] = pairs[2 * k];
    seconds[k] = pairs[2 * k + 1];
  }
  if (count % 2 != 0) firsts[count / 2] = pairs[count - 1];
}

template <class Sample>
JP2K_KERNEL void SplitPairs(const Sample* pairs, Sample* JP2K_RESTRICT firsts, Sample* JP2K_RESTRICT seconds,
                            ptrdiff_t count) {
  RunKernel<SplitPairsBody<Sample>>(pairs, firsts, seconds, count);
}

template <class Sample>
JP2K_INLINE void JoinPairsBody(const Sample* firsts, const Sample* seconds, Sample* JP2K_RESTRICT pairs,
                               ptrdiff_t count) {
  for (ptrdiff_t k = 0; k < count / 2; ++k) {
    pairs[2 * k] = firsts[k];
    pairs[2 * k + 1] = seconds[k];
  }
  if (count % 2 != 0) pairs[count - 1] = firsts[count / 2];
}

template <class Sample>
JP2K_KERNEL void JoinPairs(const Sample* firsts, const Sample* seconds, Sample* JP2K_RESTRICT pairs, ptrdiff_t count) {
  RunKernel<JoinPairsBody<Sample>>(firsts, seconds, pairs, count);
}

// From position order to the two bands.
template <class Sample>
void Deinterleave(const Sample* row, SignalRun run, Sample* low, Sample* high) {
  const bool startsLow = ParityOf(run.i0) == kLowParity;
  SplitPairs(row, startsLow ? low : high, startsLow ? high : low, run.Length());
}

// From band order to position order.
template <class Sample>
void Interleave(const Sample* bands, SignalRun run, Sample* row) {
  JoinPairs(bands + run.Place(run.i0), bands + run.Place(run.i0 + 1), row, run.Length());
}

// A row held as its two bands, each with room for its share of the extension.
template <class Sample>
class SplitRow {
 public:
  static constexpr int StorageSize(SignalRun run) { return run.Length() + 4 * kMargin; }

  SplitRow(Sample* storage, SignalRun run)
      : mRun(run), mBands{storage + kMargin, storage + run.Count(kLowParity) + 3 * kMargin} {}

  Sample* Band(int parity) const { return mBands[parity]; }

  // Fills the bands from a row in band order.
  void Load(const Sample* bands) const {
    for (int parity : {kLowParity, kHighParity}) {
      std::copy_n(bands + mRun.BandStart(parity), mRun.Count(parity), Band(parity));
    }
  }

  // Extends the row, which needs at least two samples, and filters it into `out` in band order.
  template <class Filter>
  void FilterInto(Sample* out) const {
    constexpr int kFirst = Filter::kFirstParity;
    constexpr int kSecond = 1 - kFirst;
    Extend(Filter::kReach);
    Sample* firsts = out + mRun.BandStart(kFirst);
    SweepFirstStep<Filter>(WindowAt(mRun.First(kFirst)).Centre(), firsts, mRun.Count(kFirst));

    const auto secondStep = [&](int position, const Sample* before, const Sample* after, int count) {
      SweepSecondStep<Filter>(WindowAt(position).Centre(), before, after, out + mRun.Place(position), count);
    };
    // At an end of the row, the one neighbour stands on both sides.
    const int gaps = mRun.Count(kFirst) - 1;
    if (ParityOf(mRun.i0) == kSecond) secondStep(mRun.i0, firsts, firsts, 1);
    if (gaps > 0) secondStep(mRun.First(kFirst) + 1, firsts, firsts + 1, gaps);
    if (ParityOf(mRun.i1 - 1) == kSecond) secondStep(mRun.i1 - 1, firsts + gaps, firsts + gaps, 1);
  }

 private:
  static constexpr int kMaxReach = 3;
  static constexpr int kMargin = (kMaxReach + 1) / 2;

  struct Window {
    std::array<const Sample*, 2 * kMaxReach + 1> entries;
    const Sample* const* Centre() const { return &entries[kMaxReach]; }
  };

  Sample* At(int position) const { return Band(ParityOf(position)) + ((position - mRun.i0) >> 1); }

  Window WindowAt(int position) const {
    Window window;
    for (int d = -kMaxReach; d <= kMaxReach; ++d) window.entries[kMaxReach + d] = At(position + d);
    return window;
  }

  void Extend(int reach) const {
    for (int distance = 1; distance <= reach; ++distance) {
      for (int position : {mRun.i0 - distance, mRun.i1 - 1 + distance}) *At(position) = *At(mRun.Mirror(position));
    }
  }

  SignalRun mRun;
  Sample* mBands[2];
};
