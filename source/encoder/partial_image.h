// A tile-component as a decoder would rebuild it from the bit-planes that are written.
#pragma once

#include "geometry/rect.h"
#include "transform/step_sizes.h"

struct IJP2KPCRDInfo;

// How the maximum-shift method scales the magnitudes of a tile-component; both 0 if it is not used.
struct MaxShiftScaling {
  MaxShiftScaling() = default;
  MaxShiftScaling(const IJP2KPCRDInfo& result, int levels);

  int regionUp = 0;
  int backgroundDown = 0;  // Only where the two would not fit into 31 bit-planes together.
};

struct PartialImageJob {
  JP2KRect box;  // At full resolution.
  int levels;
  int level;  // The resolution level to rebuild.
  int codeBlockWidthExp;
  int codeBlockHeightExp;
  BandQuantization quantization;
  const IJP2KPCRDInfo* result;  // Says which bit-planes the written layers reach; null if all are written.
  MaxShiftScaling scaling;      // What has been done to the coefficients.
};

// `coefficients` is the Mallat plane of the whole tile-component, and `out` receives the samples of the level.
// `scratch` holds WaveletScratchSize samples for that level. Both return 0.
int GeneratePartialImage_53(int* out, const int* coefficients, int* scratch, const PartialImageJob& job);
int GeneratePartialImage_97(float* out, const float* coefficients, float* scratch, const PartialImageJob& job);
