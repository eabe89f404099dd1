/* The canvas of ISO/IEC 15444-1 Annex B: image area, tiles, components, resolution levels and orientations.
 *
 * Tiles are numbered in raster order. Of `levels` decomposition levels, resolution level 0 is the smallest picture and
 * level `levels` the full one. Boxes come back through four pointers, in the order x0, x1, y0, y1. Indices must lie in
 * range.
 *
 * Given NULL for an object or for a pointer that it reads or writes through, an entry does nothing and gives its
 * failure value: kJP2KInvalidArgument for a status, -1 for a number, 0 for a question, and four times -1 for a
 * rectangle. The same goes for a geometry that no initialisation has filled, where an entry needs its components. Where
 * an entry says otherwise about NULL, it holds. */
#ifndef JP2K_GEOMETRY_H
#define JP2K_GEOMETRY_H

#ifdef __cplusplus
extern "C" {
#endif

/* The canvas of an image: its area, tiles and components. Opaque. */
typedef struct IJP2KImageGeometry IJP2KImageGeometry;
/* One tile, or one component of one tile, of an image geometry, which should outlive it. Opaque; it owns nothing. */
typedef struct IJP2KTileGeometry IJP2KTileGeometry;

/* A rectangle; empty when x1 <= x0 or y1 <= y0. */
typedef struct JP2KRect {
  int x0; /* First column. */
  int y0; /* First row. */
  int x1; /* One past the last column. */
  int y1; /* One past the last row. */
} JP2KRect;

/* The size of a strip of region decoding, in output pixels. */
typedef struct JP2KImageDims {
  int width;  /* Samples across. */
  int height; /* Samples down. */
} JP2KImageDims;

/* A clockwise turn in degrees. The geometry takes any other value for upright. */
typedef int JP2KImageOrientation;
enum { kJP2KUpright = 0, kJP2KTurn90 = 90, kJP2KTurn180 = 180, kJP2KTurn270 = 270 };

/* The values of a geometry, named as in the SIZ marker segment. Each array has one entry for each component. */
typedef struct JP2KGeometryInitRec {
  int numComponents; /* At least 1. */
  int* bitDepths;    /* Bits in a sample. */
  int Xsiz;          /* Right edge of the image area. */
  int Ysiz;          /* Bottom edge of the image area. */
  int XOsiz;         /* Left edge of the image area. */
  int YOsiz;         /* Top edge of the image area. */
  int* XRsiz;        /* Horizontal sub-sampling factors, at least 1. */
  int* YRsiz;        /* Vertical sub-sampling factors, at least 1. */
  int XTsiz;         /* Tile width. */
  int YTsiz;         /* Tile height. */
  int XTOsiz;        /* Left edge of the first tile. */
  int YTOsiz;        /* Top edge of the first tile. */
} JP2KGeometryInitRec;

/* Copies a rectangle. Returns 0, or kJP2KInvalidArgument if either pointer is NULL. */
int JP2KCopyRect(JP2KRect* to, const JP2KRect* from);

/* ---- Image geometry ---- */

/* Makes an empty geometry, which the caller destroys; NULL without memory. */
IJP2KImageGeometry* JP2KImageGeometryCreate(void);
/* Releases a geometry, or nothing for NULL. Returns 0. */
int JP2KImageGeometryDestroy(IJP2KImageGeometry* geometry);

/* Fills an empty geometry, copying the arrays. Returns 0, kJP2KInvalidArgument for a NULL argument (having done
 * nothing) or for values that describe no canvas, or kJP2KOutOfMemory. */
int JP2KImageGeometryInit(IJP2KImageGeometry* geometry, const JP2KGeometryInitRec* values);
int JP2KImageGeometryCopyInit(IJP2KImageGeometry* geometry, const IJP2KImageGeometry* source);

/* Fills `values`, whose arrays are then the geometry's own and live as long as it does. A NULL geometry clears it. */
void JP2KImageGeometryGetParams(JP2KGeometryInitRec* values, const IJP2KImageGeometry* geometry);
/* 1 if the offsets and the tile size contradict one another, or for NULL; else 0. */
int JP2KImageGeometryParamsAreInConsistent(const IJP2KImageGeometry* geometry);

/* The tile grid: its columns and rows, a tile's number, and a tile's column and row. Each gives -1 for NULL. */
int JP2KImageGeometryGetNumXTiles(const IJP2KImageGeometry* geometry);
int JP2KImageGeometryGetNumYTiles(const IJP2KImageGeometry* geometry);
int JP2KImageGeometryGetTileNum(const IJP2KImageGeometry* geometry, int column, int row);
int JP2KImageGeometryGetXIndex(const IJP2KImageGeometry* geometry, int tile);
int JP2KImageGeometryGetYIndex(const IJP2KImageGeometry* geometry, int tile);

/* A tile's box on the canvas, and in the coordinates of one component. Both return 0, or kJP2KInvalidArgument. */
int JP2KImageGeometryGetTileBoundingBox(const IJP2KImageGeometry* geometry, int column, int row, int* x0, int* x1,
                                        int* y0, int* y1);
int JP2KImageGeometryGetTileCompBoundingBox(const IJP2KImageGeometry* geometry, int column, int row, int component,
                                            int* x0, int* x1, int* y0, int* y1);

/* At a resolution level: a tile's box, a canvas rectangle (`column` and `row` are not used), a tile's box in one
 * component, and the image area. Refused, they store nothing. */
void JP2KImageGeometryGetTileResolutionBoundingBox(const IJP2KImageGeometry* geometry, int column, int row, int level,
                                                   int levels, int* x0, int* x1, int* y0, int* y1);
void JP2KImageGeometryGetTileResolutionBoundingBoxOfRegion(const IJP2KImageGeometry* geometry, const JP2KRect* region,
                                                           int column, int row, int level, int levels, int* x0, int* x1,
                                                           int* y0, int* y1);
void JP2KImageGeometryGetTileCompResolutionBoundingBox(const IJP2KImageGeometry* geometry, int column, int row,
                                                       int component, int level, int levels, int* x0, int* x1, int* y0,
                                                       int* y1);
void JP2KImageGeometryGetImageResolutionBoundingBox(const IJP2KImageGeometry* geometry, int level, int levels, int* x0,
                                                    int* x1, int* y0, int* y1);

/* A rectangle taken down from resolution level `from` to level `to`, into a component's coordinates, or both. Every
 * coordinate is rounded up. */
JP2KRect JP2KImageGeometryMapRectToLowerRes(const IJP2KImageGeometry* geometry, const JP2KRect* rect, int from, int to);
JP2KRect JP2KImageGeometryMapCanvasCoordRectToComponentRect(const IJP2KImageGeometry* geometry, const JP2KRect* rect,
                                                            int component);
JP2KRect JP2KImageGeometryMapCanvasCoordRectToLowerResComponentRect(const IJP2KImageGeometry* geometry,
                                                                    const JP2KRect* rect, int component, int from,
                                                                    int to);

/* Turning within the canvas of Xsiz by Ysiz: from upright, or back from one orientation and on to another. The Compute
 * forms return a copy; the Transform forms work in place, ignore a NULL rectangle, and return 0, or
 * kJP2KInvalidArgument for a NULL geometry. */
JP2KRect JP2KImageGeometryComputeTransformedRect(const IJP2KImageGeometry* geometry, const JP2KRect* rect,
                                                 JP2KImageOrientation to);
JP2KRect JP2KImageGeometryComputeTransformedRectUsingOrientations(const IJP2KImageGeometry* geometry,
                                                                  const JP2KRect* rect, JP2KImageOrientation from,
                                                                  JP2KImageOrientation to);
int JP2KImageGeometryTransformRect(const IJP2KImageGeometry* geometry, JP2KRect* rect, JP2KImageOrientation to);
int JP2KImageGeometryTransformRectUsingOrientations(const IJP2KImageGeometry* geometry, JP2KRect* rect,
                                                    JP2KImageOrientation from, JP2KImageOrientation to);

/* The same for a point. Both return 0, or kJP2KInvalidArgument. */
int JP2KImageGeometryComputeTransformedPoint(const IJP2KImageGeometry* geometry, int x, int y, int* outX, int* outY,
                                             JP2KImageOrientation to);
int JP2KImageGeometryComputeTransformedPointUsingOrientations(const IJP2KImageGeometry* geometry, int x, int y,
                                                              JP2KImageOrientation from, int* outX, int* outY,
                                                              JP2KImageOrientation to);

/* ---- Tile geometry: one component of one tile ---- */

/* Makes an empty tile geometry, which the caller destroys; NULL without memory. */
IJP2KTileGeometry* JP2KTileGeometryCreate(void);
/* Releases a tile geometry, or nothing for NULL. Returns 0. */
int JP2KTileGeometryDestroy(IJP2KTileGeometry* tileGeometry);

/* Describes a component of the tile with this number, or in this column and row. Both return 0, or
 * kJP2KInvalidArgument. */
int JP2KTileGeometryInit(IJP2KTileGeometry* tileGeometry, const IJP2KImageGeometry* geometry, int component, int tile);
int JP2KTileGeometryInitUsingTileIndices(IJP2KTileGeometry* tileGeometry, const IJP2KImageGeometry* geometry,
                                         int component, int column, int row);

/* The tile-component's box, or a rectangle in the component's coordinates, at a resolution level. Refused, they store
 * nothing. */
void JP2KTileGeometryGetResolutionCoords(const IJP2KTileGeometry* tileGeometry, int level, int levels, int* x0, int* x1,
                                         int* y0, int* y1);
void JP2KTileGeometryGetResolutionCoordsofRegion(const IJP2KTileGeometry* tileGeometry, const JP2KRect* region,
                                                 int level, int levels, int* x0, int* x1, int* y0, int* y1);
/* 1 if the rectangle is exactly the tile-component's box, else 0. */
int JP2KTileGeometryRegionIsTile(const IJP2KTileGeometry* tileGeometry, const JP2KRect* region);

#ifdef __cplusplus
}
#endif

#endif
