// Measures of code-blocks and look-ups in their records that the library itself does not need.
#pragma once

#include <cstdint>

#include "encoder/convex_hull.h"

int GetResolutionLength(const int* lengths, int resolution);
// Does nothing: EncodeImage overwrites both tables.
void ResetResolutionLengths(int* lengths, int* starts);

// The sum of the squared values, times `scale` and the square of `weight`.
void ComputeDistortion(const float* const* rows, int width, int height, float scale, float* distortion, float weight);
// The same of the errors that remain if only the bit-planes from `lowPlane` to `highPlane` are kept, and `offset` times
// the range of the bits below them is added to what is not 0. Returns `height`.
int computeDistortion(const uint32_t* const* rows, int lowPlane, int highPlane, int width, int height,
                      float* distortion, float scale, float weight, float offset);

// The vertex up to which every segment is steeper than 1 / lambda.
void FindOptimumRateDistortion(tag_hull* hull, float lambda, float /*weight*/, tag_hull_vertex* vertex);
