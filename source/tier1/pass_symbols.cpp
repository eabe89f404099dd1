#include "tier1/pass_symbols.h"

#include <algorithm>

#include "base/kernel.h"
#include "markers/markers.h"
#include "tier1/mq_encoder.h"
#include "tier1/mq_table.h"

namespace {

constexpr int kMaxColumns = 1 << kMaxCodeBlockExp;
constexpr int kMaxStripeColumns = (1 << kMaxCodeBlockAreaExp) / kRowsPerStripe;
// A run that its first sample interrupts: three symbols for the run, three more bits, and four signs.
constexpr int kMaxSymbolsPerStripeColumn = 10;

// A word for each column, with room for a border on either side. The margin also keeps the arrays of the workspace
// from falling into the same cache sets.
class ColumnWords {
 public:
  uint32_t& operator[](int column) { return mWords[kMargin + column]; }
  uint32_t* data() { return mWords + kMargin; }

 private:
  static constexpr int kMargin = 32;
  alignas(64) uint32_t mWords[kMargin + kMaxColumns + kMargin];
};

// One stripe of a column word, in the lowest four bits.
class StripeBits {
 public:
  StripeBits(uint32_t rows, int top) : mBits(rows >> (kColumnRows - kRowsPerStripe - top)) {}
  uint32_t Nibble() const { return mBits & 0xF; }
  uint32_t Row(int row) const { return mBits >> (kRowsPerStripe - 1 - row) & 1; }

 private:
  uint32_t mBits;
};

// Sliced nibbles put together again: each row of a stripe has a word, and in it each stripe has its four bits.
struct NibbleColumns {
  ColumnWords byRow[kRowsPerStripe];

  JP2K_INLINE void Store(int column, const SlicedNibble& sliced) {
    for (int row = 0; row < kRowsPerStripe; ++row) {
      uint32_t nibbles = 0;
      for (int i = 0; i < 4; ++i) nibbles |= (sliced.bit[i] >> (kRowsPerStripe - 1 - row) & kStripeBottoms) << i;
      byRow[row][column] = nibbles;
    }
  }
  JP2K_INLINE uint32_t At(int column, int top, int row) { return StripeBits(byRow[row][column], top).Nibble(); }
};

// Up to four symbols in one word, the first one lowest.
struct SymbolGroup {
  uint32_t symbols = 0;
  uint32_t count = 0;

  JP2K_INLINE void PrependIf(uint32_t wanted, uint32_t symbol) {
    symbols = wanted != 0 ? symbols << 8 | symbol : symbols;
    count += wanted;
  }
};

// A group for each column of a stripe.
struct GroupColumns {
  ColumnWords symbols;
  ColumnWords counts;

  JP2K_INLINE void Store(int column, const SymbolGroup& group) {
    symbols[column] = group.symbols;
    counts[column] = group.count;
  }
  // Always writes four bytes, of which the next group overwrites the spare ones.
  JP2K_INLINE uint8_t* Append(int column, uint8_t* out) {
    const uint32_t word = symbols[column];
    const uint32_t count = counts[column];
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(word >> 8 * i);
    return out + count;
  }
};

// The loops over these arrays vectorise because nothing can alias them, which is why two planes are copied here.
struct Workspace {
  ColumnWords before;  // The samples that were significant before this pass.
  ColumnWords signs;   // Only those of significant samples count, so its borders need no clearing.
  ColumnWords fresh;   // The samples that become significant in this pass.
  ColumnWords freshGuess;
  ColumnWords coded;  // The samples whose bit is coded on its own.
  ColumnWords runs;   // The stripes that begin in run-length mode.
  NibbleColumns contexts;
  NibbleColumns signSymbols;
  GroupColumns runGroups;
  GroupColumns upperGroups;
  GroupColumns lowerGroups;
  uint8_t symbols[kMaxStripeColumns * kMaxSymbolsPerStripeColumn + sizeof(uint32_t)];
};

Workspace work;

JP2K_INLINE PassSymbols SymbolsUpTo(const uint8_t* end, const uint32_t* settled) {
  return {work.symbols, static_cast<int>(end - work.symbols), settled};
}

// Readies the workspace for one of the two passes that make samples significant. `coded` starts as all that are open.
JP2K_INLINE void LoadPlane(const BitPlaneColumns& plane) {
  const uint32_t allRows = FirstRows(plane.height);
  for (int x = 0; x < plane.width; ++x) {
    work.before[x] = plane.significant[x];
    work.signs[x] = plane.signs[x];
    work.coded[x] = allRows & ~plane.significant[x] & ~plane.visited[x];
  }
  for (const int border : {-1, plane.width}) work.before[border] = work.fresh[border] = work.freshGuess[border] = 0;
}

// One round of the spread of significance. Returns whether it found more than `from` holds.
JP2K_INLINE bool Spread(const BitPlaneColumns& plane, ColumnWords& from, ColumnWords& to) {
  uint32_t found = 0;
  for (int x = 0; x < plane.width; ++x) {
    to[x] = NeighboursInScan(&work.before[x], &from[x]).Any() & work.coded[x] & plane.bits[x];
    found |= to[x] ^ from[x];
  }
  return found != 0;
}

// A sample that becomes significant draws the neighbours after it into the same pass, so this repeats until no more
// join. Each round adds a sample, and a few rounds are the rule.
JP2K_INLINE void FindPropagatedSamples(const BitPlaneColumns& plane) {
  std::fill_n(work.fresh.data(), plane.width, 0);
  while (Spread(plane, work.fresh, work.freshGuess) && Spread(plane, work.freshGuess, work.fresh)) continue;
}

// Given the samples that become significant, finds those that are coded and their contexts. Returns the rows that the
// pass has to do with.
template <bool kIsCleanup, ContextRule kRule>
JP2K_INLINE uint32_t FormContextsByRule(int width) {
  uint32_t activeRows = 0;
  for (int x = 0; x < width; ++x) {
    const NeighbourRows neighbours = NeighboursInScan(&work.before[x], &work.fresh[x]);
    work.contexts.Store(x, SignificanceContexts<kRule>(neighbours));
    work.signSymbols.Store(x, SignSymbols(neighbours, &work.signs[x]));
    const uint32_t due = kIsCleanup ? work.coded[x] : work.coded[x] & neighbours.Any();
    activeRows |= due;
    if constexpr (kIsCleanup) {
      // Run-length mode is chosen before any of the four samples has changed. It stands for the bits up to the first 1.
      const uint32_t disturbed = neighbours.Beside() | neighbours.south | (neighbours.north & kStripeTops);
      const uint32_t runs = FullStripes(due & ~disturbed);
      const uint32_t afterFirstOne = FromAbove(DownTheStripe(work.fresh[x])) & ~kStripeTops;
      work.runs[x] = runs;
      work.coded[x] = due & (~runs | afterFirstOne);
    } else {
      work.coded[x] = due;
    }
  }
  return activeRows;
}

template <bool kIsCleanup>
JP2K_INLINE uint32_t FormContexts(int width, ContextRule rule) {
  if (rule == ContextRule::kHorizontal) return FormContextsByRule<kIsCleanup, ContextRule::kHorizontal>(width);
  if (rule == ContextRule::kVertical) return FormContextsByRule<kIsCleanup, ContextRule::kVertical>(width);
  return FormContextsByRule<kIsCleanup, ContextRule::kDiagonal>(width);
}

// Whether a run is interrupted, and if so in which row (D.3.4).
JP2K_INLINE SymbolGroup RunSymbols(int x, int top) {
  const StripeBits endedBy(DownTheStripe(work.fresh[x] & work.runs[x]), top);
  const uint32_t isInterrupted = endedBy.Row(3);
  const uint32_t row = 3 - endedBy.Row(0) - endedBy.Row(1) - endedBy.Row(2);
  SymbolGroup group;
  group.PrependIf(isInterrupted, MqSymbol(kUniformSymbolContext, row & 1));
  group.PrependIf(isInterrupted, MqSymbol(kUniformSymbolContext, row >> 1));
  group.PrependIf(StripeBits(work.runs[x], top).Row(0), MqSymbol(kRunLengthContext, isInterrupted));
  return group;
}

// The bits and the signs of two rows.
JP2K_INLINE SymbolGroup RowPairSymbols(int x, int top, int firstRow) {
  const StripeBits fresh(work.fresh[x], top);
  const StripeBits coded(work.coded[x], top);
  SymbolGroup group;
  for (int row = firstRow + 1; row >= firstRow; --row) {
    group.PrependIf(fresh.Row(row), MqSymbol(kFirstSignContext, 0) + work.signSymbols.At(x, top, row));
    group.PrependIf(coded.Row(row), MqSymbol(work.contexts.At(x, top, row), fresh.Row(row)));
  }
  return group;
}

template <bool kIsCleanup>
JP2K_INLINE uint8_t* ScanStripe(int width, int top, uint8_t* out) {
  for (int x = 0; x < width; ++x) {
    if constexpr (kIsCleanup) work.runGroups.Store(x, RunSymbols(x, top));
    work.upperGroups.Store(x, RowPairSymbols(x, top, 0));
    work.lowerGroups.Store(x, RowPairSymbols(x, top, 2));
  }
  for (int x = 0; x < width; ++x) {
    if constexpr (kIsCleanup) out = work.runGroups.Append(x, out);
    out = work.upperGroups.Append(x, out);
    out = work.lowerGroups.Append(x, out);
  }
  return out;
}

template <bool kIsCleanup>
JP2K_INLINE PassSymbols ModelFreshSamples(const BitPlaneColumns& plane) {
  const uint32_t activeRows = FormContexts<kIsCleanup>(plane.width, plane.rule);
  uint8_t* out = work.symbols;
  for (int top = 0; top < plane.height; top += kRowsPerStripe) {
    if (StripeBits(activeRows, top).Nibble() != 0) out = ScanStripe<kIsCleanup>(plane.width, top, out);
  }
  for (int x = 0; x < plane.width; ++x) plane.significant[x] |= work.fresh[x];
  return SymbolsUpTo(out, work.fresh.data());
}

JP2K_INLINE uint8_t* ScanRefinementStripe(int width, int top, uint8_t* out) {
  for (int x = 0; x < width; ++x) {
    SymbolGroup group;
    const StripeBits coded(work.coded[x], top);
    for (int row = kRowsPerStripe - 1; row >= 0; --row) {
      group.PrependIf(coded.Row(row), MqSymbol(kLoneRefinementContext, 0) + work.contexts.At(x, top, row));
    }
    work.upperGroups.Store(x, group);
  }
  for (int x = 0; x < width; ++x) out = work.upperGroups.Append(x, out);
  return out;
}

JP2K_INLINE PassSymbols ModelSignificancePassBody(const BitPlaneColumns plane) {
  LoadPlane(plane);
  FindPropagatedSamples(plane);
  const PassSymbols pass = ModelFreshSamples<false>(plane);
  for (int x = 0; x < plane.width; ++x) plane.visited[x] |= work.coded[x];
  return pass;
}

JP2K_INLINE PassSymbols ModelRefinementPassBody(const BitPlaneColumns plane, const uint32_t* significantBefore,
                                                uint32_t* refined) {
  uint32_t activeRows = 0;
  for (int x = 0; x < plane.width; ++x) {
    // Table D.4.
    SlicedNibble symbols;
    symbols.Set(RowsWithNeighbour(plane.significant + x), 2 * (kFirstRefinementContext - kLoneRefinementContext));
    symbols.Set(refined[x], 2 * (kLaterRefinementContext - kLoneRefinementContext));
    symbols.bit[0] = plane.bits[x];
    work.contexts.Store(x, symbols);
    work.coded[x] = significantBefore[x];
    activeRows |= significantBefore[x];
  }
  for (int x = 0; x < plane.width; ++x) refined[x] |= work.coded[x];
  for (int x = 0; x < plane.width; ++x) plane.visited[x] |= work.coded[x];

  uint8_t* out = work.symbols;
  for (int top = 0; top < plane.height; top += kRowsPerStripe) {
    if (StripeBits(activeRows, top).Nibble() != 0) out = ScanRefinementStripe(plane.width, top, out);
  }
  return SymbolsUpTo(out, work.coded.data());
}

JP2K_INLINE PassSymbols ModelCleanupPassBody(const BitPlaneColumns plane) {
  LoadPlane(plane);
  for (int x = 0; x < plane.width; ++x) work.fresh[x] = work.coded[x] & plane.bits[x];
  return ModelFreshSamples<true>(plane);
}

}  // namespace

JP2K_KERNEL PassSymbols ModelSignificancePass(const BitPlaneColumns plane) {
  return RunKernel<ModelSignificancePassBody>(plane);
}

JP2K_KERNEL PassSymbols ModelRefinementPass(const BitPlaneColumns plane, const uint32_t* significantBefore,
                                            uint32_t* refined) {
  return RunKernel<ModelRefinementPassBody>(plane, significantBefore, refined);
}

JP2K_KERNEL PassSymbols ModelCleanupPass(const BitPlaneColumns plane) { return RunKernel<ModelCleanupPassBody>(plane); }
