// Constructors of the geometries, which the library itself never calls.
#include "base/scope_guards.h"
#include "geometry/image_geometry.h"
#include "geometry/tile_geometry.h"

// The base record and the tile counts are cleared before anything can fail, because the guard may
// run Die on an object that InitImageGeometry has filled only in part.
IJP2KImageGeometry::IJP2KImageGeometry(int xSiz, int ySiz, int xOsiz, int yOsiz, int xTsiz, int yTsiz, int xTOsiz,
                                       int yTOsiz, const int* xRsiz, const int* yRsiz, int components,
                                       const int* depths)
    : JP2KGeometryInitRec{}, numXTiles(0), numYTiles(0) {
  // No one can call Die on an object whose constructor throws.
  ScopeExit release([this] { Die(); });
  InitImageGeometry(xSiz, ySiz, xOsiz, yOsiz, xTsiz, yTsiz, xTOsiz, yTOsiz, xRsiz, yRsiz, components, depths);
  release.Dismiss();
}

// Takes both x bounds first and then both y bounds, not two corners. The null allocator goes in as
// the last argument of the call.
IJP2KTileGeometry::IJP2KTileGeometry(int componentIndex, int tileIndex, int depth, int xStep, int yStep, int x0, int x1,
                                     int y0, int y1) {
  InitIJP2KTileGeometry(componentIndex, tileIndex, depth, xStep, yStep, x0, x1, y0, y1, nullptr);
}

// This form of the call takes no allocator, so the member is set to null before it runs.
IJP2KTileGeometry::IJP2KTileGeometry(const IJP2KImageGeometry* geometry, int componentIndex, int column, int row)
    : allocator(nullptr) {
  InitIJP2KTileGeometry(geometry, componentIndex, column, row);
}

IJP2KTileGeometry::IJP2KTileGeometry(const IJP2KImageGeometry* geometry, int componentIndex, int tileIndex)
    : allocator(nullptr) {
  InitIJP2KTileGeometry(geometry, componentIndex, tileIndex);
}
