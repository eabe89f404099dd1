/*
 * Checks how a region is split into wavelet bands: the rectangle of each band, its offset in the
 * shared plane, and that the bands together fill the plane without overlap.
 */
#include "transform/band_table.h"

#include <gtest/gtest.h>

#include "test_planes.h"
#include "transform/transform_extras.h"

namespace {

TEST(BandTable, AnOddOriginStartsWithAHighPassSample) {
  tag_SubBand bands[4];
  // Columns 1 to 5 hold two even samples, which go to the low band, and three odd ones for the
  // high band. The high band thus starts at offset 2, and the lower bands at 2 rows * stride 10 =
  // 20.
  FindSubbandCoords(1, 6, 0, 3, 1, 10, 3, bands);
  const JP2KRect rects[] = {{1, 0, 3, 2}, {0, 0, 3, 2}, {1, 0, 3, 1}, {0, 0, 3, 1}};
  const int offsets[] = {0, 2, 20, 22};
  for (int band = 0; band < 4; ++band) {
    EXPECT_EQ(RectOfBand(bands[band]), rects[band]) << band;
    EXPECT_EQ(bands[band].offset, offsets[band]) << band;
  }
}

TEST(BandTable, BandsCoverThePlaneExactlyOnce) {
  for (const JP2KRect& box : AwkwardRegions()) {
    for (int levels : {0, 2, 15, 32}) {
      std::vector<int> visits(Area(box));
      tag_SubBand bands[kMaxBands];
      FindSubbandCoords(box, levels, bands);
      for (int band = 0; band < NumBands(levels); ++band) {
        const JP2KRect rect = RectOfBand(bands[band]);
        for (int y = 0; y < Height(rect); ++y) {
          // at() turns an offset beyond the plane into a failure instead of a stray write. Empty
          // bands add no visits.
          for (int x = 0; x < Width(rect); ++x) ++visits.at(bands[band].offset + y * Width(box) + x);
        }
      }
      ASSERT_EQ(visits, std::vector<int>(Area(box), 1)) << DescribeRegion(box) << ", levels " << levels;
    }
  }
}

TEST(BandTable, ChangeCoordSystemKeepsToTheOriginOnEntry) {
  tag_SubBand band{};
  SetBandRects({5, 8, 20, 30}, 0, &band);
  ChangeCoordSystem(&band, 2);
  EXPECT_EQ(RectOfBand(band), (JP2KRect{2, 2, 16, 22}));
}

}  // namespace
