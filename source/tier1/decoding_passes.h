// The three coding passes of ISO/IEC 15444-1 D.3, decoding.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "tier1/patch_grid.h"

class JP2KDecDataMgr;
class MqCodeword;

// What the passes of a code-block work on.
struct PassTarget {
  PassTarget(int width, int height, bool verticallyCausal, float* running, int stride);

  // Sets the weight of the current bit-plane.
  void SetDelta(float delta) { steps = {0, delta, -delta}; }

  const unsigned int* significanceTable;
  const unsigned int* signTable;
  std::array<float, 3> steps;  // What a magnitude bit is worth: a 0, a 1, and a 1 of a negative sample.
  float* running;
  ptrdiff_t stride;
  ptrdiff_t offsetOfBit[64];  // From the first value of a patch to that of a sample.
  PatchGrid grid;
};

// Each pass is MQ-coded, or raw (D.6), as its second argument says.
void DecodeSignificancePass(PassTarget& target, MqCodeword& codeword);
void DecodeSignificancePass(PassTarget& target, JP2KDecDataMgr& source);
void DecodeRefinementPass(PassTarget& target, MqCodeword& codeword);
void DecodeRefinementPass(PassTarget& target, JP2KDecDataMgr& source);
void DecodeCleanupPass(PassTarget& target, MqCodeword& codeword);

// Whether the next four decisions are the segmentation symbol.
bool DecodeSegmentationSymbol(MqCodeword& codeword);
