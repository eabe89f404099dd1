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
  SetBit(&plane32, 33, 0, 2);
  EXPECT_EQ(words[3], 1U << 30);
  EXPECT_EQ(Get4Bit(&plane32, 32, 0, 2), 0b0100U);
  Set4Bit(&plane32, 0x90000000, 4, 3);
  SetBit(&plane32, 5, 3, false);
  EXPECT_EQ(words[4], 0x09000000U);
  EXPECT_EQ(GetBit(&plane32, 7, 3), 1U);

  uint8_t bytes[18] = {};
  __jp2ksigplane8__ plane8{3, 10, bytes};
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
  EXPECT_EQ(std::vector(plane.data, plane.data + 6), (std::vector<uint32_t>{1, 1, 1, 1, 1, 0}));
  plane.data[5] = 1;
  ResetSigPlane32(&plane, 1);
  EXPECT_EQ(std::vector(plane.data, plane.data + 6), std::vector<uint32_t>(6));

  FreeSigPlane32(&plane, nullptr);
  FreeSigPlane32(&plane, nullptr);
  ResetSigPlane32(&plane, 1);
}

TEST(ContextIndexTest, RowsAtTheEdgeOfAUnitSeeNothingBeyondIt) {
  unsigned int index = 0;
  createSignificanceContext8(0x80, 0x40, 0xC0, 0, &index);
  EXPECT_EQ(index, kNeighbourWest | kNeighbourSouth | kNeighbourEast | kNeighbourSouthEast);
  createSignificanceContext64(0b10, 0b10, 0b01, 0, 63, &index);
  EXPECT_EQ(index, kNeighbourNorthWest | kNeighbourNorth | kNeighbourEast);
  createSignContext64(0b10, 0b10, 0b00, index, 0, 63, &index);
  EXPECT_EQ(index, 0b00'11'00'10U);
  createSignificanceContextCausal(0, 0x80, 0x40, 0, &index);
  EXPECT_EQ(index, kNeighbourNorth | kNeighbourEast);
}

TEST(ContextTableTest, EntriesAreThoseOfTablesD1AndD3) {
  constexpr unsigned int kCorners = kNeighbourNorthWest | kNeighbourSouthEast;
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

}  // namespace
