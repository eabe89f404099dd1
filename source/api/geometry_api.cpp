#include "api/guard.h"
#include "base/memory.h"
#include "geometry/tile_geometry.h"

namespace {

constexpr int kNoAnswer = -1;
constexpr JP2KRect kNoRect{-1, -1, -1, -1};

bool HasTiles(const IJP2KImageGeometry* geometry) { return geometry != nullptr && geometry->numXTiles > 0; }

// Whether an initialisation has filled the geometry, so that it has tiles and the arrays of its components.
bool IsFilled(const IJP2KImageGeometry* geometry) {
  return HasTiles(geometry) && Given(geometry->XRsiz, geometry->YRsiz, geometry->bitDepths);
}

}  // namespace

int JP2KCopyRect(JP2KRect* to, const JP2KRect* from) {
  if (to == nullptr || from == nullptr) return kJP2KInvalidArgument;
  *to = *from;
  return kJP2KOk;
}

// ---- Image geometry ----

IJP2KImageGeometry* JP2KImageGeometryCreate() {
  return NullOnFailure([] { return NewZeroed<IJP2KImageGeometry>(); });
}

int JP2KImageGeometryDestroy(IJP2KImageGeometry* geometry) {
  Destroy(geometry);
  return kJP2KOk;
}

int JP2KImageGeometryInit(IJP2KImageGeometry* geometry, const JP2KGeometryInitRec* values) {
  if (geometry == nullptr || values == nullptr) return kJP2KInvalidArgument;
  return StatusOf([&] { return geometry->InitImageGeometry(*values); });
}

int JP2KImageGeometryCopyInit(IJP2KImageGeometry* geometry, const IJP2KImageGeometry* source) {
  if (geometry == nullptr || source == nullptr) return kJP2KInvalidArgument;
  return StatusOf([&] { return geometry->InitImageGeometry(source); });
}

void JP2KImageGeometryGetParams(JP2KGeometryInitRec* values, const IJP2KImageGeometry* geometry) {
  if (values != nullptr) *values = geometry != nullptr ? *geometry : IJP2KImageGeometry{};
}

int JP2KImageGeometryParamsAreInConsistent(const IJP2KImageGeometry* geometry) {
  return geometry == nullptr || geometry->ParamsAreInConsistent();
}

int JP2KImageGeometryGetNumXTiles(const IJP2KImageGeometry* geometry) {
  return geometry != nullptr ? geometry->numXTiles : kNoAnswer;
}

int JP2KImageGeometryGetNumYTiles(const IJP2KImageGeometry* geometry) {
  return geometry != nullptr ? geometry->numYTiles : kNoAnswer;
}

int JP2KImageGeometryGetTileNum(const IJP2KImageGeometry* geometry, int column, int row) {
  return geometry != nullptr ? geometry->GetTileNum(column, row) : kNoAnswer;
}

int JP2KImageGeometryGetXIndex(const IJP2KImageGeometry* geometry, int tile) {
  return HasTiles(geometry) ? geometry->GetXIndex(tile) : kNoAnswer;
}

int JP2KImageGeometryGetYIndex(const IJP2KImageGeometry* geometry, int tile) {
  return HasTiles(geometry) ? geometry->GetYIndex(tile) : kNoAnswer;
}

int JP2KImageGeometryGetTileBoundingBox(const IJP2KImageGeometry* geometry, int column, int row, int* x0, int* x1,
                                        int* y0, int* y1) {
  return AnsweredIf(Given(geometry, x0, x1, y0, y1), kJP2KInvalidArgument,
                    [&] { return geometry->GetTileBoundingBox(column, row, x0, x1, y0, y1); });
}

int JP2KImageGeometryGetTileCompBoundingBox(const IJP2KImageGeometry* geometry, int column, int row, int component,
                                            int* x0, int* x1, int* y0, int* y1) {
  return AnsweredIf(IsFilled(geometry) && Given(x0, x1, y0, y1), kJP2KInvalidArgument,
                    [&] { return geometry->GetTileCompBoundingBox(column, row, component, x0, x1, y0, y1); });
}

void JP2KImageGeometryGetTileResolutionBoundingBox(const IJP2KImageGeometry* geometry, int column, int row, int level,
                                                   int levels, int* x0, int* x1, int* y0, int* y1) {
  if (Given(geometry, x0, x1, y0, y1)) {
    geometry->GetTileResolutionBoundingBox(column, row, level, levels, x0, x1, y0, y1);
  }
}

void JP2KImageGeometryGetTileResolutionBoundingBoxOfRegion(const IJP2KImageGeometry* geometry, const JP2KRect* region,
                                                           int column, int row, int level, int levels, int* x0, int* x1,
                                                           int* y0, int* y1) {
  if (Given(geometry, region, x0, x1, y0, y1)) {
    geometry->GetTileResolutionBoundingBox(region, column, row, level, levels, x0, x1, y0, y1);
  }
}

void JP2KImageGeometryGetTileCompResolutionBoundingBox(const IJP2KImageGeometry* geometry, int column, int row,
                                                       int component, int level, int levels, int* x0, int* x1, int* y0,
                                                       int* y1) {
  if (IsFilled(geometry) && Given(x0, x1, y0, y1)) {
    geometry->GetTileCompResolutionBoundingBox(column, row, component, level, levels, x0, x1, y0, y1);
  }
}

void JP2KImageGeometryGetImageResolutionBoundingBox(const IJP2KImageGeometry* geometry, int level, int levels, int* x0,
                                                    int* x1, int* y0, int* y1) {
  if (Given(geometry, x0, x1, y0, y1)) geometry->GetImageResolutionBoundingBox(level, levels, x0, x1, y0, y1);
}

JP2KRect JP2KImageGeometryMapRectToLowerRes(const IJP2KImageGeometry* geometry, const JP2KRect* rect, int from,
                                            int to) {
  return AnsweredIf(Given(geometry, rect), kNoRect, [&] { return geometry->MapRectToLowerRes(rect, from, to); });
}

JP2KRect JP2KImageGeometryMapCanvasCoordRectToComponentRect(const IJP2KImageGeometry* geometry, const JP2KRect* rect,
                                                            int component) {
  return AnsweredIf(IsFilled(geometry) && Given(rect), kNoRect,
                    [&] { return geometry->MapCanvasCoordRectToComponentRect(rect, component); });
}

JP2KRect JP2KImageGeometryMapCanvasCoordRectToLowerResComponentRect(const IJP2KImageGeometry* geometry,
                                                                    const JP2KRect* rect, int component, int from,
                                                                    int to) {
  return AnsweredIf(IsFilled(geometry) && Given(rect), kNoRect,
                    [&] { return geometry->MapCanvasCoordRectToLowerResComponentRect(rect, component, from, to); });
}

JP2KRect JP2KImageGeometryComputeTransformedRect(const IJP2KImageGeometry* geometry, const JP2KRect* rect,
                                                 JP2KImageOrientation to) {
  return AnsweredIf(Given(geometry, rect), kNoRect, [&] { return geometry->ComputeTransformedRect(rect, to); });
}

JP2KRect JP2KImageGeometryComputeTransformedRectUsingOrientations(const IJP2KImageGeometry* geometry,
                                                                  const JP2KRect* rect, JP2KImageOrientation from,
                                                                  JP2KImageOrientation to) {
  return AnsweredIf(Given(geometry, rect), kNoRect, [&] { return geometry->ComputeTransformedRect(rect, from, to); });
}

int JP2KImageGeometryTransformRect(const IJP2KImageGeometry* geometry, JP2KRect* rect, JP2KImageOrientation to) {
  return AnsweredIf(Given(geometry), kJP2KInvalidArgument, [&] { return geometry->TransformRect(rect, to); });
}

int JP2KImageGeometryTransformRectUsingOrientations(const IJP2KImageGeometry* geometry, JP2KRect* rect,
                                                    JP2KImageOrientation from, JP2KImageOrientation to) {
  return AnsweredIf(Given(geometry), kJP2KInvalidArgument, [&] { return geometry->TransformRect(rect, from, to); });
}

int JP2KImageGeometryComputeTransformedPoint(const IJP2KImageGeometry* geometry, int x, int y, int* outX, int* outY,
                                             JP2KImageOrientation to) {
  return AnsweredIf(Given(geometry, outX, outY), kJP2KInvalidArgument,
                    [&] { return geometry->ComputeTransformedPoint(x, y, outX, outY, to); });
}

int JP2KImageGeometryComputeTransformedPointUsingOrientations(const IJP2KImageGeometry* geometry, int x, int y,
                                                              JP2KImageOrientation from, int* outX, int* outY,
                                                              JP2KImageOrientation to) {
  return AnsweredIf(Given(geometry, outX, outY), kJP2KInvalidArgument,
                    [&] { return geometry->ComputeTransformedPoint(x, y, from, outX, outY, to); });
}

// ---- Tile geometry ----

IJP2KTileGeometry* JP2KTileGeometryCreate() {
  return NullOnFailure([] { return NewZeroed<IJP2KTileGeometry>(); });
}

int JP2KTileGeometryDestroy(IJP2KTileGeometry* tileGeometry) {
  Release(tileGeometry);
  return kJP2KOk;
}

int JP2KTileGeometryInit(IJP2KTileGeometry* tileGeometry, const IJP2KImageGeometry* geometry, int component, int tile) {
  return AnsweredIf(Given(tileGeometry) && IsFilled(geometry), kJP2KInvalidArgument,
                    [&] { return tileGeometry->InitIJP2KTileGeometry(geometry, component, tile); });
}

int JP2KTileGeometryInitUsingTileIndices(IJP2KTileGeometry* tileGeometry, const IJP2KImageGeometry* geometry,
                                         int component, int column, int row) {
  return AnsweredIf(Given(tileGeometry) && IsFilled(geometry), kJP2KInvalidArgument,
                    [&] { return tileGeometry->InitIJP2KTileGeometry(geometry, component, column, row); });
}

void JP2KTileGeometryGetResolutionCoords(const IJP2KTileGeometry* tileGeometry, int level, int levels, int* x0, int* x1,
                                         int* y0, int* y1) {
  if (Given(tileGeometry, x0, x1, y0, y1)) tileGeometry->GetResolutionCoords(level, levels, x0, x1, y0, y1);
}

void JP2KTileGeometryGetResolutionCoordsofRegion(const IJP2KTileGeometry* tileGeometry, const JP2KRect* region,
                                                 int level, int levels, int* x0, int* x1, int* y0, int* y1) {
  if (Given(tileGeometry, region, x0, x1, y0, y1)) {
    tileGeometry->GetResolutionCoords(region, level, levels, x0, x1, y0, y1);
  }
}

int JP2KTileGeometryRegionIsTile(const IJP2KTileGeometry* tileGeometry, const JP2KRect* region) {
  return AnsweredIf(Given(tileGeometry, region), false, [&] { return tileGeometry->RegionIsTile(region); });
}
