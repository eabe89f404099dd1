// The context rules of ISO/IEC 15444-1 D.3, applied to all 32 rows of a code-block's column at once.
//
// Every word here has one bit for each row, the top row highest. A number for each row, such as its context, is
// "sliced": word i holds bit i of all 32 numbers.
#pragma once

#include <cstdint>

#include "base/compiler.h"

inline constexpr int kColumnRows = 32;
inline constexpr int kRowsPerStripe = 4;
inline constexpr uint32_t kTopRow = 0x80000000;
inline constexpr uint32_t kStripeTops = 0x88888888;
inline constexpr uint32_t kStripeBottoms = 0x11111111;

// The first `height` rows, for a height from 0 to 32.
constexpr uint32_t FirstRows(int height) { return static_cast<uint32_t>(~(uint64_t{UINT32_MAX} >> height)); }

// Gives each row the bit of the row above it, or of the row below it.
constexpr uint32_t FromAbove(uint32_t rows) { return rows >> 1; }
constexpr uint32_t FromBelow(uint32_t rows) { return rows << 1; }

// The given rows, and all that lie below them in their stripes.
constexpr uint32_t DownTheStripe(uint32_t rows) {
  constexpr uint32_t kLowerHalves = 0x33333333;
  rows |= FromAbove(rows) & ~kStripeTops;
  return rows | (FromAbove(FromAbove(rows)) & kLowerHalves);
}

// The stripes all of whose rows are set.
constexpr uint32_t FullStripes(uint32_t rows) {
  const uint32_t pairs = rows & FromBelow(rows);
  return DownTheStripe(pairs & FromBelow(FromBelow(pairs)) & kStripeTops);
}

// For each row, which of its eight neighbours are significant.
struct NeighbourRows {
  uint32_t northWest, north, northEast;
  uint32_t west, east;
  uint32_t southWest, south, southEast;

  constexpr uint32_t Beside() const { return northWest | west | southWest | northEast | east | southEast; }
  constexpr uint32_t Any() const { return Beside() | north | south; }
};

// The neighbours as each sample finds them when a pass reaches it: those significant before the pass, and of those
// that become so in the pass the ones that the scan has been to. Both pointers address the column within its plane.
JP2K_INLINE NeighbourRows NeighboursInScan(const uint32_t* before, const uint32_t* fresh) {
  NeighbourRows n;
  n.west = before[-1] | fresh[-1];
  n.northWest = FromAbove(n.west);
  n.southWest = FromBelow(before[-1]) | (FromBelow(fresh[-1]) & ~kStripeBottoms);
  n.north = FromAbove(before[0] | fresh[0]);
  n.south = FromBelow(before[0]);
  n.east = before[1];
  n.northEast = FromAbove(before[1]) | (FromAbove(fresh[1]) & kStripeTops);
  n.southEast = FromBelow(before[1]);
  return n;
}

// The rows with a significant neighbour, in a pass that makes no sample significant.
JP2K_INLINE uint32_t RowsWithNeighbour(const uint32_t* significant) {
  const uint32_t beside = significant[-1] | significant[1];
  const uint32_t all = beside | significant[0];
  return beside | FromAbove(all) | FromBelow(all);
}

// A sliced number from 0 to 15 for each row.
struct SlicedNibble {
  uint32_t bit[4] = {};

  JP2K_INLINE void Set(uint32_t rows, uint32_t value) {
    for (int i = 0; i < 4; ++i) bit[i] = (value >> i & 1) != 0 ? bit[i] | rows : bit[i] & ~rows;
  }
};

// The rows in which at least so many of some neighbours are significant.
struct AtLeast {
  uint32_t one, two, three;
};

constexpr AtLeast CountRows(uint32_t a, uint32_t b) { return {a | b, a & b, 0}; }
constexpr AtLeast CountRows(const AtLeast& a, const AtLeast& b) {
  return {a.one | b.one, a.two | b.two | (a.one & b.one), (a.two & b.one) | (a.one & b.two)};
}

// The columns of Table D.1, by the neighbours that tell the most.
enum class ContextRule { kHorizontal, kVertical, kDiagonal };

// Table D.1 read from the bottom up: each line overrides those before it.
template <ContextRule kRule>
JP2K_INLINE SlicedNibble SignificanceContexts(const NeighbourRows& n) {
  const AtLeast horizontal = CountRows(n.west, n.east);
  const AtLeast vertical = CountRows(n.north, n.south);
  const AtLeast diagonal = CountRows(CountRows(n.northWest, n.northEast), CountRows(n.southWest, n.southEast));
  SlicedNibble contexts;
  if constexpr (kRule == ContextRule::kDiagonal) {
    const AtLeast straight = CountRows(horizontal, vertical);
    contexts.Set(straight.one, 1);
    contexts.Set(straight.two, 2);
    contexts.Set(diagonal.one, 3);
    contexts.Set(diagonal.one & straight.one, 4);
    contexts.Set(diagonal.one & straight.two, 5);
    contexts.Set(diagonal.two, 6);
    contexts.Set(diagonal.two & straight.one, 7);
    contexts.Set(diagonal.three, 8);
  } else {
    const AtLeast along = kRule == ContextRule::kHorizontal ? horizontal : vertical;
    const AtLeast across = kRule == ContextRule::kHorizontal ? vertical : horizontal;
    contexts.Set(diagonal.one, 1);
    contexts.Set(diagonal.two, 2);
    contexts.Set(across.one, 3);
    contexts.Set(across.two, 4);
    contexts.Set(along.one, 5);
    contexts.Set(along.one & diagonal.one, 6);
    contexts.Set(along.one & across.one, 7);
    contexts.Set(along.two, 8);
  }
  return contexts;
}

// The rows in which two opposite neighbours contribute 1 and -1 (Table D.2).
struct SignContribution {
  uint32_t plus, minus;
};

constexpr SignContribution ContributionOf(uint32_t first, uint32_t firstSigns, uint32_t second, uint32_t secondSigns) {
  const uint32_t positive = (first & ~firstSigns) | (second & ~secondSigns);
  const uint32_t negative = (first & firstSigns) | (second & secondSigns);
  return {positive & ~negative, negative & ~positive};
}

// Table D.3: twice the context, counted from the first sign context, plus the decision that codes the sign. `signs`
// addresses the column within its plane.
JP2K_INLINE SlicedNibble SignSymbols(const NeighbourRows& n, const uint32_t* signs) {
  const SignContribution h = ContributionOf(n.west, signs[-1], n.east, signs[1]);
  const SignContribution v = ContributionOf(n.north, FromAbove(signs[0]), n.south, FromBelow(signs[0]));
  SlicedNibble symbols;
  symbols.Set(v.plus | v.minus, 2 * 1);
  symbols.Set(h.plus | h.minus, 2 * 3);
  symbols.Set((h.plus & v.minus) | (h.minus & v.plus), 2 * 2);
  symbols.Set((h.plus & v.plus) | (h.minus & v.minus), 2 * 4);
  symbols.bit[0] = signs[0] ^ (h.minus | (v.minus & ~h.plus));
  return symbols;
}
