/*
 * Measures weighted squared errors of code-blocks and picks a hull vertex for a given lambda, with
 * both distortion functions summing through WeightedSquares.
 */
#include "encoder/code_block_extras.h"

#include <cfloat>

namespace {

template <class Error>
float WeightedSquares(int width, int height, float scale, float weight, Error errorAt) {
  float sum = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float error = errorAt(x, y);
      sum += weight * (error * error * scale) * weight;
    }
  }
  return sum;
}

}  // namespace

int GetResolutionLength(const int* lengths, int resolution) { return lengths[resolution]; }

void ResetResolutionLengths(int* /*lengths*/, int* /*starts*/) {}

void ComputeDistortion(const float* const* rows, int width, int height, float scale, float* distortion, float weight) {
  *distortion = WeightedSquares(width, height, scale, weight, [&](int x, int y) { return rows[y][x]; });
}

int computeDistortion(const uint32_t* const* rows, int lowPlane, int highPlane, int width, int height,
                      float* distortion, float scale, float weight, float offset) {
  const uint64_t lowBits = (uint64_t{1} << lowPlane) - 1;
  // With planes 2 to 4, lowBits is 3 and keptBits is 28. A value of 13 keeps 12 and loses 1, and
  // an offset of 0.5 turns that error into 1 - 1.5 = -0.5. Planes above `highPlane` count as lost.
  // The 64-bit shift lets plane 31 work.
  const uint64_t keptBits = ((uint64_t{2} << highPlane) - 1) & ~lowBits;
  *distortion = WeightedSquares(width, height, scale, weight, [&](int x, int y) {
    const auto lost = static_cast<float>(rows[y][x] & ~keptBits);
    return (rows[y][x] & keptBits) != 0 ? lost - static_cast<float>(lowBits) * offset : lost;
  });
  return height;
}

void FindOptimumRateDistortion(tag_hull* hull, float lambda, float /*weight*/, tag_hull_vertex* vertex) {
  // A lambda of 0 or less takes the largest float as its slope, which avoids the division by 0.
  FindOptimalHullVertex(hull, lambda > 0 ? 1 / lambda : FLT_MAX, 1, vertex, false);
}
