/*
 * Works out the context lookup tables at compile time, so that a coder looks a context up instead
 * of counting neighbours. Small rule functions turn neighbour counts or signs into a context, and
 * two builders run them over each possible index. SignificanceTableFor then picks the table for a
 * band.
 */
#include "tier1/context_tables.h"

#include <algorithm>

#include "tier1/mq_table.h"

namespace {

constexpr int Count(unsigned int index, unsigned int neighbours) {
  int count = 0;
  for (unsigned int bits = index & neighbours; bits != 0; bits &= bits - 1) ++count;
  return count;
}

// Table D.1 for a band whose detail runs along one axis: `along` counts the significant neighbours on that axis.
constexpr int DirectionalContext(int along, int across, int diagonal) {
  // A neighbour on the axis outranks those off it: one gives 5 to 7, none at most 4. Diagonals
  // matter only while across is 0, so (0, 1, 4) gives 3 but (0, 0, 4) gives 2.
  if (along == 2) return 8;
  if (along == 1) return across > 0 ? 7 : 5 + std::min(diagonal, 1);
  return across > 0 ? 2 + across : std::min(diagonal, 2);
}

constexpr int ContextOfLL(int horizontal, int vertical, int diagonal) {
  return DirectionalContext(horizontal, vertical, diagonal);
}

constexpr int ContextOfHL(int horizontal, int vertical, int diagonal) {
  return DirectionalContext(vertical, horizontal, diagonal);
}

constexpr int ContextOfHH(int horizontal, int vertical, int diagonal) {
  if (diagonal >= 3) return 8;
  // Each diagonal opens a group of three contexts, but two diagonals have only 6 and 7, since 8
  // belongs to three or more.
  return 3 * diagonal + std::min(horizontal + vertical, diagonal == 2 ? 1 : 2);
}

constexpr SignificanceTable MakeSignificanceTable(int (*contextOf)(int, int, int)) {
  constexpr unsigned int kDiagonal =
      kNeighbourNorthWest | kNeighbourNorthEast | kNeighbourSouthWest | kNeighbourSouthEast;
  SignificanceTable table{};
  for (unsigned int index = 0; index < table.size(); ++index) {
    table[index] = contextOf(Count(index, kNeighbourWest | kNeighbourEast),
                             Count(index, kNeighbourNorth | kNeighbourSouth), Count(index, kDiagonal));
  }
  return table;
}

// Table D.2: which sign two opposite neighbours suggest, as 1, 0 or -1.
constexpr int Contribution(unsigned int index, unsigned int neighbours) {
  // The shift lays each sign bit over its neighbour's significance bit, so the sign of an
  // insignificant neighbour is ignored. Two negative neighbours give 0 - 2, clamped to -1.
  const int negative = Count(index & (index << 1), neighbours);
  const int positive = Count(index, neighbours) - negative;
  return std::clamp(positive - negative, -1, 1);
}

// Table D.3 is symmetric: a pattern and its negation share a context, and differ in the XOR bit.
constexpr SignTable MakeSignTable() {
  SignTable table{};
  for (unsigned int index = 0; index < table.size(); ++index) {
    // The weight of 3 keeps the nine pairs of contributions apart, from -4 to 4. Horizontal -1
    // with vertical 1 gives -2, hence context 11 and the entry 2 * 11 + 1 = 23.
    const int pattern = 3 * Contribution(index, kNeighbourWest | kNeighbourEast) +
                        Contribution(index, kNeighbourNorth | kNeighbourSouth);
    table[index] = 2 * (kFirstSignContext + std::max(pattern, -pattern)) + (pattern < 0 ? 1 : 0);
  }
  return table;
}

}  // namespace

// The extern declarations in the header give these tables external linkage, which constexpr alone
// would not.
constexpr SignificanceTable SignificanceContext_LL = MakeSignificanceTable(ContextOfLL);
constexpr SignificanceTable SignificanceContext_HL = MakeSignificanceTable(ContextOfHL);
constexpr SignificanceTable SignificanceContext_HH = MakeSignificanceTable(ContextOfHH);
constexpr SignTable SignContext = MakeSignTable();

const unsigned int* SignificanceTableFor(int orientation) {
  // The orientation is used as an index unchecked, so it must lie within 0 to 3.
  static constexpr const SignificanceTable* kTables[] = {&SignificanceContext_LL, &SignificanceContext_HL,
                                                         &SignificanceContext_LL, &SignificanceContext_HH};
  return kTables[orientation]->data();
}
