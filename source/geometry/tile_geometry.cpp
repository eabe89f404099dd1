#include "geometry/tile_geometry.h"

#include "jp2k/result.h"

int IJP2KTileGeometry::InitIJP2KTileGeometry(int componentIndex, int tileIndex, int depth, int xStep, int yStep, int x0,
                                             int x1, int y0, int y1, JP2KBlkAllocator* pool) {
  imageGeometry = nullptr;
  allocator = pool;
  component = componentIndex;
  tile = tileIndex;
  bitDepth = depth;
  XRsiz = xStep;
  YRsiz = yStep;
  box = {x0, y0, x1, y1};
  return kJP2KOk;
}

// The box is that of the column and the row as they are given, also for a column beyond the last one.
int IJP2KTileGeometry::InitIJP2KTileGeometry(const IJP2KImageGeometry* geometry, int componentIndex, int column,
                                             int row) {
  imageGeometry = geometry;
  component = componentIndex;
  tile = geometry->GetTileNum(column, row);
  bitDepth = geometry->bitDepths[component];
  XRsiz = geometry->XRsiz[component];
  YRsiz = geometry->YRsiz[component];
  box = SubSampled(geometry->TileBox(column, row), XRsiz, YRsiz);
  return kJP2KOk;
}

int IJP2KTileGeometry::InitIJP2KTileGeometry(const IJP2KImageGeometry* geometry, int componentIndex, int tileIndex) {
  InitIJP2KTileGeometry(geometry, componentIndex, geometry->GetXIndex(tileIndex), geometry->GetYIndex(tileIndex));
  tile = tileIndex;
  return kJP2KOk;
}

void IJP2KTileGeometry::GetResolutionCoords(int level, int levels, int* x0, int* x1, int* y0, int* y1) const {
  GetResolutionCoords(&box, level, levels, x0, x1, y0, y1);
}

void IJP2KTileGeometry::GetResolutionCoords(const JP2KRect* rect, int level, int levels, int* x0, int* x1, int* y0,
                                            int* y1) const {
  StoreBox(MapRectToLowerRes(rect, levels, level), x0, x1, y0, y1);
}

JP2KRect IJP2KTileGeometry::MapCanvasCoordRectToComponentRect(const JP2KRect* rect) const {
  return SubSampled(*rect, XRsiz, YRsiz);
}

JP2KRect IJP2KTileGeometry::MapRectToLowerRes(const JP2KRect* rect, int from, int to) const {
  return AtLevel(*rect, from, to);
}

JP2KRect IJP2KTileGeometry::MapCanvasCoordRectToLowerResComponentRect(const JP2KRect* rect, int from, int to) const {
  return AtLevel(MapCanvasCoordRectToComponentRect(rect), from, to);
}
