/*
 * Checks the C interface to the tile geometry against boxes and points worked out by hand. The
 * fixture builds one geometry from small, uneven numbers, so that swapped axes, a wrong rounding
 * or a missed offset shows in the result. The tests read boxes from it at several scales, turn
 * points and rectangles within its canvas, copy it while allocations fail, and pass null. A test
 * may change the fixture's arrays freely, since GoogleTest makes a new fixture for each one.
 */
#include "geometry/rect.h"
#include "jp2k/geometry.h"
#include "support/fixture.h"

namespace {

// A canvas of 100 by 60 with its image at (5, 3), in tiles of 32 by 25 from (2, 1).
class GeometryApi : public HostTest {
 protected:
  GeometryApi() { EXPECT_EQ(JP2KImageGeometryInit(mGeometry, &mValues), kJP2KOk); }
  ~GeometryApi() override { JP2KImageGeometryDestroy(mGeometry); }

  // What an entry stores through its last four arguments.
  template <class Entry, class... Arguments>
  static JP2KRect BoxFrom(Entry entry, Arguments... arguments) {
    // The entries store x0, x1, y0, y1, while a braced JP2KRect lists x0, y0, x1, y1; passing
    // members by name keeps the two orders apart.
    JP2KRect box{};
    entry(arguments..., &box.x0, &box.x1, &box.y0, &box.y1);
    return box;
  }

  // `mValues` points at these arrays, so a later change to one of them shows through it.
  int mDepths[2] = {8, 12};
  int mXSteps[2] = {1, 2};
  int mYSteps[2] = {1, 3};
  JP2KGeometryInitRec mValues{2, mDepths, 100, 60, 5, 3, mXSteps, mYSteps, 32, 25, 2, 1};
  IJP2KImageGeometry* mGeometry = JP2KImageGeometryCreate();
};

TEST_F(GeometryApi, HandsOutBoxesAtEveryScale) {
  // Tile (1, 2) starts at x = 2 + 1 * 32 = 34 and y = 1 + 2 * 25 = 51; its lower edge, 76, is cut
  // to 60. Divided edges round up: 51 / 2 gives 26. Component 1 has steps of 2 and 3, so its top
  // is 51 / 3 = 17, and halved 9.
  const JP2KRect tile{34, 51, 66, 60};
  const JP2KRect halved{17, 26, 33, 30};
  const JP2KRect component{17, 17, 33, 20};
  const JP2KRect halvedComponent{9, 9, 17, 10};
  EXPECT_EQ(BoxFrom(JP2KImageGeometryGetTileBoundingBox, mGeometry, 1, 2), tile);
  EXPECT_EQ(BoxFrom(JP2KImageGeometryGetTileCompBoundingBox, mGeometry, 1, 2, 1), component);
  EXPECT_EQ(BoxFrom(JP2KImageGeometryGetTileResolutionBoundingBox, mGeometry, 1, 2, 2, 3), halved);
  EXPECT_EQ(BoxFrom(JP2KImageGeometryGetTileResolutionBoundingBoxOfRegion, mGeometry, &tile, 0, 0, 2, 3), halved);
  EXPECT_EQ(BoxFrom(JP2KImageGeometryGetTileCompResolutionBoundingBox, mGeometry, 1, 2, 1, 2, 3), halvedComponent);
  // Resolution 1 of 3 is two halvings down, so (5, 3) and (100, 60) are divided by 4 and rounded
  // up.
  EXPECT_EQ(BoxFrom(JP2KImageGeometryGetImageResolutionBoundingBox, mGeometry, 1, 3), (JP2KRect{2, 1, 25, 15}));
  EXPECT_EQ(JP2KImageGeometryMapRectToLowerRes(mGeometry, &tile, 3, 2), halved);
  EXPECT_EQ(JP2KImageGeometryMapCanvasCoordRectToLowerResComponentRect(mGeometry, &tile, 1, 3, 2), halvedComponent);

  IJP2KTileGeometry* tileGeometry = JP2KTileGeometryCreate();
  JP2KTileGeometryInit(tileGeometry, mGeometry, 1, JP2KImageGeometryGetTileNum(mGeometry, 1, 2));
  EXPECT_TRUE(JP2KTileGeometryRegionIsTile(tileGeometry, &component));
  EXPECT_FALSE(JP2KTileGeometryRegionIsTile(tileGeometry, &tile));
  EXPECT_EQ(BoxFrom(JP2KTileGeometryGetResolutionCoords, tileGeometry, 2, 3), halvedComponent);
  // The region is halved as it stands, without the component's steps, hence `halved` and not
  // `halvedComponent`.
  EXPECT_EQ(BoxFrom(JP2KTileGeometryGetResolutionCoordsofRegion, tileGeometry, &tile, 2, 3), halved);
  JP2KTileGeometryDestroy(tileGeometry);
}

TEST_F(GeometryApi, TurnsPointsAndRectangles) {
  int x = 0, y = 0;
  // The whole canvas of 100 by 60 turns, not just the image area: (10, 20) goes to (60 - 20, 10),
  // and on to (20, 100 - 10) at 270 degrees.
  JP2KImageGeometryComputeTransformedPoint(mGeometry, 10, 20, &x, &y, kJP2KTurn90);
  EXPECT_EQ(std::pair(x, y), std::pair(40, 10));
  JP2KImageGeometryComputeTransformedPointUsingOrientations(mGeometry, x, y, kJP2KTurn90, &x, &y, kJP2KTurn270);
  EXPECT_EQ(std::pair(x, y), std::pair(20, 90));

  JP2KRect rect{10, 20, 30, 45};
  // The quarter turn gives {15, 10, 40, 30}. At 180 degrees x runs from 100 - 30 to 100 - 10, and
  // y from 60 - 45 to 60 - 20.
  JP2KImageGeometryTransformRect(mGeometry, &rect, kJP2KTurn90);
  JP2KImageGeometryTransformRectUsingOrientations(mGeometry, &rect, kJP2KTurn90, kJP2KTurn180);
  EXPECT_EQ(rect, (JP2KRect{70, 15, 90, 40}));
  EXPECT_EQ(JP2KImageGeometryComputeTransformedRect(mGeometry, nullptr, kJP2KTurn90), (JP2KRect{-1, -1, -1, -1}));
}

TEST_F(GeometryApi, CopiesOwnTheirArraysAndReportFailuresAsCodes) {
  // The geometry was initialised while this depth was 12, so reading 12 from the copy below shows
  // that it does not look at this array.
  mDepths[1] = 0;
  FailEachAllocation([&] {
    IJP2KImageGeometry* copy = JP2KImageGeometryCreate();
    if (copy == nullptr) return;
    const int result = JP2KImageGeometryCopyInit(copy, mGeometry);
    EXPECT_EQ(result, gHost.allocation.struck() ? kJP2KOutOfMemory : kJP2KOk);
    JP2KGeometryInitRec values{};
    JP2KImageGeometryGetParams(&values, copy);
    EXPECT_TRUE(result != kJP2KOk || (values.bitDepths[1] == 12 && values.YRsiz[1] == 3 && values.XTOsiz == 2));
    JP2KImageGeometryDestroy(copy);
  });
  // `mValues` still points at the depth of 0 set above, which is what Init refuses here.
  IJP2KImageGeometry* refused = JP2KImageGeometryCreate();
  EXPECT_EQ(JP2KImageGeometryInit(refused, &mValues), kJP2KInvalidArgument);
  JP2KImageGeometryDestroy(refused);
}

TEST_F(GeometryApi, AnswersForNull) {
  EXPECT_EQ(JP2KImageGeometryInit(nullptr, &mValues), kJP2KInvalidArgument);
  EXPECT_EQ(JP2KImageGeometryCopyInit(nullptr, nullptr), kJP2KInvalidArgument);
  EXPECT_EQ(JP2KImageGeometryGetNumXTiles(nullptr), -1);
  EXPECT_EQ(JP2KImageGeometryGetYIndex(nullptr, 0), -1);
  EXPECT_TRUE(JP2KImageGeometryParamsAreInConsistent(nullptr));
  EXPECT_EQ(JP2KCopyRect(nullptr, nullptr), kJP2KInvalidArgument);
  JP2KImageGeometryGetParams(&mValues, nullptr);
  EXPECT_EQ(mValues.YTOsiz, 0);
  EXPECT_EQ(mValues.bitDepths, nullptr);
}

}  // namespace
