/*
 * Checks the reversible 5/3 wavelet transform against a plain lifting reference and against its
 * own inverse. ReferenceAnalysis drives StandardLifting over columns and then rows at each level,
 * and the results must match exactly because the arithmetic is on integers. Further tests cover
 * resumed synthesis, lone samples, wrapping sums, band descriptions and the single-signal
 * routines.
 */
#include "transform/wavelet53.h"

#include <climits>

#include "support/fixture.h"
#include "test_planes.h"
#include "transform/filter53.h"
#include "transform/transform_extras.h"

namespace {

using Wavelet53 = HostTest;

// ISO/IEC 15444-1 equation F-9.
void StandardLifting(ReferenceLine<int>& x) {
  // Odd positions must be finished first, because the even step reads their new values. Neighbours
  // beyond either end are mirrored onto stored samples, so they are up to date as well. The shifts
  // round down, also for negative sums.
  x.ForEach(1, [&](int p) { x[p] -= (x[p - 1] + x[p + 1]) >> 1; });
  x.ForEach(0, [&](int p) { x[p] += (x[p - 1] + x[p + 1] + 2) >> 2; });
}

TEST_F(Wavelet53, AnalysisIsTheStandardsAndSynthesisUndoesIt) {
  for (const JP2KRect& box : AwkwardRegions()) {
    // Zero levels must change nothing, and 32 goes on long after the widest region, 131 columns,
    // is down to one after 8 halvings.
    for (int levels : {0, 1, 3, 32}) {
      SCOPED_TRACE(DescribeRegion(box) + ", levels " + std::to_string(levels));
      const NoisePlane<int> source(box);
      NoisePlane<int> plane = source;
      NoisePlane<int> expected = source;
      ReferenceAnalysis(expected, levels, StandardLifting);

      ForwardTransform53(plane.With(levels));
      // Comparing whole vectors includes the spare samples after each row, which the transform
      // must leave as they were.
      ASSERT_EQ(plane.samples, expected.samples);
      InverseTransform53(plane.With(levels));
      ASSERT_EQ(plane.samples, source.samples);
    }
  }
}

TEST_F(Wavelet53, SynthesisResumesFromAnyResolution) {
  constexpr int kLevels = 4;
  const NoisePlane<int> source({5, 3, 60, 41});
  for (int done = 0; done <= kLevels; ++done) {
    NoisePlane<int> plane = source;
    // Analysing only the finest kLevels - done levels leaves a corner that looks as if `done`
    // synthesis levels had already run. With done = 1, three levels are analysed and the inverse
    // performs the remaining three of its four.
    ForwardTransform53(plane.With(kLevels - done));
    InverseTransform53(plane.With(kLevels), done);
    EXPECT_EQ(plane.samples, source.samples) << done;
  }
}

TEST_F(Wavelet53, HalvesALoneHighPassSampleTowardZero) {
  NoisePlane<int> plane({1, 0, 2, 1});
  plane.At(0, 0) = -7;
  InverseTransform53(plane.With(1));
  // Division gives -7 / 2 = -3, where an arithmetic shift would give -4.
  EXPECT_EQ(plane.At(0, 0), -3);
}

TEST_F(Wavelet53, StaysReversibleWhenSumsWrap) {
  // A lifting step can be undone even if it wraps, since the same amount is added and subtracted
  // modulo 2^32. The region stays clear of lone odd samples, whose halving would lose a bit: its
  // three levels filter 39 x 23, 19 x 12 and 9 x 6.
  const NoisePlane<int> source({1, 0, 40, 23}, INT_MAX);
  NoisePlane<int> plane = source;
  InverseTransform53(plane.With(3));
  ForwardTransform53(plane.With(3));
  EXPECT_EQ(plane.samples, source.samples);
}

TEST_F(Wavelet53, AnalysisDescribesItsBands) {
  NoisePlane<int> plane({3, 2, 30, 21});
  int* data = plane.samples.data();
  std::vector<int> exponents(7);
  std::vector<int> mantissas(7, -1);
  tag_IntSubBand bands[7] = {};
  ForwardWaveletTransform(data, plane.scratch.data(), 2, 3, 30, 2, 21, plane.stride, 19, 8, 0, exponents.data(),
                          mantissas.data(), bands, true);
  // Each exponent is the depth of 8 plus the gain of its band: 0 for LL, 1 for HL and LH, 2 for
  // HH. The mantissas start at -1 to show that the zeros are written.
  EXPECT_EQ(exponents, (std::vector<int>{8, 9, 9, 10, 9, 9, 10}));
  EXPECT_EQ(mantissas, std::vector<int>(7, 0));

  tag_Int32SubBand expected[7];
  GenerateSubBands(data, 3, 30, 2, 21, 2, plane.stride, 19, expected);
  for (int band = 0; band < 7; ++band) {
    EXPECT_EQ(RectOfBand(bands[band]), RectOfBand(expected[band])) << band;
    EXPECT_EQ(bands[band].data, expected[band].data) << band;
  }
}

TEST_F(Wavelet53, SingleSignalOperationsAgreeWithTheTransformInBothAddressings) {
  for (const JP2KRect& box : {JP2KRect{4, 0, 13, 1}, {1, 0, 3, 1}, {5, 0, 8, 1}, {3, 0, 4, 1}}) {
    SCOPED_TRACE(DescribeRegion(box));
    NoisePlane<int> plane(box);
    const int length = Width(box);
    const int before = ExtensionBefore53(box.x0);
    const std::vector<int> source(plane.samples.begin(), plane.samples.begin() + length);
    ForwardTransform53(plane.With(1));
    ReferenceLine<int> coefficients{box.x0, box.x1, {plane.samples.begin(), plane.samples.begin() + length}};

    // The same signal serves as a row, and as the second column of a plane that has two.
    const auto expectBoth = [&](auto alongRow, auto downColumn, const std::vector<int>& in,
                                const std::vector<int>& want) {
      // Relative output starts at index 0, absolute output at the signal's own origin. For origin
      // 4 the first result goes to row index 0 or 4, and to columns index 0 or 2 * 4 + 1 = 9.
      for (const bool relative : {true, false}) {
        std::vector<int> row(before + length + kExtensionAfter53);
        std::vector<int> columns(2 * length);
        std::vector<const int*> rows(row.size());
        std::vector<int> wantRow(box.x1);
        std::vector<int> wantColumns(2 * box.x1);
        for (int k = 0; k < length; ++k) {
          row[before + k] = columns[2 * k + 1] = in[k];
          // In relative mode the pointers already address the second column; otherwise they
          // address the first, and the column range 1 to 2 in the call selects the second.
          rows[before + k] = &columns[2 * k + (relative ? 1 : 0)];
          wantRow[relative ? k : box.x0 + k] = wantColumns[relative ? 2 * k : 2 * (box.x0 + k) + 1] = want[k];
        }
        std::vector<int> rowOut(wantRow.size());
        std::vector<int> columnsOut(wantColumns.size());
        alongRow(row.data(), rowOut.data(), box.x0, box.x1, before, kExtensionAfter53, relative);
        downColumn(rows.data(), columnsOut.data(), box.x0, box.x1, before, kExtensionAfter53, 1, 2, 2, relative);
        EXPECT_EQ(rowOut, wantRow);
        EXPECT_EQ(columnsOut, wantColumns);
      }
    };
    expectBoth(OneD_SD_5_3_Hor, OneD_SD_5_3_Ver, source, coefficients.values);
    // Analysis delivers low coefficients before high ones, but the synthesis routines take them
    // interleaved by position.
    coefficients.FromBandOrder();
    expectBoth(OneD_SR_5_3_Hor, OneD_SR_5_3_Ver, coefficients.values, source);
  }
}

}  // namespace
