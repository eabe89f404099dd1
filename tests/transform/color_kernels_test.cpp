/*
 * Runs the colour transforms on planes of one repeated colour and compares the resulting colour
 * with values worked out by hand. FlatPlanes builds the planes and reduces them to a colour again;
 * Through, Fused and FromYcc wrap the three kinds of call. Since every sample must come out alike,
 * the vector loop and its remainder are checked against each other in passing.
 */
#include "transform/color_kernels.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <vector>

#include "jp2k/result.h"
#include "transform/transform_extras.h"

namespace {

// Enough samples for a vector loop and its remainder.
constexpr int kCount = 67;

template <class Sample>
using Color = std::array<Sample, 3>;

template <class Sample>
struct FlatPlanes {
  explicit FlatPlanes(Color<Sample> color) : c0(kCount, color[0]), c1(kCount, color[1]), c2(kCount, color[2]) {}

  Color<Sample> Value() const {
    // Returning only the first sample is enough because this line reports a plane whose samples
    // differ.
    for (const auto* plane : {&c0, &c1, &c2}) EXPECT_EQ(*plane, std::vector<Sample>(kCount, plane->front()));
    return {c0[0], c1[0], c2[0]};
  }

  std::vector<Sample> c0, c1, c2;
};

template <class Sample>
Color<Sample> Through(void (*transform)(Sample*, Sample*, Sample*, int), Color<Sample> color) {
  FlatPlanes<Sample> planes(color);
  transform(planes.c0.data(), planes.c1.data(), planes.c2.data(), kCount);
  return planes.Value();
}

// Sample has to be named by the caller, as it cannot be deduced from a braced colour. The trailing
// pack is empty for int planes and holds one flag for float planes.
template <class Sample, class... Aligned>
Color<uint8_t> Fused(Color<Sample> color, Aligned... aligned) {
  const FlatPlanes<Sample> in(color);
  // The fill of 7 makes output that was never written stand out.
  FlatPlanes<uint8_t> out({7, 7, 7});
  DoLastLegComputations_8bitRGB(out.c0.data(), out.c1.data(), out.c2.data(), kCount, 1, in.c0.data(), in.c1.data(),
                                in.c2.data(), aligned...);
  return out.Value();
}

template <class Sample>
Color<Sample> FromYcc(Color<Sample> color) {
  FlatPlanes<Sample> planes(color);
  EXPECT_EQ(ConvertYccToRGB(planes.c0.data(), planes.c1.data(), planes.c2.data(), 1, kCount), kJP2KOk);
  return planes.Value();
}

TEST(ColorKernels, TheReversibleTransformRoundsDownAndWraps) {
  // The sum 72 - 2 * 28 - 78 is -62, and a quarter of it, -15.5, must go down to -16; cutting off
  // the fraction would give -15.
  EXPECT_EQ(Through(ForwardRCT, {72, -28, -78}), (Color<int>{-16, -50, 100}));
  EXPECT_EQ(Through(InverseRCT, {-16, -50, 100}), (Color<int>{72, -28, -78}));
  EXPECT_EQ(Through(InverseRCT, {10, -3, -2}), (Color<int>{10, 12, 9}));
  // INT_MAX + INT_MAX wraps to -2, whose quarter rounds down to -1. Green is then INT_MAX + 1 =
  // INT_MIN, and red and blue wrap to -1.
  EXPECT_EQ(Through(InverseRCT, {INT_MAX, INT_MAX, INT_MAX}), (Color<int>{-1, INT_MIN, -1}));
}

TEST(ColorKernels, TheIrreversibleTransformGoesThereAndBack) {
  const Color<float> rgb = {100, -50, 10};
  const Color<float> expected = {1.69F, 4.688F, 70.1214F};
  const Color<float> ycc = Through(ForwardICT, rgb);
  const Color<float> back = Through(InverseICT, ycc);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(ycc[c], expected[c], 1e-4);
    EXPECT_NEAR(back[c], rgb[c], 5e-3);
  }
}

TEST(ColorKernels, FusedOutputShiftsRoundsAndClamps) {
  EXPECT_EQ(Fused<int>({10, -3, -2}), (Color<uint8_t>{138, 140, 137}));
  // Without clamping, red would be 500 + 128 and blue -500 + 128.
  EXPECT_EQ(Fused<int>({0, -500, 500}), (Color<uint8_t>{255, 128, 0}));
  EXPECT_EQ(Fused<float>({0, 0, 0.3568F}, false), (Color<uint8_t>{129, 128, 128}));
  // -127.5 + 128 is 0.5, which must round up to 1; rounding to even would give 0.
  EXPECT_EQ(Fused<float>({-127.5F, 0, 0}, true), (Color<uint8_t>{1, 1, 1}));
  // Only blue is checked: it depends on the first two planes, so the infinity in the third must
  // not disturb it.
  EXPECT_EQ(Fused<float>({0, -1e30F, INFINITY}, false)[2], 0);
  EXPECT_EQ(Fused<float>({1e30F, 0, 0}, false), (Color<uint8_t>{255, 255, 255}));
}

TEST(ColorKernels, UnsignedYccIsNeutralAtMidRange) {
  // Chroma is measured from 128, here -100 and 127. Red is about 378 and clamps to 255, while blue
  // is 200 - 177.2, rounded to 23.
  EXPECT_EQ(FromYcc<uint8_t>({200, 28, 255}), (Color<uint8_t>{255, 144, 23}));
  EXPECT_EQ(FromYcc<uint16_t>({300, 32768, 32768}), (Color<uint16_t>{300, 300, 300}));
  EXPECT_EQ(FromYcc<uint16_t>({40000, 0, 65535}), (Color<uint16_t>{65535, 27876, 0}));

  uint8_t samples[] = {1, 2};
  EXPECT_EQ(ConvertYccToRGB(&samples[0], nullptr, &samples[1], 1, 1), kJP2KInvalidArgument);
}

TEST(ColorKernels, RoundsTheBitsOfAFloatToAByte) {
  // 0, 0.5, 2.5, -3 and 1000.
  const std::pair<uint32_t, int> cases[] = {
      {0, 0}, {0x3F000000, 1}, {0x40200000, 3}, {0xC0400000, 0}, {0x447A0000, 255}};
  // The argument is the bit pattern, not the number. Halves go up, and results outside 0 to 255
  // clamp to the nearer end.
  for (const auto& [bits, rounded] : cases) EXPECT_EQ(fastround_small_float_to_int(bits), rounded) << bits;
}

}  // namespace
