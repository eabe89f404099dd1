#include "geometry/tile_geometry.h"

#include <algorithm>
#include <cassert>
#include <tuple>
#include <utility>

#include "jp2k/result.h"

namespace {

struct Span {
  int start;
  int end;
  int phase;
};

// One axis of SpreadOver: the rectangle's `start` and `end`, the tile's first column, the tile-component's samples.
Span SpreadAlong(int start, int end, int tileStart, int first, int stop, int step) {
  if (step == 1) return {start, end, 0};
  if (end <= start) return {first, first, 0};
  const int offset = start - tileStart;
  const int last = std::max(first, stop - 1);
  return {std::min(first + offset / step, last), std::min(first + (end - 1 - tileStart) / step + 2, stop),
          offset % step};
}

}  // namespace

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

SampleSpread IJP2KTileGeometry::SpreadOver(const JP2KRect& rect, int level, int levels) const {
  assert(imageGeometry != nullptr);
  const JP2KRect tileBox = AtLevel(imageGeometry->TileBox(tile), levels, level);
  const JP2KRect samples = ResolutionBox(level, levels);
  const Span x = SpreadAlong(rect.x0, rect.x1, tileBox.x0, samples.x0, samples.x1, XRsiz);
  const Span y = SpreadAlong(rect.y0, rect.y1, tileBox.y0, samples.y0, samples.y1, YRsiz);
  return {{x.start, y.start, x.end, y.end}, x.phase, y.phase};
}

JP2KRect IJP2KTileGeometry::MapStripToComponentRect(const JP2KRect* strip, int level, int levels) const {
  JP2KRect samples = MapCanvasCoordRectToComponentRect(strip);
  if (XRsiz == 1 && YRsiz == 1) return samples;
  const JP2KRect spread = AtLevel(SpreadOver(AtLevel(*strip, levels, level), level, levels).samples, level, levels);
  if (XRsiz != 1) std::tie(samples.x0, samples.x1) = std::pair(spread.x0, spread.x1);
  if (YRsiz != 1) std::tie(samples.y0, samples.y1) = std::pair(spread.y0, spread.y1);
  return Intersection(samples, box);
}

JP2KRect IJP2KTileGeometry::MapRectToLowerRes(const JP2KRect* rect, int from, int to) const {
  return AtLevel(*rect, from, to);
}

JP2KRect IJP2KTileGeometry::MapCanvasCoordRectToLowerResComponentRect(const JP2KRect* rect, int from, int to) const {
  return AtLevel(MapCanvasCoordRectToComponentRect(rect), from, to);
}
