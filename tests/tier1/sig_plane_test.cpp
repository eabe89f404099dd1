/*
 * Checks where significance planes of 8, 32 and 64 bits keep a sample, how neighbours become a
 * table index, and what the context tables hold at that index. Planes are stored column by column
 * behind a border column, with earlier rows in higher bits. The table tests first try chosen
 * entries, then compare every entry with rules written out from the standard, so a wrong entry
 * cannot hide between the examples.
 */
#include "tier1/sig_plane.h"

#include <vector>

#include "support/fixture.h"
#include "tier1/context_tables.h"
#include "tier1/sig_plane_extras.h"

namespace {

using SigPlaneTest = HostTest;

TEST_F(SigPlaneTest, EachLayoutHasItsPlaceForASample) {
  uint32_t words[10] = {};
  __jp2ksigplane32__ plane32{3, 64, words};
  // Row 33 is the second row of the second unit. With two words to a column, column 0 starts at
  // word 2 after the border, which gives word (0 + 1) * 2 + 33 / 32 = 3 and bit 30.
  SetBit(&plane32, 33, 0, 2);
  EXPECT_EQ(words[3], 1U << 30);
  EXPECT_EQ(Get4Bit(&plane32, 32, 0, 2), 0b0100U);
  // The four values come from the top bits of the argument: 1001 sets rows 4 and 7 of column 3.
  // Passing false for row 5 then leaves the word as it is.
  Set4Bit(&plane32, 0x90000000, 4, 3);
  SetBit(&plane32, 5, 3, false);
  EXPECT_EQ(words[4], 0x09000000U);
  EXPECT_EQ(GetBit(&plane32, 7, 3), 1U);

  uint8_t bytes[18] = {};
  __jp2ksigplane8__ plane8{3, 10, bytes};
  // This layout has a byte for each stripe of four rows: (2 + 1) * 3 + 9 / 4 = 11. The second row
  // of a stripe is bit 5 here.
  SetBit(&plane8, 9, 2, 3);
  EXPECT_EQ(bytes[11], 1 << 5);
  EXPECT_EQ(Get4Bit(&plane8, 8, 2, 3), 0b0100U);

  uint64_t longWords[4] = {};
  __jp2ksigplane64__ plane64{1, 64, longWords};
  SetBit(&plane64, 63, 0);
  EXPECT_EQ(longWords[1], 1U);
  EXPECT_EQ(Get4Bit(&plane64, 60, 0), 1U);
}

TEST_F(SigPlaneTest, CopyingCoversTheBordersAndResettingTheSpareColumnToo) {
  std::vector<uint32_t> ones(6, 1);
  const __jp2ksigplane32__ from{3, 32, ones.data()};
  __jp2ksigplane32__ plane;
  InitializeSigPlane32(&plane, 3, 32, nullptr);

  UpdateSignificanceState(&from, &plane);
  // Three columns and two borders make five words to copy. The sixth is the spare column, which
  // keeps its 0 although the source holds a 1 there.
  EXPECT_EQ(std::vector(plane.data, plane.data + 6), (std::vector<uint32_t>{1, 1, 1, 1, 1, 0}));
  plane.data[5] = 1;
  ResetSigPlane32(&plane, 1);
  EXPECT_EQ(std::vector(plane.data, plane.data + 6), std::vector<uint32_t>(6));

  // A second release and a reset after it must both be harmless.
  FreeSigPlane32(&plane, nullptr);
  FreeSigPlane32(&plane, nullptr);
  ResetSigPlane32(&plane, 1);
}

TEST(ContextIndexTest, RowsAtTheEdgeOfAUnitSeeNothingBeyondIt) {
  unsigned int index = 0;
  createSignificanceContext8(0x80, 0x40, 0xC0, 0, &index);
  EXPECT_EQ(index, kNeighbourWest | kNeighbourSouth | kNeighbourEast | kNeighbourSouthEast);
  // The row is the last number here, whereas the 32-bit function takes it first. Row 63 is the
  // lowest bit, so 0b10 is the row above it.
  createSignificanceContext64(0b10, 0b10, 0b01, 0, 63, &index);
  EXPECT_EQ(index, kNeighbourNorthWest | kNeighbourNorth | kNeighbourEast);
  createSignContext64(0b10, 0b10, 0b00, index, 0, 63, &index);
  EXPECT_EQ(index, 0b00'11'00'10U);
  // In this variant the top bit is the row above the stripe and row 0 is the bit below it: 0x80 in
  // the own column is north, and 0x40 in the east column is east.
  createSignificanceContextCausal(0, 0x80, 0x40, 0, &index);
  EXPECT_EQ(index, kNeighbourNorth | kNeighbourEast);
}

TEST(ContextTableTest, EntriesAreThoseOfTablesD1AndD3) {
  constexpr unsigned int kCorners = kNeighbourNorthWest | kNeighbourSouthEast;
  // HL swaps the roles of horizontal and vertical neighbours, so a lone north neighbour gives 3 in
  // LL but 5 in HL. HH looks at the diagonals first.
  const struct {
    unsigned int index, ll, hl, hh;
  } cases[] = {
      {kNeighbourSelf, 0, 0, 0},
      {kNeighbourNorthEast, 1, 1, 3},
      {kCorners, 2, 2, 6},
      {kCorners | kNeighbourSouthWest, 2, 2, 8},
      {kNeighbourNorth, 3, 5, 1},
      {kNeighbourNorth | kNeighbourSouth, 4, 8, 2},
      {kNeighbourWest | kNeighbourSouthWest, 6, 3, 4},
      {kNeighbourWest | kNeighbourSouth | kNeighbourSouthWest, 7, 7, 5},
      {kNeighbourWest | kNeighbourEast | kCorners, 8, 4, 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        std::tie(SignificanceContext_LL[c.index], SignificanceContext_HL[c.index], SignificanceContext_HH[c.index]),
        std::tie(c.ll, c.hl, c.hh));
  }

  // West, north, south and east: 10 is positive, 11 negative, and 01 insignificant like 00.
  const std::pair<unsigned int, unsigned int> signs[] = {
      {0b01'01'01'01, 18}, {0b10'11'10'11, 18}, {0b00'10'00'00, 20}, {0b00'11'11'00, 21}, {0b10'00'11'00, 22},
      {0b11'10'00'00, 23}, {0b10'00'00'10, 24}, {0b00'00'00'11, 25}, {0b10'10'00'00, 26}, {0b11'00'11'00, 27}};
  for (const auto& [index, entry] : signs) EXPECT_EQ(SignContext[index], entry) << index;
}

// Table D.1 as the standard lists it, one row after another, the first row that applies giving the context. The bits
// of an index are NW W SW N self S NE E SE, from bit 8 down.
struct D1Row {
  int context;
  bool (*applies)(int h, int v, int d);
};

int FirstRowThatApplies(const std::vector<D1Row>& rows, int h, int v, int d) {
  for (const D1Row& row : rows) {
    if (row.applies(h, v, d)) return row.context;
  }
  // Not reached for counts of neighbours, since both lists cover every combination; a gap in a
  // list would show up as -1.
  return -1;
}

int CountOf(unsigned int index, unsigned int mask) { return __builtin_popcount(index & mask); }

TEST(ContextTableTest, EverySignificanceEntryIsTheFirstRowOfTableD1ThatApplies) {
  constexpr unsigned int kHorizontal = 0x082, kVertical = 0x028, kDiagonal = 0x145, kSelf = 0x010;
  // The conditions are written out in full and exclude one another, so the order of the rows does
  // not affect the result.
  const std::vector<D1Row> llAndLh{
      {8, [](int h, int, int) { return h == 2; }},
      {7, [](int h, int v, int) { return h == 1 && v >= 1; }},
      {6, [](int h, int v, int d) { return h == 1 && v == 0 && d >= 1; }},
      {5, [](int h, int v, int d) { return h == 1 && v == 0 && d == 0; }},
      {4, [](int h, int v, int) { return h == 0 && v == 2; }},
      {3, [](int h, int v, int) { return h == 0 && v == 1; }},
      {2, [](int h, int v, int d) { return h == 0 && v == 0 && d >= 2; }},
      {1, [](int h, int v, int d) { return h == 0 && v == 0 && d == 1; }},
      {0, [](int h, int v, int d) { return h == 0 && v == 0 && d == 0; }},
  };
  const std::vector<D1Row> hh{
      {8, [](int, int, int d) { return d >= 3; }},
      {7, [](int h, int v, int d) { return h + v >= 1 && d == 2; }},
      {6, [](int h, int v, int d) { return h + v == 0 && d == 2; }},
      {5, [](int h, int v, int d) { return h + v >= 2 && d == 1; }},
      {4, [](int h, int v, int d) { return h + v == 1 && d == 1; }},
      {3, [](int h, int v, int d) { return h + v == 0 && d == 1; }},
      {2, [](int h, int v, int d) { return h + v >= 2 && d == 0; }},
      {1, [](int h, int v, int d) { return h + v == 1 && d == 0; }},
      {0, [](int h, int v, int d) { return h + v == 0 && d == 0; }},
  };
  for (unsigned int index = 0; index < 512; ++index) {
    const int h = CountOf(index, kHorizontal), v = CountOf(index, kVertical), d = CountOf(index, kDiagonal);
    EXPECT_EQ(SignificanceContext_LL[index], FirstRowThatApplies(llAndLh, h, v, d)) << index;
    // The HL table is the LL table with the horizontal and vertical counts exchanged. North, south
    // and north-east (0x02C) give v = 2 and d = 1: context 4 in LL, 8 in HL and 5 in HH.
    EXPECT_EQ(SignificanceContext_HL[index], FirstRowThatApplies(llAndLh, v, h, d)) << index;
    EXPECT_EQ(SignificanceContext_HH[index], FirstRowThatApplies(hh, h, v, d)) << index;
    // Context 0 stands for an empty neighbourhood and nothing else; the sample's own bit must not
    // matter.
    EXPECT_EQ(SignificanceContext_LL[index] == 0, (index & ~kSelf) == 0) << index;
  }
}

// Tables D.2 and D.3. A neighbour's two bits are significant (high) and negative (low): W, N, S, E from bit 7 down.
TEST(ContextTableTest, EverySignEntryIsThatOfTablesD2AndD3) {
  enum Neighbour { kInsignificant, kPositive, kNegative };
  // By the first neighbour, then the second.
  constexpr int kContribution[3][3] = {{0, 1, -1}, {1, 1, 0}, {-1, 0, -1}};
  // By the horizontal and then the vertical contribution, each plus 1: context * 2 + XOR bit.
  constexpr unsigned int kEntry[3][3] = {{27, 25, 23}, {21, 18, 20}, {22, 24, 26}};
  const auto neighbour = [](unsigned int index, int shift) {
    const unsigned int bits = index >> shift & 3;
    // Without the high bit the neighbour is insignificant, whatever its sign bit says.
    return bits < 2 ? kInsignificant : bits == 2 ? kPositive : kNegative;
  };
  for (unsigned int index = 0; index < 256; ++index) {
    // West and east are the outer pairs of bits, north and south the inner ones. For
    // 0b10'00'11'00, h is 1 and v is -1, so the entry is kEntry[2][0] = 22: context 11, no
    // inversion.
    const int h = kContribution[neighbour(index, 6)][neighbour(index, 0)];
    const int v = kContribution[neighbour(index, 4)][neighbour(index, 2)];
    EXPECT_EQ(SignContext[index], kEntry[h + 1][v + 1]) << index;
  }
}

}  // namespace
