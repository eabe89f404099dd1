// Where one component of one tile lies, at full size and at each resolution level.
#pragma once

#include "geometry/image_geometry.h"

class JP2KBlkAllocator;

// The samples of a sub-sampled component that a rectangle of the canvas draws on, at one resolution level. A tile is
// upsampled from its first sample, which stands on the tile's first column and row, with one sample every XRsiz
// columns and YRsiz rows from there; a part of the tile is upsampled the same way.
struct SampleSpread {
  JP2KRect samples;  // Those under the rectangle and their neighbours to the right and below, in the tile-component.
  int phaseX;        // The columns between the first sample's column and the rectangle's first, less than XRsiz.
  int phaseY;
};

// Owns nothing.
struct IJP2KTileGeometry {
  const IJP2KImageGeometry* imageGeometry;  // Null when it was made from explicit values.
  JP2KBlkAllocator* allocator;              // The pool that this object came from, or null.
  int component;
  int tile;
  int bitDepth;
  int XRsiz;
  int YRsiz;
  JP2KRect box;  // In the component's coordinates.

  // The library makes its tile geometries from zeroed memory and initialises them, and never calls the other forms.
  // These set up the object as the Init forms of the same arguments do, for an object that no pool holds.
  IJP2KTileGeometry() = default;
  IJP2KTileGeometry(int componentIndex, int tileIndex, int depth, int xStep, int yStep, int x0, int x1, int y0, int y1);
  IJP2KTileGeometry(const IJP2KImageGeometry* geometry, int componentIndex, int column, int row);
  IJP2KTileGeometry(const IJP2KImageGeometry* geometry, int componentIndex, int tileIndex);

  // All return 0. The forms that take an image geometry leave `allocator` as it is.
  int InitIJP2KTileGeometry(int componentIndex, int tileIndex, int depth, int xStep, int yStep, int x0, int x1, int y0,
                            int y1, JP2KBlkAllocator* pool);
  int InitIJP2KTileGeometry(const IJP2KImageGeometry* geometry, int componentIndex, int column, int row);
  int InitIJP2KTileGeometry(const IJP2KImageGeometry* geometry, int componentIndex, int tileIndex);

  JP2KBlkAllocator* GetBlkAllocator() const { return allocator; }
  bool RegionIsTile(const JP2KRect* rect) const { return *rect == box; }

  JP2KRect ResolutionBox(int level, int levels) const { return AtLevel(box, levels, level); }
  void GetResolutionCoords(int level, int levels, int* x0, int* x1, int* y0, int* y1) const;
  void GetResolutionCoords(const JP2KRect* rect, int level, int levels, int* x0, int* x1, int* y0, int* y1) const;

  JP2KRect MapCanvasCoordRectToComponentRect(const JP2KRect* rect) const;
  // For a rectangle of this tile at `level` of `levels`. Needs the image geometry.
  SampleSpread SpreadOver(const JP2KRect& rect, int level, int levels) const;
  // The samples at full size that a strip of this tile, at full size on the canvas, needs for its output at `level`.
  // A sub-sampled axis takes those of SpreadOver, so that the strip is upsampled as its tile is.
  JP2KRect MapStripToComponentRect(const JP2KRect* strip, int level, int levels) const;
  JP2KRect MapRectToLowerRes(const JP2KRect* rect, int from, int to) const;
  JP2KRect MapCanvasCoordRectToLowerResComponentRect(const JP2KRect* rect, int from, int to) const;
};
