/*
 * Checks how quantiser step sizes turn into exponent and mantissa pairs and back, how steps are
 * applied to bands, and how steps and bit-plane counts are derived. The pairs follow step =
 * 2^(depth - exponent) * (1 + mantissa / 2048), which the first two tests exercise in both
 * directions.
 */
#include "transform/step_sizes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "transform/transform_extras.h"

namespace {

TEST(StepSizes, BecomeAnExponentOfFiveBitsAndATruncatedMantissa) {
  // At depth 8, 0.75 is 2^-1 * 1.5, giving exponent 8 + 1 = 9 and mantissa 0.5 * 2048 = 1024.
  // Steps too small for exponent 31, and NaN, give 31 and 0; steps too large give 0 and 2047. The
  // last row, the largest float below 64, gives the pair of 64 itself: 8 - 6 = 2 and 0.
  const struct {
    float step;
    int exponent;
    int mantissa;
  } cases[] = {
      {1.0F, 8, 0},      {0.125F, 11, 0},     {1.5F, 8, 1024},       {0.75F, 9, 1024}, {1.0009F, 8, 1},
      {0x1p-23F, 31, 0}, {0x1.8p-24F, 31, 0}, {0.0F, 31, 0},         {NAN, 31, 0},     {256.0F, 0, 0},
      {512.0F, 0, 2047}, {INFINITY, 0, 2047}, {0x1.fffffep5F, 2, 0},
  };
  for (const auto& [step, exponent, mantissa] : cases) {
    int gotExponent = -1;
    // No case expects -1, so an output left unwritten fails.
    int gotMantissa = -1;
    ConvertStepSizeToEpsMu(&gotExponent, &gotMantissa, &step, 8, 0, 0, false);
    EXPECT_EQ(gotExponent, exponent) << step;
    EXPECT_EQ(gotMantissa, mantissa) << step;
  }
}

TEST(StepSizes, EveryStepThatAHeaderCanStateConvertsBack) {
  for (int depth : {1, 8, 38}) {
    for (int exponent = 0; exponent <= kMaxStepExponent; ++exponent) {
      const std::vector<int> exponents(4, exponent);
      const std::vector<int> mantissas = {0, 1, 2047, 1000};
      float steps[4];
      ConvertEpsMuToStepSize(exponents.data(), mantissas.data(), steps, depth, 0, 1);
      EXPECT_EQ(steps[0], std::ldexp(1.0F, depth - exponent));

      std::vector<int> gotExponents(4);
      std::vector<int> gotMantissas(4);
      ConvertStepSizeToEpsMu(gotExponents.data(), gotMantissas.data(), steps, depth, 0, 1, false);
      EXPECT_EQ(gotExponents, exponents);
      EXPECT_EQ(gotMantissas, mantissas);
    }
  }
}

TEST(StepSizes, QuantisingStartsAtTheResolutionAskedFor) {
  std::vector<float> plane(4, 8);
  const float steps[] = {16, 2, 4, 8};
  tag_SubBand bands[4];
  GenerateSubBands(plane.data(), {0, 0, 2, 2}, 1, bands);
  // The lowest band keeps its 8, where its step would have made it 8 / 16 = 0.5; the others become
  // 8 / 2, 8 / 4 and 8 / 8.
  QuantizeWaveletImage(bands, 2, 1, 1, steps);
  EXPECT_EQ(plane, (std::vector<float>{8, 4, 2, 1}));
}

TEST(StepSizes, BitPlaneCounts) {
  // A count is exponent + guard bits - 1: 11 + 2 - 1 = 12 for the LH band, and 14 + 2 - 1 = 15 for
  // the largest. Exponent 0 without guard bits would give -1, but 0 is expected.
  const int exponents[] = {0, 9, 9, 14, 9, 11, 10};
  EXPECT_EQ(FindMb(exponents, 2, 1, kBandLH), 12);
  EXPECT_EQ(FindMaxMb(exponents, 2, 2), 15);
  EXPECT_EQ(FindMaxMb(exponents, 0, 0), 0);
}

TEST(StepSizes, FollowTheQualityTheWeightAndTheArea) {
  // One column, so that HL and HH are empty.
  tag_SubBand bands[4];
  FindSubbandCoords({0, 0, 1, 64}, 1, bands);
  const float weights[] = {4, 1, 1, 0.25F};
  std::vector<float> steps(4);
  FindStepSizeForImageQuality(50, 1, steps.data(), bands, 1, 64, 8, weights, 0.5F);
  // About 3.60 for a peak of 255. Weights 4 and 1 then give steps of about 1.80 and 7.20, so a
  // heavier band is quantised more finely, while empty bands get step 1.
  const double errorAt37Decibels = 255 * std::pow(10, -37.0 / 20);
  EXPECT_NEAR(steps[0], errorAt37Decibels / 2, 1e-4);
  EXPECT_NEAR(steps[2], errorAt37Decibels * 2, 1e-4);
  EXPECT_EQ(steps[1], 1);
  EXPECT_EQ(steps[3], 1);

  FindStepSizeForImageQuality(100, 1, steps.data(), bands, 1, 64, 8, weights, 0.5F);
  EXPECT_EQ(steps, std::vector<float>(4, 1));
}

}  // namespace
