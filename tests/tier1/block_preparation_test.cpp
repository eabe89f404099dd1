/*
 * Runs ExtractSignPlane on blocks of four samples and checks the magnitudes, signs, plane count,
 * energy and region flag it returns. The constructor of Prepared makes the call, so a test only
 * builds an object and reads its members. RegionCoding supplies the settings for blocks with a
 * region of interest.
 */
#include "tier1/block_preparation.h"

#include <array>

#include "markers/header_records.h"
#include "support/fixture.h"

namespace {

using Four = std::array<uint32_t, 4>;

// A block of two rows by two columns, whose upper row may lie in a region.
struct Prepared {
  Prepared(std::array<float, 4> samples, __codingparams__ coding, float backgroundStep = 1, uint8_t inside = 1) {
    // The stride is one more than the width. Each 9 is padding: code that stepped by the width
    // would take the first one for the lower left sample and put it in the region.
    const uint8_t mask[] = {inside, inside, 9, 0, 0, 9};
    coding.maskStride = 3;
    __jp2ksigplane32__ plane{2, 2, signs.data()};
    uint32_t* const magnitudeRows[] = {&magnitudes[0], &magnitudes[2]};
    float values[4];
    float* const valueRows[] = {&values[0], &values[2]};
    planes = ExtractSignPlane(samples.data(), 2, 2, 2, &plane, magnitudeRows, valueRows, &energy, /*weight=*/3,
                              /*step=*/2, nullptr, 0, 0, &coding, coding.hasROI, coding.usesMaxShift, &holdsRegion,
                              mask, coding.roiShift, 0, backgroundStep);
  }

  Four signs{};
  Four magnitudes{};
  double energy = 0;
  // Starts true so that a false result shows that the call has written it.
  bool holdsRegion = true;
  int planes;
};

__codingparams__ RegionCoding(bool usesMaxShift, int maxMb = 8) {
  __codingparams__ coding{};
  coding.hasROI = 1;
  coding.usesMaxShift = usesMaxShift;
  coding.maxMagnitudePlanes = maxMb;
  coding.roiShift = maxMb + 1;
  return coding;
}

TEST(BlockPreparation, RoundsHalfUpAndMeasuresTheUnroundedValues) {
  // Adding 0.5 in float would turn 8388609 into 8388610, and 0.49999997 below into 1, so both
  // inputs catch rounding done that way.
  const Prepared block({0.25F, -0.5F, -2.5F, 8388609.0F}, {});
  EXPECT_EQ(block.magnitudes, (Four{0, 1, 3, 8388609}));
  EXPECT_EQ(block.signs, (Four{0, 0x40000000, 0x80000000, 0}));
  EXPECT_EQ(block.planes, 24);
  EXPECT_FALSE(block.holdsRegion);

  const Prepared faint({0.25F, -0.0F, 0.49999997F, 0}, {});
  EXPECT_EQ(faint.planes, 0);
  EXPECT_NEAR(faint.energy, 3 * 2 * 2 * (0.0625 + 0.25), 1e-5);
}

TEST(BlockPreparation, MaximumShiftKeepsTheRegionAboveTheBackgroundWithin31Bits) {
  EXPECT_EQ(Prepared({1, -255, 255, 3}, RegionCoding(true)).magnitudes, (Four{1 << 9, 255 << 9, 255, 3}));

  // The region's 20 bits move up by 11 and fill 31. The background moves down by 9 to make room:
  // 1048575 becomes 2047, just below the smallest region value 1 << 11, and 511 becomes 0.
  const Prepared deep({1, 1048575, 1048575, 511}, RegionCoding(true, 20));
  EXPECT_EQ(deep.magnitudes, (Four{1 << 11, 1048575U << 11, 2047, 0}));
  EXPECT_EQ(deep.planes, 31);
}

TEST(BlockPreparation, RateWeightingOnlyMarksTheBlock) {
  const Prepared block({1, 2, 3, 4}, RegionCoding(false));
  EXPECT_EQ(block.magnitudes, (Four{1, 2, 3, 4}));
  EXPECT_TRUE(block.holdsRegion);
  EXPECT_FALSE(Prepared({1, 2, 3, 4}, RegionCoding(false), 1, /*inside=*/0).holdsRegion);
}

TEST(BlockPreparation, WithoutRateAllocationTheBackgroundIsCoarsenedInstead) {
  __codingparams__ coding = RegionCoding(true);
  coding.noRateAllocation = 1;
  // The upper row is merely rounded, without the shift by 9. Below, 3.7 and 0.9 give 8 and 0 where
  // plain rounding would give 4 and 1.
  EXPECT_EQ(Prepared({7.4F, 0.9F, -3.7F, 0.9F}, coding, 4).magnitudes, (Four{7, 1, 8, 0}));
}

}  // namespace
