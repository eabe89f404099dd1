/*
 * Checks that a float plane converts to ints and back within its own storage, rounding and
 * clamping on the way.
 */
#include "transform/wavelet_plane.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(WaveletPlaneConversion, RoundsHalfAwayFromZeroAndSaturatesInPlace) {
  std::vector<float> plane;
  std::vector<float> expected;
  for (int i = 0; i < 7; ++i) {
    // Adding 0.5 in float and truncating would turn 0.49999997 into 1 and 8388609 into 8388610, so
    // these two values catch that shortcut.
    plane.insert(plane.end(), {2.5F, -2.5F, 0.49999997F, 8388609.0F, -1e30F});
    expected.insert(expected.end(), {3, -3, 0, 8388609.0F, -2147483520.0F});
  }
  const int count = static_cast<int>(plane.size());
  int* ints = RoundPlaneToInts(plane.data(), count);
  EXPECT_EQ(ints[1], -3);
  ConvertPlaneToFloats(ints, count);
  EXPECT_EQ(plane, expected);
}

}  // namespace
