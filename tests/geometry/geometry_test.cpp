/*
 * Checks how a canvas is cut into tiles, how tiles are scaled to components and resolution levels,
 * and how rectangles turn with the image. The fixture holds one valid set of values, which the
 * tests use as it is or with a few fields changed. Expected boxes are written out as left, top,
 * right and bottom, with the right and bottom edges exclusive. A geometry that is initialised a
 * second time within a test goes through Die first.
 */
#include "base/scope_guards.h"
#include "geometry/tile_geometry.h"
#include "support/fixture.h"

namespace {

class Geometry : public HostTest {
 protected:
  int mDepths[2] = {8, 12};
  int mXSteps[2] = {1, 2};
  int mYSteps[2] = {1, 3};
  // A canvas of 100 by 60 with its image at (5, 3), in tiles of 32 by 25 from (2, 1).
  JP2KGeometryInitRec mValues{2, mDepths, 100, 60, 5, 3, mXSteps, mYSteps, 32, 25, 2, 1};
  Scoped<IJP2KImageGeometry> mGeometry;
};

TEST_F(Geometry, TilesCoverTheImageAndAreClippedToIt) {
  mGeometry.InitImageGeometry(mValues);
  // From the origin at 2, a width of 98 in tiles of 32 needs 4 columns; a height of 59 in tiles of
  // 25 needs 3 rows.
  ASSERT_EQ(mGeometry.numXTiles, 4);
  ASSERT_EQ(mGeometry.numYTiles, 3);
  EXPECT_EQ(mGeometry.TileBox(0), (JP2KRect{5, 3, 34, 26}));
  EXPECT_EQ(mGeometry.TileBox(11), (JP2KRect{98, 51, 100, 60}));
  // Each edge is divided by the component's step and rounded up: 5/2 gives 3, 3/3 gives 1, 34/2
  // gives 17 and 26/3 gives 9.
  EXPECT_EQ(mGeometry.TileCompBox(0, 1), (JP2KRect{3, 1, 17, 9}));
  int64_t area = 0;
  for (int tile = 0; tile < mGeometry.NumTiles(); ++tile) area += Area(mGeometry.TileBox(tile));
  EXPECT_EQ(area, Area(mGeometry.ImageBox()));
}

TEST_F(Geometry, HugeTilesAndCanvasesDoNotOverflow) {
  // The far edge of the tile would be at 2 + INT32_MAX, beyond an int, and has to be clipped to
  // the image all the same.
  mValues.XTsiz = mValues.YTsiz = INT32_MAX;
  mGeometry.InitImageGeometry(mValues);
  EXPECT_EQ(mGeometry.NumTiles(), 1);
  EXPECT_EQ(mGeometry.TileBox(0), mGeometry.ImageBox());

  mGeometry.Die();
  mValues.Xsiz = INT32_MAX;
  mValues.XTsiz = 1 << 30;
  mGeometry.InitImageGeometry(mValues);
  // Tile 1 starts at 2^30 + 2 and is clipped at 2^31 - 1. Rounding that edge up after halving
  // gives 2^30, but adding 1 to it before the division would overflow an int.
  EXPECT_EQ(mGeometry.TileCompBox(1, 1), (JP2KRect{(1 << 29) + 1, 1, 1 << 30, 20}));
}

TEST_F(Geometry, RefusesValuesThatDescribeNoCanvas) {
  using Values = JP2KGeometryInitRec;
  // The copies of the values share the fixture's arrays, so a fault points to these zeros instead
  // of writing into an array that the next case needs.
  static int zeros[2];
  // A tile width of 3 ends the first tile at 2 + 3 = 5, where the image begins, so that tile would
  // be empty. The last case has more tiles than an int can number.
  void (*const faults[])(Values&) = {
      [](Values& v) { v.XTsiz = 0; },         [](Values& v) { v.YTsiz = -1; },
      [](Values& v) { v.XTsiz = 3; },         [](Values& v) { v.YTOsiz = 4; },
      [](Values& v) { v.XTOsiz = -1; },       [](Values& v) { v.Xsiz = 4; },
      [](Values& v) { v.Ysiz = INT32_MIN; },  [](Values& v) { v.numComponents = 0; },
      [](Values& v) { v.XRsiz = nullptr; },   [](Values& v) { v.YRsiz = zeros; },
      [](Values& v) { v.bitDepths = zeros; }, [](Values& v) { v.Xsiz = v.Ysiz = INT32_MAX; }};
  for (const auto& fault : faults) {
    Values values = mValues;
    fault(values);
    const IJP2KException error = Thrown([&] { mGeometry.InitImageGeometry(values); });
    EXPECT_EQ(error.code, kJP2KInvalidArgument) << &fault - faults;
    EXPECT_EQ(error.line, 180);
    EXPECT_EQ(error.severity, kJP2KSeverityLocal);
    mGeometry.Die();
  }
  EXPECT_EQ(Thrown([&] { mGeometry.InitImageGeometry(nullptr); }).line, 233);
}

TEST_F(Geometry, ResolutionLevelsRoundUpExactlyAtAnyDepth) {
  // Level 0 of 3 divides by 8 and rounds up: 3 becomes 1, 18 becomes 3 and 7 becomes 1. The
  // highest level is the full size.
  EXPECT_EQ(AtLevel({3, 0, 18, 7}, 3, 0), (JP2KRect{1, 0, 3, 1}));
  EXPECT_EQ(AtLevel({3, 0, 18, 7}, 2, 2), (JP2KRect{3, 0, 18, 7}));
  // From 32 on the divisor cannot be had by shifting an int, as such a shift is undefined.
  for (const int levels : {15, 24, 25, 31, 32, 100}) {
    EXPECT_EQ(AtLevel({0, 1, 1, 32766}, levels, 0), (JP2KRect{0, 1, 1, 1})) << levels;
  }
}

TEST_F(Geometry, TurnsClockwiseAndBack) {
  mGeometry.InitImageGeometry(mValues);
  const JP2KRect upright{10, 20, 30, 45};
  // On the canvas of 100 by 60, a quarter turn takes (x, y) to (60 - y, x), so the top and bottom
  // at 20 and 45 become the right and left at 40 and 15. An angle of 45 counts as no turn.
  const std::pair<int, JP2KRect> turns[] = {
      {0, upright}, {90, {15, 10, 40, 30}}, {180, {70, 15, 90, 40}}, {270, {20, 70, 45, 90}}, {45, upright}};
  for (const auto& [from, source] : turns) {
    EXPECT_EQ(mGeometry.ComputeTransformedRect(&upright, from), source) << from;
    for (const auto& [to, target] : turns) {
      EXPECT_EQ(mGeometry.ComputeTransformedRect(&source, from, to), target) << from << " to " << to;
    }
  }
}

TEST_F(Geometry, TileGeometryDescribesOneComponentOfOneTile) {
  mGeometry.InitImageGeometry(mValues);
  IJP2KTileGeometry derived{};
  // Column 1 of row 2 is tile 2 * 4 + 1 = 9.
  derived.InitIJP2KTileGeometry(&mGeometry, 1, 1, 2);
  EXPECT_EQ(derived.tile, 9);
  EXPECT_EQ(derived.bitDepth, 12);

  IJP2KTileGeometry spelledOut{};
  // The edges are passed as left, right, top, bottom, unlike the order in JP2KRect.
  spelledOut.InitIJP2KTileGeometry(1, 9, 12, 2, 3, 17, 33, 17, 20, nullptr);
  EXPECT_EQ(spelledOut.box, derived.box);
  const JP2KRect tile = mGeometry.TileBox(9);
  // Level 2 of 3 halves the component box once more: 17 to 33 becomes 9 to 17, and 17 to 20
  // becomes 9 to 10.
  EXPECT_EQ(spelledOut.MapCanvasCoordRectToLowerResComponentRect(&tile, 3, 2), (JP2KRect{9, 9, 17, 10}));

  // Column 4 is one past the grid. The number is still 0 * 4 + 4, and the box starts at 2 + 4 * 32
  // = 130, to the right of its clipped edge.
  derived.InitIJP2KTileGeometry(&mGeometry, 0, 4, 0);
  EXPECT_EQ(derived.tile, 4);
  EXPECT_EQ(derived.box, (JP2KRect{130, 3, 100, 26}));
}

TEST_F(Geometry, ConstructorsSetUpWhatTheInitFormsDo) {
  mGeometry.InitImageGeometry(mValues);
  IJP2KImageGeometry built(100, 60, 5, 3, 32, 25, 2, 1, mXSteps, mYSteps, 2, mDepths);
  EXPECT_EQ(built.NumTiles(), mGeometry.NumTiles());
  EXPECT_EQ(built.TileCompBox(11, 1), mGeometry.TileCompBox(11, 1));
  EXPECT_NE(built.bitDepths, mDepths);
  built.Die();
  // The tile origin lies beyond the image origin once the component arrays are copied: nothing may stay behind.
  EXPECT_EQ(ThrownCode([&] { IJP2KImageGeometry(100, 60, 5, 3, 32, 25, 6, 1, mXSteps, mYSteps, 2, mDepths); }),
            kJP2KInvalidArgument);
  FailEachAllocation([&] {
    IJP2KImageGeometry copied(100, 60, 5, 3, 32, 25, 2, 1, mXSteps, mYSteps, 2, mDepths);
    copied.Die();
  });

  IJP2KTileGeometry derived{};
  derived.InitIJP2KTileGeometry(&mGeometry, 1, 9);
  for (const IJP2KTileGeometry& tileGeometry :
       {IJP2KTileGeometry(&mGeometry, 1, 1, 2), IJP2KTileGeometry(&mGeometry, 1, 9),
        IJP2KTileGeometry(1, 9, 12, 2, 3, 17, 33, 17, 20)}) {
    EXPECT_EQ(tileGeometry.allocator, nullptr);
    EXPECT_EQ(tileGeometry.tile, 9);
    EXPECT_EQ(tileGeometry.bitDepth, 12);
    EXPECT_EQ(tileGeometry.YRsiz, 3);
    EXPECT_EQ(tileGeometry.box, derived.box);
  }
}

}  // namespace
