#include "geometry/image_geometry.h"

#include <algorithm>

#include "base/exception.h"
#include "base/memory.h"

namespace {

// Shifting a coordinate by more bits than this changes nothing further.
constexpr int64_t kCoordinateBits = 32;

int Saturated(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

int Mirrored(int coordinate, int edge) { return Saturated(int64_t{edge} - coordinate); }

int TileEdge(int origin, int index, int size) { return Saturated(origin + int64_t{index} * size); }

int TileAt(int coordinate, int origin, int size) { return QuorSafeSubtractPositivesThrow(coordinate, origin) / size; }

int CountTiles(int origin, int farEdge, int size) {
  return size < 1 || farEdge <= origin ? 0 : Saturated(CeilDiv64(int64_t{farEdge} - origin, size));
}

bool AllPositive(const int* values, int count) {
  return values != nullptr && count > 0 && *std::min_element(values, values + count) > 0;
}

bool DescribesComponents(const JP2KGeometryInitRec& values) {
  const int count = values.numComponents;
  return AllPositive(values.XRsiz, count) && AllPositive(values.YRsiz, count) && AllPositive(values.bitDepths, count);
}

bool AxisIsInconsistent(int farEdge, int imageOffset, int tileSize, int tileOffset) {
  return tileOffset < 0 || tileOffset > imageOffset || imageOffset >= int64_t{tileOffset} + tileSize ||
         imageOffset > farEdge;
}

}  // namespace

JP2KRect SubSampled(const JP2KRect& rect, int xStep, int yStep) {
  return {CeilDiv(rect.x0, xStep), CeilDiv(rect.y0, yStep), CeilDiv(rect.x1, xStep), CeilDiv(rect.y1, yStep)};
}

JP2KRect AtLevel(const JP2KRect& rect, int from, int to) {
  const auto levelsDown = static_cast<int>(std::clamp(int64_t{from} - to, -kCoordinateBits, kCoordinateBits));
  if (levelsDown >= 0) return Reduced(rect, levelsDown);
  const int64_t scale = int64_t{1} << -levelsDown;
  return {Saturated(rect.x0 * scale), Saturated(rect.y0 * scale), Saturated(rect.x1 * scale),
          Saturated(rect.y1 * scale)};
}

JP2KRect Turned(const JP2KRect& rect, JP2KImageDims canvas, JP2KImageOrientation orientation) {
  const JP2KRect mirror{Mirrored(rect.x1, canvas.width), Mirrored(rect.y1, canvas.height),
                        Mirrored(rect.x0, canvas.width), Mirrored(rect.y0, canvas.height)};
  switch (orientation) {
    case kJP2KTurn90: return {mirror.y0, rect.x0, mirror.y1, rect.x1};
    case kJP2KTurn180: return mirror;
    case kJP2KTurn270: return {rect.y0, mirror.x0, rect.y1, mirror.x1};
    default: return rect;
  }
}

JP2KRect TurnedBack(const JP2KRect& rect, JP2KImageDims canvas, JP2KImageOrientation orientation) {
  if (!SwapsAxes(orientation)) return Turned(rect, canvas, orientation);
  return Turned(rect, {canvas.height, canvas.width}, orientation == kJP2KTurn90 ? kJP2KTurn270 : kJP2KTurn90);
}

int IJP2KImageGeometry::InitImageGeometry(int xSiz, int ySiz, int xOsiz, int yOsiz, int xTsiz, int yTsiz, int xTOsiz,
                                          int yTOsiz, const int* xRsiz, const int* yRsiz, int components,
                                          const int* depths) {
  // The record's arrays are only read.
  return InitImageGeometry({components, const_cast<int*>(depths), xSiz, ySiz, xOsiz, yOsiz, const_cast<int*>(xRsiz),
                            const_cast<int*>(yRsiz), xTsiz, yTsiz, xTOsiz, yTOsiz});
}

int IJP2KImageGeometry::InitImageGeometry(const IJP2KImageGeometry* other) {
  if (other == nullptr) ThrowError(kJP2KInvalidArgument, kSiteGeometryWithoutSource, kJP2KSeverityLocal);
  return InitImageGeometry(*other);
}

int IJP2KImageGeometry::InitImageGeometry(const JP2KGeometryInitRec& values) {
  static_cast<JP2KGeometryInitRec&>(*this) = values;
  XRsiz = YRsiz = bitDepths = nullptr;
  numXTiles = CountTiles(XTOsiz, Xsiz, XTsiz);
  numYTiles = CountTiles(YTOsiz, Ysiz, YTsiz);
  const bool hasComponents = DescribesComponents(values);
  if (hasComponents) {
    XRsiz = NewCopy(values.XRsiz, numComponents);
    YRsiz = NewCopy(values.YRsiz, numComponents);
    bitDepths = NewCopy(values.bitDepths, numComponents);
  }
  const int64_t tiles = int64_t{numXTiles} * numYTiles;
  if (!hasComponents || tiles < 1 || tiles > INT32_MAX || ParamsAreInConsistent()) {
    ThrowError(kJP2KInvalidArgument, kSiteGeometryInconsistent, kJP2KSeverityLocal);
  }
  return kJP2KOk;
}

void IJP2KImageGeometry::Die() {
  Release(XRsiz);
  Release(YRsiz);
  Release(bitDepths);
}

bool IJP2KImageGeometry::ParamsAreInConsistent() const {
  return AxisIsInconsistent(Xsiz, XOsiz, XTsiz, XTOsiz) || AxisIsInconsistent(Ysiz, YOsiz, YTsiz, YTOsiz);
}

// Equations B-7 to B-10.
JP2KRect IJP2KImageGeometry::TileBox(int column, int row) const {
  const int x0 = TileEdge(XTOsiz, column, XTsiz);
  const int y0 = TileEdge(YTOsiz, row, YTsiz);
  return {std::max(x0, XOsiz), std::max(y0, YOsiz), std::min(TileEdge(x0, 1, XTsiz), Xsiz),
          std::min(TileEdge(y0, 1, YTsiz), Ysiz)};
}

JP2KRect IJP2KImageGeometry::TilesTouched(const JP2KRect& rect) const {
  return {TileAt(rect.x0, XTOsiz, XTsiz), TileAt(rect.y0, YTOsiz, YTsiz),
          QuorSafeAddPositivesThrow(TileAt(rect.x1 - 1, XTOsiz, XTsiz), 1),
          QuorSafeAddPositivesThrow(TileAt(rect.y1 - 1, YTOsiz, YTsiz), 1)};
}

JP2KRect IJP2KImageGeometry::TileCompBox(int tile, int component) const {
  return SubSampled(TileBox(tile), XRsiz[component], YRsiz[component]);
}

int IJP2KImageGeometry::GetTileBoundingBox(int column, int row, int* x0, int* x1, int* y0, int* y1) const {
  StoreBox(TileBox(column, row), x0, x1, y0, y1);
  return kJP2KOk;
}

int IJP2KImageGeometry::GetTileCompBoundingBox(int column, int row, int component, int* x0, int* x1, int* y0,
                                               int* y1) const {
  const JP2KRect box = TileBox(column, row);
  StoreBox(MapCanvasCoordRectToComponentRect(&box, component), x0, x1, y0, y1);
  return kJP2KOk;
}

void IJP2KImageGeometry::GetTileResolutionBoundingBox(int column, int row, int level, int levels, int* x0, int* x1,
                                                      int* y0, int* y1) const {
  StoreBox(AtLevel(TileBox(column, row), levels, level), x0, x1, y0, y1);
}

void IJP2KImageGeometry::GetTileResolutionBoundingBox(const JP2KRect* rect, int /*column*/, int /*row*/, int level,
                                                      int levels, int* x0, int* x1, int* y0, int* y1) const {
  StoreBox(AtLevel(*rect, levels, level), x0, x1, y0, y1);
}

void IJP2KImageGeometry::GetTileCompResolutionBoundingBox(int column, int row, int component, int level, int levels,
                                                          int* x0, int* x1, int* y0, int* y1) const {
  const JP2KRect box = TileBox(column, row);
  StoreBox(MapCanvasCoordRectToLowerResComponentRect(&box, component, levels, level), x0, x1, y0, y1);
}

void IJP2KImageGeometry::GetImageResolutionBoundingBox(int level, int levels, int* x0, int* x1, int* y0,
                                                       int* y1) const {
  StoreBox(ResolutionBox(level, levels), x0, x1, y0, y1);
}

JP2KRect IJP2KImageGeometry::MapCanvasCoordRectToComponentRect(const JP2KRect* rect, int component) const {
  return SubSampled(*rect, XRsiz[component], YRsiz[component]);
}

JP2KRect IJP2KImageGeometry::MapRectToLowerRes(const JP2KRect* rect, int from, int to) const {
  return AtLevel(*rect, from, to);
}

JP2KRect IJP2KImageGeometry::MapCanvasCoordRectToLowerResComponentRect(const JP2KRect* rect, int component, int from,
                                                                       int to) const {
  return AtLevel(MapCanvasCoordRectToComponentRect(rect, component), from, to);
}

int IJP2KImageGeometry::ComputeTransformedPoint(int x, int y, int* outX, int* outY, JP2KImageOrientation to) const {
  return ComputeTransformedPoint(x, y, kJP2KUpright, outX, outY, to);
}

int IJP2KImageGeometry::ComputeTransformedPoint(int x, int y, JP2KImageOrientation from, int* outX, int* outY,
                                                JP2KImageOrientation to) const {
  JP2KRect point{x, y, x, y};
  TransformRect(&point, from, to);
  *outX = point.x0;
  *outY = point.y0;
  return kJP2KOk;
}

int IJP2KImageGeometry::TransformRect(JP2KRect* rect, JP2KImageOrientation to) const {
  return TransformRect(rect, kJP2KUpright, to);
}

int IJP2KImageGeometry::TransformRect(JP2KRect* rect, JP2KImageOrientation from, JP2KImageOrientation to) const {
  if (rect != nullptr) *rect = ComputeTransformedRect(rect, from, to);
  return kJP2KOk;
}

JP2KRect IJP2KImageGeometry::ComputeTransformedRect(const JP2KRect* rect, JP2KImageOrientation to) const {
  return ComputeTransformedRect(rect, kJP2KUpright, to);
}

JP2KRect IJP2KImageGeometry::ComputeTransformedRect(const JP2KRect* rect, JP2KImageOrientation from,
                                                    JP2KImageOrientation to) const {
  if (rect == nullptr) return {-1, -1, -1, -1};
  const JP2KImageDims canvas{Xsiz, Ysiz};
  return Turned(TurnedBack(*rect, canvas, from), canvas, to);
}
