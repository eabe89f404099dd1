// One-dimensional signals: which of their samples are low-pass, and how they continue past their ends.
#pragma once

#include "geometry/rect.h"

// Samples at even coordinates belong to the low band, those at odd ones to the high band.
inline constexpr int kLowParity = 0;
inline constexpr int kHighParity = 1;
constexpr int ParityOf(int position) { return position & 1; }

// The positions i0 to i1 - 1 of a row or a column. In band order the low band comes first, then the high band.
struct SignalRun {
  int i0;
  int i1;

  constexpr int Length() const { return i1 - i0; }
  // The first position of a band, and how many it has.
  constexpr int First(int parity) const { return i0 + ParityOf(i0 + parity); }
  constexpr int Count(int parity) const { return (i1 - First(parity) + 1) / 2; }

  // The index in band order of a band's first sample, and of any position of the run.
  constexpr int BandStart(int parity) const { return parity == kLowParity ? 0 : Count(kLowParity); }
  constexpr int Place(int position) const { return BandStart(ParityOf(position)) + (position - i0) / 2; }

  // The position inside the run that the periodic symmetric extension repeats at `position` (ISO/IEC 15444-1 F.3.7).
  // It has the same parity. A run of one sample has no extension.
  constexpr int Mirror(int position) const {
    while (position < i0 || position >= i1) position = 2 * (position < i0 ? i0 : i1 - 1) - position;
    return position;
  }
};

constexpr SignalRun ColumnsOf(const JP2KRect& region) { return {region.x0, region.x1}; }
constexpr SignalRun RowsOf(const JP2KRect& region) { return {region.y0, region.y1}; }

// How many entries an extended signal has in front of its run and behind it.
struct SignalExtension {
  int before;
  int after;
};

// `signal` points at the run's first entry.
template <class Entry>
void ExtendSignal(Entry* signal, SignalRun run, SignalExtension extension) {
  const auto fill = [&](int position) { signal[position - run.i0] = signal[run.Mirror(position) - run.i0]; };
  for (int distance = 1; distance <= extension.before; ++distance) fill(run.i0 - distance);
  for (int distance = 0; distance < extension.after; ++distance) fill(run.i1 + distance);
}
