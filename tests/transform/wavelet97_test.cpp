/*
 * Checks the irreversible 9/7 wavelet transform, including the quantisation built into it.
 * Analysis is compared within a tolerance to a double-precision lifting reference, while synthesis
 * is compared bit for bit to a scalar model that copies its mix of float and double. The remaining
 * tests cover band steps and energies, synthesis resumed part way, and a mask over a region
 * without a lowest band.
 */
#include "transform/wavelet97.h"

#include <cmath>

#include "support/fixture.h"
#include "test_planes.h"
#include "transform/filter97.h"

namespace {

using Wavelet97 = HostTest;

constexpr BandQuantization kUnitSteps{8};
constexpr int kExponents[] = {10, 9, 11, 8, 7, 12, 10};
constexpr int kMantissas[] = {100, 0, 2047, 1024, 7, 300, 1500};
// Seven bands for two levels, lowest first, then HL, LH and HH of each level from coarse to fine.
constexpr BandQuantization kTwoLevelSteps{8, kExponents, kMantissas};

// ISO/IEC 15444-1 F.4.8.2.
void StandardLifting(ReferenceLine<double>& x) {
  constexpr double kSteps[] = {-1.586134342059924, -0.052980118572961, 0.882911075530934, 0.443506852043971};
  constexpr double kGain = 1.230174104914001;
  for (int step = 0; step < 4; ++step) {
    // The steps update odd, even, odd, even positions, each reading what the one before wrote, so
    // their order matters.
    x.ForEach(1 - step % 2, [&](int p) { x[p] += kSteps[step] * (x[p - 1] + x[p + 1]); });
  }
  x.ForEach(0, [&](int p) { x[p] /= kGain; });
  x.ForEach(1, [&](int p) { x[p] *= kGain; });
}

template <class Sample>
double LargestDifference(const NoisePlane<float>& a, const NoisePlane<Sample>& b) {
  double largest = 0;
  for (size_t i = 0; i < a.samples.size(); ++i) {
    const double difference = std::abs(a.samples[i] - b.samples[i]);
    if (!(difference <= largest)) largest = difference;
  }
  return largest;
}

TEST_F(Wavelet97, AnalysisIsTheStandardsAndSynthesisUndoesIt) {
  for (const JP2KRect& box : AwkwardRegions()) {
    for (int levels : {0, 1, 3, 32}) {
      SCOPED_TRACE(DescribeRegion(box) + ", levels " + std::to_string(levels));
      const NoisePlane<float> source(box);
      NoisePlane<float> plane = source;
      // The noise depends only on the region's size, so this plane starts with the same values as
      // the float one.
      NoisePlane<double> expected(box);
      ReferenceAnalysis(expected, levels, StandardLifting);

      tag_SubBand bands[kMaxBands];
      ForwardTransform97(plane.With(levels), kUnitSteps, bands);
      ASSERT_LT(LargestDifference(plane, expected), 1e-3);
      InverseTransform97(plane.With(levels), kUnitSteps);
      ASSERT_LT(LargestDifference(plane, source), 1e-3);
    }
  }
}

// The synthesis one sample at a time, with the precision that makes decoded pictures the same on every machine.
void ExactSynthesis(ReferenceLine<float>& line, bool downColumn) {
  line.FromBandOrder();
  // Both passes read the untouched coefficients from this copy, while `line` receives the results.
  ReferenceLine<float> y = line;
  const auto sum = [&](auto zero, const double* taps, int p, double lastTap, float lastPair) {
    using Real = decltype(zero);
    // The type of `zero` chooses the precision of the products and sums. The pairs are added as
    // float in either case, and the result is rounded to float once at the end.
    return static_cast<float>(Real(taps[0]) * y[p] + Real(taps[1]) * (y[p - 1] + y[p + 1]) +
                              Real(taps[2]) * (y[p - 2] + y[p + 2]) + Real(lastTap) * lastPair);
  };
  using Taps = SynthesisTaps97;
  const auto even = [&](auto zero, int p) { return sum(zero, Taps::kFirst, p, Taps::kFirst[3], y[p - 3] + y[p + 3]); };
  // Rows use double throughout. In a column of 12 from origin 0, the even positions 4, 6, 8 and 10
  // use float, and 0 and 2 use double.
  const auto isSingle = [&](int evenPosition) { return downColumn && evenPosition > y.i0 + 2 && evenPosition < y.i1; };
  const auto evenAt = [&](int p) { return isSingle(p) ? even(0.0F, p) : even(0.0, p); };
  const auto odd = [&](auto zero, int p) {
    // An odd sample combines nearby coefficients with the two finished even samples beside it,
    // which may lie just outside the line and are then computed from mirrored coefficients.
    return sum(zero, Taps::kSecond, p, Taps::kNeighbours, evenAt(p - 1) + evenAt(p + 1));
  };
  line.ForEach(0, [&](int p) { line[p] = evenAt(p); });
  // An odd sample takes the precision of the even position after it: in that column of 12, 3 to 9
  // use float, while 1 and 11 use double.
  line.ForEach(1, [&](int p) { line[p] = isSingle(p + 1) ? odd(0.0F, p) : odd(0.0, p); });
}

TEST_F(Wavelet97, VectorisedSynthesisKeepsItsPrecisionToTheBit) {
  for (const JP2KRect& box : {JP2KRect{0, 0, 75, 12}, {1, 1, 70, 12}, {1, 0, 41, 9}, {0, 1, 40, 9}}) {
    NoisePlane<float> plane(box);
    NoisePlane<float> expected = plane;
    // Rows come before columns, the reverse of analysis; rounding makes the order visible in the
    // last bits.
    for (bool rows : {true, false}) {
      FilterLines(expected, box, rows, [&](ReferenceLine<float>& line) { ExactSynthesis(line, !rows); });
    }
    InverseTransform97(plane.With(1), kUnitSteps);
    EXPECT_EQ(plane.samples, expected.samples) << DescribeRegion(box);
  }
}

TEST_F(Wavelet97, EachBandIsDividedByItsStepAndMeasured) {
  const NoisePlane<float> source({3, 1, 90, 36});
  NoisePlane<float> plain = source;
  NoisePlane<float> plane = source;
  tag_SubBand plainBands[7];
  tag_SubBand bands[7];
  ForwardTransform97(plain.With(2), kUnitSteps, plainBands);
  ForwardTransform97(plane.With(2), kTwoLevelSteps, bands);

  constexpr int kRanges[] = {8, 9, 9, 10, 9, 9, 10};
  for (int index = 0; index < 7; ++index) {
    SCOPED_TRACE(index);
    const tag_SubBand& band = bands[index];
    // For index 3 this is 2^(10 - 8) * (1 + 1024 / 2048) = 6.
    const double step = std::ldexp(1 + kMantissas[index] / 2048.0, kRanges[index] - kExponents[index]);
    EXPECT_FLOAT_EQ(band.step, step);
    EXPECT_EQ(band.Rb, kRanges[index]);
    double energy = 0;
    for (int y = 0; y < band.y1 - band.y0; ++y) {
      for (int i = y * plane.stride; i < y * plane.stride + band.x1 - band.x0; ++i) {
        ASSERT_FLOAT_EQ(band.data[i], plainBands[index].data[i] / step);
        // The energy is taken after the division, so sumSq is in units of squared steps.
        energy += band.data[i] * band.data[i];
      }
    }
    EXPECT_NEAR(band.sumSq, energy, energy * 1e-5);
  }

  InverseTransform97(plane.With(2), kTwoLevelSteps);
  EXPECT_LT(LargestDifference(plane, source), 1e-3);
}

TEST_F(Wavelet97, ResumedSynthesisDoesNotDequantiseTwice) {
  NoisePlane<float> whole({3, 1, 40, 36});
  const NoisePlane<float> coefficients = whole;
  InverseTransform97(whole.With(2), kTwoLevelSteps);
  for (int start = 0; start <= 2; ++start) {
    NoisePlane<float> plane = coefficients;
    WaveletPlane<float> lower = plane.With(start);
    // Shrinking only the box keeps the buffer and stride, so the first call works on the top-left
    // corner that the second resumes from. For start = 1 the box becomes {2, 1, 20, 18} and each
    // call runs one level.
    lower.box = Reduced(plane.box, 2 - start);
    InverseTransform97(lower, kTwoLevelSteps);
    InverseTransform97(plane.With(2), kTwoLevelSteps, start);
    EXPECT_EQ(plane.samples, whole.samples) << start;
  }
}

TEST_F(Wavelet97, AnEmptyLowestBandLeavesTheOthersAlone) {
  // The single column sits at odd position 1, so it is all high-pass and the lowest band has no
  // samples. An empty mask then has nothing to keep, and no mark may appear.
  NoisePlane<float> plain({1, 0, 2, 6});
  NoisePlane<float> masked = plain;
  const std::vector<signed char> nothing(plain.samples.size());
  std::vector<signed char> marks(RoiMaskSize(plain.stride, 6));
  tag_SubBand bands[4];
  ForwardTransform97(plain.With(1), kTwoLevelSteps, bands);
  ForwardTransform97(masked.With(1), kTwoLevelSteps, bands, {nothing.data(), marks.data()});
  EXPECT_EQ(masked.samples, plain.samples);
  EXPECT_EQ(bands[0].sumSq, 0);
  EXPECT_EQ(marks, std::vector<signed char>(marks.size()));
}

}  // namespace
