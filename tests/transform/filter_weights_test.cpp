/*
 * Checks the energy weights of wavelet bands in three ways: one lookup against another, against
 * listed values, and against the energy measured by running the inverse transform on a single
 * coefficient. The tolerances are global variables, so the fixture sets them to 1 before each test
 * and puts the old values back afterwards.
 */
#include "transform/filter_weights.h"

#include <numeric>
#include <utility>
#include <vector>

#include "support/fixture.h"
#include "transform/wavelet53.h"

namespace {

// The tolerances outlive the encoder that set them, so each test sets its own.
class FilterWeights : public HostTest {
 public:
  ~FilterWeights() override {
    gtolerance = mSaved[0];
    g1tolerance = mSaved[1];
    g2tolerance = mSaved[2];
  }

 private:
  // exchange saves the old value and sets 1 in one step, before the test body runs. The destructor
  // restores the values even when an assertion ends the test early.
  float mSaved[3] = {std::exchange(gtolerance, 1), std::exchange(g1tolerance, 1), std::exchange(g2tolerance, 1)};
};

TEST_F(FilterWeights, TheTableHoldsTheComputedWeightsAndDeeperLevelsGoOnFromIt) {
  for (int code = kWeightLL; code <= kWeightLH; ++code) {
    for (int level = 1; level <= kMaxLevels; ++level) {
      const double weight = FindFilterWeight(level, code, kKernel97);
      EXPECT_NEAR(FindFilterWeight(level, code, level, kKernel97), weight, weight * 2e-6) << level << ", " << code;
      // Weights must grow with the level. Level 1 has no predecessor here, and the test for it
      // comes first so that level 0 is not asked for.
      EXPECT_TRUE(level == 1 || weight > FindFilterWeight(level - 1, code, kKernel97)) << level << ", " << code;
    }
  }
}

TEST_F(FilterWeights, TolerancesDivideOnlyTheComputedWeights) {
  gtolerance = 2;
  g1tolerance = 4;
  g2tolerance = 8;
  const double tabulated[] = {16.994263, 3.874142, 3.874142, 0.883179, 1.0227, 1.0227, 0.270627};
  // Three different divisors reveal a mix-up: 2 for the LL band, 4 for the two mixed bands of each
  // level and 8 for HH. The first weight becomes 16.994263 / 2 = 8.497.
  const double divisors[] = {2, 4, 4, 8, 4, 4, 8};
  float weights[7];
  FindBandWeights97(2, weights);
  for (int band = 0; band < 7; ++band) {
    EXPECT_NEAR(weights[band], tabulated[band] / divisors[band], 1e-5) << band;
    EXPECT_NEAR(WeightOfBand(band, 2, kKernel97), tabulated[band], 1e-5) << band;
  }
}

TEST_F(FilterWeights, AReversibleWeightIsTheEnergyThatACoefficientAddsToTheImage) {
  constexpr JP2KRect kBox{0, 0, 128, 128};
  constexpr int kLevels = 4;
  // The transform rounds to integers, so the impulse is large enough to make the rounding
  // negligible beside it.
  constexpr double kImpulse = 1 << 20;
  std::vector<int> scratch(WaveletScratchSize(Width(kBox), Height(kBox)));
  for (int band = 0; band < NumBands(kLevels); ++band) {
    std::vector<int> plane(Area(kBox));
    const int middle = Width(BandRect(kBox, kLevels, band)) / 2;
    // The box is square, so the same index serves for row and column: middle * (128 + 1) is that
    // many rows down and columns across. The middle keeps the response clear of the edges.
    plane[BandOffset(kBox, kLevels, band, Width(kBox)) + middle * (Width(kBox) + 1)] = kImpulse;
    InverseTransform53({plane.data(), scratch.data(), kBox, Width(kBox), kLevels});
    // Squares of values near 1 << 20 do not fit in an int, so the sum is taken over doubles.
    const std::vector<double> image(plane.begin(), plane.end());
    const double energy = std::inner_product(image.begin(), image.end(), image.begin(), 0.0);
    EXPECT_NEAR(WeightOfBand(band, kLevels, kKernel53), energy / (kImpulse * kImpulse), 1e-3) << band;
  }
}

TEST_F(FilterWeights, WithoutDecompositionTheBandWeighsOne) {
  for (int kernel : {kKernel53, kKernel97}) {
    // With no levels the samples are the image itself, so both overloads must give exactly 1.
    EXPECT_EQ(FindFilterWeight(0, kWeightLL, kernel), 1);
    EXPECT_EQ(FindFilterWeight(0, kWeightLL, 0, kernel), 1);
  }
}

}  // namespace
