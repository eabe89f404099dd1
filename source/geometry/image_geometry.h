// The canvas of ISO/IEC 15444-1 Annex B: its tiles, its components, their resolution levels, and turns of the output.
#pragma once

#include "geometry/rect.h"
#include "jp2k/geometry.h"

// Hands out a box in the order that all the geometry's operations share.
inline void StoreBox(const JP2KRect& box, int* x0, int* x1, int* y0, int* y1) {
  *x0 = box.x0;
  *x1 = box.x1;
  *y0 = box.y0;
  *y1 = box.y1;
}

// A canvas rectangle in the coordinates of a sub-sampled component (equation B-12).
JP2KRect SubSampled(const JP2KRect& rect, int xStep, int yStep);
// A rectangle of resolution level `from` at level `to`, rounded up (equation B-14). A finer level scales it up.
JP2KRect AtLevel(const JP2KRect& rect, int from, int to);

// An upright rectangle turned clockwise within a canvas whose far edges are `canvas`, and the way back. In both,
// `canvas` is the upright size.
JP2KRect Turned(const JP2KRect& rect, JP2KImageDims canvas, JP2KImageOrientation orientation);
JP2KRect TurnedBack(const JP2KRect& rect, JP2KImageDims canvas, JP2KImageOrientation orientation);

// The inherited arrays are the geometry's own copies. All fields are read-only between Init and Die.
struct IJP2KImageGeometry : JP2KGeometryInitRec {
  int numXTiles;
  int numYTiles;

  // The library makes its geometries from zeroed memory and initialises them, and never calls the second form.
  IJP2KImageGeometry() = default;
  // InitImageGeometry on a cleared object; if that throws, the arrays it took are given back first.
  IJP2KImageGeometry(int xSiz, int ySiz, int xOsiz, int yOsiz, int xTsiz, int yTsiz, int xTOsiz, int yTOsiz,
                     const int* xRsiz, const int* yRsiz, int components, const int* depths);

  // These return 0, or throw kJP2KInvalidArgument for values that describe no canvas. Die is due after a failure too.
  int InitImageGeometry(int xSiz, int ySiz, int xOsiz, int yOsiz, int xTsiz, int yTsiz, int xTOsiz, int yTOsiz,
                        const int* xRsiz, const int* yRsiz, int components, const int* depths);
  int InitImageGeometry(const IJP2KImageGeometry* other);
  int InitImageGeometry(const JP2KGeometryInitRec& values);
  void Die();
  bool ParamsAreInConsistent() const;

  int NumTiles() const { return numXTiles * numYTiles; }
  int GetTileNum(int column, int row) const { return row * numXTiles + column; }
  int GetXIndex(int tile) const { return tile % numXTiles; }
  int GetYIndex(int tile) const { return tile / numXTiles - (GetXIndex(tile) < 0 ? 1 : 0); }  // Rounded down.

  // Boxes as values.
  JP2KRect ImageBox() const { return {XOsiz, YOsiz, Xsiz, Ysiz}; }
  JP2KRect TileBox(int column, int row) const;
  JP2KRect TileBox(int tile) const { return TileBox(GetXIndex(tile), GetYIndex(tile)); }
  // The columns and rows of the tiles that a rectangle within the image area touches; it must not be empty.
  JP2KRect TilesTouched(const JP2KRect& rect) const;
  JP2KRect TileCompBox(int tile, int component) const;
  // The image area at a resolution level.
  JP2KRect ResolutionBox(int level, int levels) const { return AtLevel(ImageBox(), levels, level); }

  // Boxes through pointers.
  int GetTileBoundingBox(int column, int row, int* x0, int* x1, int* y0, int* y1) const;
  int GetTileCompBoundingBox(int column, int row, int component, int* x0, int* x1, int* y0, int* y1) const;
  void GetTileResolutionBoundingBox(int column, int row, int level, int levels, int* x0, int* x1, int* y0,
                                    int* y1) const;
  void GetTileResolutionBoundingBox(const JP2KRect* rect, int column, int row, int level, int levels, int* x0, int* x1,
                                    int* y0, int* y1) const;
  void GetTileCompResolutionBoundingBox(int column, int row, int component, int level, int levels, int* x0, int* x1,
                                        int* y0, int* y1) const;
  void GetImageResolutionBoundingBox(int level, int levels, int* x0, int* x1, int* y0, int* y1) const;

  JP2KRect MapCanvasCoordRectToComponentRect(const JP2KRect* rect, int component) const;
  JP2KRect MapRectToLowerRes(const JP2KRect* rect, int from, int to) const;
  JP2KRect MapCanvasCoordRectToLowerResComponentRect(const JP2KRect* rect, int component, int from, int to) const;

  // Turns within Xsiz by Ysiz: from upright, or back from one orientation and on to another. A null rectangle is
  // ignored by TransformRect, and gives four times -1 from ComputeTransformedRect.
  int ComputeTransformedPoint(int x, int y, int* outX, int* outY, JP2KImageOrientation to) const;
  int ComputeTransformedPoint(int x, int y, JP2KImageOrientation from, int* outX, int* outY,
                              JP2KImageOrientation to) const;
  int TransformRect(JP2KRect* rect, JP2KImageOrientation to) const;
  int TransformRect(JP2KRect* rect, JP2KImageOrientation from, JP2KImageOrientation to) const;
  JP2KRect ComputeTransformedRect(const JP2KRect* rect, JP2KImageOrientation to) const;
  JP2KRect ComputeTransformedRect(const JP2KRect* rect, JP2KImageOrientation from, JP2KImageOrientation to) const;
};
