/*
 * Turns the distortions and byte counts of a code-block's passes into a hull of cut points, and
 * answers look-ups on it. FindConvexHull lists the points on the stack, prunes them in place and
 * only then stores the survivors, paged or in the pool. A look-up tells the two apart by
 * pooledVertices and walks the segments until one is not steeper than lambda. It can stop there
 * because, after pruning, the curve falls no more steeply in a later segment than in an earlier
 * one.
 */
#include "encoder/convex_hull.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>

#include "base/memory.h"
#include "encoder/encoder_buffer.h"
#include "jp2k/result.h"

namespace {

constexpr float kSlopeAboveAll = 1e12F;
// A hull keeps its count in a uint8_t, so this must stay below 256.
constexpr int kMaxVertices = 100;

struct VertexList {
  tag_hull_vertex vertices[kMaxVertices];
  int count;
};

float Slope(const tag_hull_vertex& from, const tag_hull_vertex& to) {
  return (to.distortion - from.distortion) / static_cast<float>(to.length - from.length);
}

// One point for each length at which the code-block can be cut. Passes that add no bytes come with the point before.
void ListTruncationPoints(const double* distortions, const int* increments, int count, VertexList& list) {
  // The clamp keeps a huge double within the range of float before the cast.
  const auto distortionAfter = [&](int pass) {
    return static_cast<float>(std::min<double>(distortions[pass], FLT_MAX));
  };
  list.vertices[0] = {distortionAfter(0), 0};
  list.count = 1;
  // Increments {0, 10, 0, 5} with distortions {100, 60, 50, 45} give (length 0, 100), (10, 50) and
  // (15, 45): pass 2 adds no bytes and just lowers the distortion at 10.
  for (int pass = 1; pass < count; ++pass) {
    const int length = list.vertices[list.count - 1].length;
    if (increments[pass] > 0) list.vertices[list.count++].length = static_cast<int16_t>(length + increments[pass]);
    list.vertices[list.count - 1].distortion = distortionAfter(pass);
  }
}

// Drops every point after which the curve falls more steeply than before it.
void PruneToHull(VertexList& list) {
  tag_hull_vertex* const hull = list.vertices;
  int kept = 1;
  // For (0, 100), (10, 90), (20, 40) the slopes are -1 and -5, so the middle point goes and one
  // segment of slope -3 remains. Points on a straight line stay.
  for (int i = 1; i < list.count; ++i) {
    const tag_hull_vertex next = list.vertices[i];
    while (kept > 1 && Slope(hull[kept - 2], hull[kept - 1]) > Slope(hull[kept - 1], next)) --kept;
    hull[kept++] = next;
  }
  list.count = kept;
}

void StoreVertices(const VertexList& list, tag_hull& hull) {
  if (TryAllocPaged(kHullBuffer, CheckedSize(list.count, sizeof(tag_hull_vertex)), &hull.vertexBuffer)) {
    const LockedBuffer<tag_hull_vertex> paged(&hull.vertexBuffer);
    std::copy_n(list.vertices, list.count, paged.data());
  } else {
    hull.pooledVertices = NewCopy(list.vertices, list.count, hull.pool);
  }
  hull.count = static_cast<uint8_t>(list.count);
}

}  // namespace

float gminlambda = kSlopeAboveAll;
float gmaxlambda = 0;

void ResetGlobalLambdaExtrema() {
  gminlambda = kSlopeAboveAll;
  gmaxlambda = 0;
}

int FindConvexHull(const double* distortions, const int* increments, int count, int /*lastIncrement*/, tag_hull* hull,
                   float* /*minLambda*/, float* minSlope, float* maxSlope, int /*blocksInFirstResolution*/,
                   int /*position*/, bool isRegion) {
  assert(count >= 1 && count <= kMaxVertices);
  VertexList list{};
  ListTruncationPoints(distortions, increments, count, list);
  PruneToHull(list);
  StoreVertices(list, *hull);
  hull->searchStart = 1;
  hull->isRegion = isRegion;

  for (int i = 1; i < list.count; ++i) {
    const float steepness = std::fabs(Slope(list.vertices[i - 1], list.vertices[i]));
    *minSlope = std::min(*minSlope, steepness);
    *maxSlope = std::max(*maxSlope, steepness);
  }
  return kJP2KOk;
}

void FindOptimalHullVertex(tag_hull* hull, float lambda, float weight, tag_hull_vertex* vertex, bool takeAll) {
  if (hull == nullptr) return;
  const bool isPaged = hull->pooledVertices == nullptr;
  const LockedBuffer<const tag_hull_vertex> paged(isPaged ? &hull->vertexBuffer : nullptr);
  const tag_hull_vertex* vertices = isPaged ? paged.data() : hull->pooledVertices;

  const float scale = hull->isRegion ? weight : 1.0F;
  // `end` counts the vertices taken, so the answer is the one before it. With steepnesses 5 and 2
  // and lambda 3 the walk from 1 stops at 2; a region's weight of 2 makes the second 4, and it
  // goes on to 3.
  int end = takeAll ? hull->count : hull->searchStart;
  while (end < hull->count && lambda < std::fabs(Slope(vertices[end - 1], vertices[end])) * scale) ++end;
  *vertex = vertices[end - 1];
}

int FindOptimalRate(tag_hull* hull, float lambda, float weight, bool takeAll) {
  tag_hull_vertex vertex{};
  FindOptimalHullVertex(hull, lambda, weight, &vertex, takeAll);
  return vertex.length;
}
