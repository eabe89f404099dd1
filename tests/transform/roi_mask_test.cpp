/*
 * Checks that a region-of-interest mask, carried from samples to wavelet coefficients, marks
 * enough coefficients and, for one level, no surplus. The sufficiency test takes coefficients and
 * marks from one forward transform, corrupts what is unmarked, then inverts both planes and
 * compares them inside the region. The other tests pin exact mark patterns, the empty region and
 * behaviour under failed allocations.
 */
#include "transform/roi_mask.h"

#include "support/fixture.h"
#include "test_planes.h"
#include "transform/wavelet53.h"
#include "transform/wavelet97.h"

namespace {

using RoiMask = HostTest;

// The coefficient mask has its own size and stride, and its coordinate (0, 0) lies
// RoiMaskOrigin(stride) entries in, so look marks up through IsMarked and not by plane index. The
// pointers from Both last only as long as this object.
struct Masks {
  Masks(int planeStride, int rows) : stride(planeStride), spatial(stride * rows), wavelet(RoiMaskSize(stride, rows)) {}

  RoiMasks Both() { return {spatial.data(), wavelet.data()}; }
  bool IsMarked(int x, int y) const {
    return wavelet[RoiMaskOrigin(stride) + y * RoiMaskStride(stride) + x] == kRoiMark;
  }

  int stride;
  std::vector<signed char> spatial;
  std::vector<signed char> wavelet;
};

// Spoils every coefficient outside the mask, which must not reach any sample of the region.
template <class Sample, class Forward, class Inverse>
void ExpectRegionNeedsOnlyItsMask(Forward forward, Inverse inverse) {
  std::mt19937 random(1);
  for (const JP2KRect& box : AwkwardRegions()) {
    SCOPED_TRACE(DescribeRegion(box));
    NoisePlane<Sample> intact(box);
    Masks masks(intact.stride, Height(box));
    for (int i = 0; i < 1 + Area(box) / 500; ++i) {
      const int row = random() % Height(box);
      const int column = random() % Width(box);
      // Runs are 1 to 4 samples long and are cut at the right edge, so the spare samples that end
      // a row are never selected.
      std::fill_n(&masks.spatial[row * masks.stride + column], std::min(1 + i % 4, Width(box) - column), 1);
    }
    forward(intact.With(3), masks.Both());

    // Copying after the forward transform gives both planes the same coefficients.
    NoisePlane<Sample> spoilt = intact;
    for (int y = 0; y < Height(box); ++y) {
      for (int x = 0; x < Width(box); ++x) spoilt.At(x, y) += masks.IsMarked(x, y) ? 0 : 1000;
    }
    inverse(intact.With(3));
    inverse(spoilt.With(3));
    for (size_t i = 0; i < masks.spatial.size(); ++i) {
      ASSERT_TRUE(masks.spatial[i] == 0 || spoilt.samples[i] == intact.samples[i]) << i;
    }
  }
}

TEST_F(RoiMask, CoversTheRegionAtAnyOriginUnder53) {
  ExpectRegionNeedsOnlyItsMask<int>(ForwardTransform53, [](const auto& plane) { InverseTransform53(plane); });
}

TEST_F(RoiMask, CoversTheRegionAtAnyOriginUnder97) {
  tag_SubBand bands[kMaxBands];
  ExpectRegionNeedsOnlyItsMask<float>(
      [&](const auto& plane, const RoiMasks& masks) { ForwardTransform97(plane, {8}, bands, masks); },
      [](const auto& plane) { InverseTransform97(plane, {8}); });
}

TEST_F(RoiMask, MarksNoMoreThanASampleNeeds) {
  // The sample in column 8 and row 9 of 20 by 20, whose high bands start at 10.
  const struct {
    RoiLevelMarker markLevel;
    // For 5/3, low index 4 is position 8, and high indices 13 and 14 are positions 2 * 3 + 1 = 7
    // and 2 * 4 + 1 = 9, which is all that even column 8 needs. Odd row 9 also needs its
    // neighbours 8 and 10, and through them 7 and 11.
    std::string columns;
    std::string rows;
  } cases[] = {
      {GenerateROIMask_53, "....x........xx.....", "....xx.......xxx...."},
      {GenerateROIMask, "...xxx......xxxx....", "...xxxx.....xxxxx..."},
  };
  for (const auto& [markLevel, columns, rows] : cases) {
    Masks masks(20, 20);
    masks.spatial[9 * 20 + 8] = 1;
    markLevel(masks.spatial.data(), masks.wavelet.data(), 0, 20, 0, 20, 20, true);
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x)
        EXPECT_EQ(masks.IsMarked(x, y), columns[x] == 'x' && rows[y] == 'x') << x << ", " << y;
    }
  }
}

TEST_F(RoiMask, AnEmptyRegionKeepsTheLowestBandOnly) {
  for (int levels : {0, 2}) {
    Masks masks(12, 8);
    // With no sample selected, 2 levels leave 12 >> 2 = 3 by 8 >> 2 = 2 marks, and 0 levels mark
    // the whole plane.
    PropagateRoiMask(masks.Both(), {0, 0, 12, 8}, 12, levels, GenerateROIMask);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 12; ++x) EXPECT_EQ(masks.IsMarked(x, y), x < (12 >> levels) && y < (8 >> levels));
    }
  }
}

TEST_F(RoiMask, TransformsSurviveEveryFailedAllocation) {
  NoisePlane<int> ints({0, 0, 9, 9});
  NoisePlane<float> floats(ints.box);
  Masks masks(ints.stride, 9);
  tag_SubBand bands[kMaxBands];
  FailEachAllocation([&] {
    ForwardTransform53(ints.With(2), masks.Both());
    InverseTransform53(ints.With(2));
    ForwardTransform97(floats.With(2), {8}, bands, masks.Both());
    InverseTransform97(floats.With(2), {8});
  });
}

}  // namespace
