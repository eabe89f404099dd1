// Post-compression rate-distortion optimisation (ISO/IEC 15444-1 J.14.3): for each quality layer, the search for the
// one slope threshold at which the hulls of all code-blocks are cut.
#pragma once

#include <cstdint>

#include "buffers/buffer.h"

class JP2KBlkAllocator;
class JP2KProgressBarHandler;

// The PSNR of a picture without error.
inline constexpr float kPerfectPSNR = 100000;
// Visual weights apply to this many components.
inline constexpr int kWeightedComponents = 3;

// Both searches work on `numTileComps` tile-components, tile after tile, each given by the buffer of its code-block
// records and their count. There is a target for each layer, which counts the layers before it too. A layer whose
// target is 0 or less stays empty, and the last layer otherwise takes every pass that is left. A layer whose target
// lies beyond every threshold takes the best cut that it can, which for a target above all the passes is every pass.
// The slopes of a region's code-blocks count `weight` times.
//
// They return 0, having given every code-block new per-layer records from `layerPool`, or kJP2KCancelled, having left
// the records alone. `progress` may be null.
int PCRDOptimize_comp(JP2KBufID_I* const* records, const int* counts, int numTileComps, int numLayers, float weight,
                      const int* byteTargets, JP2KProgressBarHandler* progress, JP2KBlkAllocator* layerPool);

// The error is spread over `numSamples` samples of `depth` bits. `compCounts` holds the number of tile-components of
// each component, and with `useVisualWeights` the errors of the first components count `visualWeights` times.
int PCRDOptimize_comp(JP2KBufID_I* const* records, const int* counts, int numTileComps, int numLayers, float weight,
                      const float* psnrTargets, int64_t numSamples, int depth, const int* compCounts,
                      const float* visualWeights, bool useVisualWeights, JP2KProgressBarHandler* progress,
                      JP2KBlkAllocator* layerPool);

// Both say whether the host asks to cancel, which it cannot without a handler. If it does not, the second reports a
// step.
bool CheckCancelTask(const JP2KProgressBarHandler* progress);
bool UpdatePCRDProgress(int step, int /*numLayers*/, JP2KProgressBarHandler* progress);
