/*
 * Checks context indices, distortion, packed samples and bit planes on inputs small enough to work
 * out by hand. The tests share no data and call the helpers directly.
 */
#include "tier1/block_encoder_extras.h"

#include "support/fixture.h"
#include "tier1/bit_plane_extras.h"
#include "tier1/context_tables.h"

namespace {

using BlockEncoderExtrasTest = HostTest;

TEST_F(BlockEncoderExtrasTest, IndicesNameTheNeighboursEvenInTheOuterRows) {
  unsigned int index = 0;
  // The words are the west, own and east columns, row 0 in the top bit. The lowest bit of the east
  // word is row 31 and must not wrap round into a north-east neighbour.
  createSignificanceContext(0xC0000000, 0x40000000, 0x80000001, 0, 0, &index);
  EXPECT_EQ(index, kNeighbourWest | kNeighbourSouthWest | kNeighbourSouth | kNeighbourEast);
  createSignificanceContext(0x80000002, 0x2, 0x1, 31, 0, &index);
  EXPECT_EQ(index, kNeighbourNorthWest | kNeighbourNorth | kNeighbourEast);

  uint32_t negative[] = {0x2, 0x0, 0x1};
  const __jp2ksigplane32__ signs{1, 32, negative};
  createSignContext(&signs, index, 31, 0, &index);
  EXPECT_EQ(index, 0b00'10'00'11U);
}

TEST_F(BlockEncoderExtrasTest, BothMeasuresOfDistortionAgree) {
  const uint32_t magnitudes[] = {13, 6, 3};
  const uint32_t* const magnitudeRows[] = {magnitudes};
  float values[] = {13, 6, 3};
  float* const valueRows[] = {values};
  // With nothing coded the distortion is 3 * 2 * 2 * 214 = 2568. Planes must go downwards, since
  // each call updates the sum left by the one before.
  float running = 12 * (13 * 13 + 6 * 6 + 3 * 3);
  for (int plane = 3; plane >= 0; --plane) {
    computeDistortionIteratively(magnitudeRows, valueRows, nullptr, plane, 3, 1, &running, 3, 2);
    double whole = -1;
    computeDistortionForPass(magnitudeRows, nullptr, plane, 3, 3, 1, &whole, nullptr, 3, 2, 0, 'C');
    EXPECT_EQ(running, whole) << "plane " << plane;
  }
}

TEST_F(BlockEncoderExtrasTest, PackedSamplesMayStraddleBytes) {
  const uint8_t raster[] = {0xAB, 0xCD, 0xEF, 0x12, 0x30, 0x45, 0x67, 0x89, 0xAB, 0xC0};
  // Three 12-bit samples take 36 bits, padded to five bytes, so the second row starts at 0x45.
  EXPECT_EQ(GetPackedSampleValue(1, 0, 3, 2, 12, raster), 0xDEFU);
  EXPECT_EQ(GetPackedSampleValue(2, 1, 3, 2, 12, raster), 0xABCU);
  EXPECT_EQ(GetPackedSampleValue(1, 1, 2, 2, 3, raster), 0b011U);
}

TEST_F(BlockEncoderExtrasTest, BitPlanesHoldAStripeInEachByte) {
  __bitplane__* plane = nullptr;
  InitializeBitPlane(&plane, 3, 6);
  SetBit(plane, 5, 2);
  // Row 5 is the second row of stripe 1, hence the second highest of the four bits.
  EXPECT_EQ(CodeBlkScanValue(plane, 2, 1), 0b0100);
  EXPECT_EQ(GetBit(plane, 5, 2), 1);
  EXPECT_EQ(GetBit(plane, 4, 2), 0);
  FreeBitPlanes(&plane, 1);
}

}  // namespace
