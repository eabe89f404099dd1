// The lower convex hull of a code-block's distortion over its length, on which rate control picks truncation points.
#pragma once

#include <cstdint>

#include "buffers/buffer.h"

class JP2KBlkAllocator;

struct tag_hull_vertex {
  float distortion;  // What remains if the code-block is cut here.
  int16_t length;    // The bytes up to the cut.
};

// A hull needs no release of its own: it and its vertices go with their pool and with the paged buffer manager.
struct tag_hull {
  JP2KBufID_I vertexBuffer;  // Without a tag if the paged buffer manager could not take the vertices.
  uint8_t count;
  uint8_t searchStart;
  uint8_t isRegion;                 // Look-ups weight the slopes of this hull.
  JP2KBlkAllocator* pool;           // Set by the maker of the record: where vertices go that cannot be paged.
  tag_hull_vertex* pooledVertices;  // Null if they are paged.
};

// The smallest and the largest slope of all hulls made since the last reset.
extern float gminlambda;
extern float gmaxlambda;
void ResetGlobalLambdaExtrema();

// Builds `hull` and widens the range of slopes. Both arrays have `count` entries: the distortion after k passes, and
// the bytes that pass k adds (0 for k = 0). Returns 0; throws if the vertices cannot be stored.
int FindConvexHull(const double* distortions, const int* increments, int count, int /*lastIncrement*/, tag_hull* hull,
                   float* /*minLambda*/, float* minSlope, float* maxSlope, int /*blocksInFirstResolution*/,
                   int /*position*/, bool isRegion);

// The vertex up to which every segment is steeper than `lambda`, or with `takeAll` the last one. The slopes of a
// region's hull count `weight` times. A null hull leaves `vertex` alone. Throws if the temporary stream fails.
void FindOptimalHullVertex(tag_hull* hull, float lambda, float weight, tag_hull_vertex* vertex, bool takeAll);
// The length of that vertex; 0 for a null hull.
int FindOptimalRate(tag_hull* hull, float lambda, float weight, bool takeAll);
