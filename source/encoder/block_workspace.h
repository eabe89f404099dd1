// Takes one code-block after another through preparation and the coding passes, in memory that they all share.
#pragma once

#include <cstdint>

#include "tier1/block_preparation.h"
#include "tier1/column_contexts.h"
#include "tier1/sig_plane.h"

class JP2KArithEncoder;
struct __codingparams__;

// A code-block's coefficients, in units of their band's quantiser step.
struct BlockCoefficients {
  const float* data;
  int stride;
  int width;
  int height;
  float step;
  int mb;
  float backgroundStep;
};

// Entry k of each table belongs to pass k, counted from 1.
struct CodedBlock {
  static constexpr int kTableSize = 3 * kMaxEncodedBitPlanes + 1;

  int numPlanes;
  int numPasses;
  int length;
  bool holdsRegion;
  int passLengths[kTableSize];     // 0 where there is no pass.
  double distortions[kTableSize];  // Only if a hull is wanted. Entry 0 is the distortion of the uncoded block.
};

class BlockWorkspace {
 public:
  // For the code-block size of `coding`, which is at most 32 rows high.
  void Init(const __codingparams__& coding);
  void Die();

  // Appends the code-block to the sink of `mq`. The bytes up to the end of any pass are enough to decode that pass, and
  // do not end in 0xFF.
  CodedBlock Code(const BlockCoefficients& block, __codingparams__* coding, JP2KArithEncoder* mq);

 private:
  enum Plane { kSigns, kSignificance, kSnapshot, kRefined, kVisited, kNumPlanes };

  void CodeBitPlanes(const BlockCoefficients& block, const __codingparams__* coding, JP2KArithEncoder* mq,
                     CodedBlock& coded, int* truncationPoints);
  float* const* Errors() const { return mErrorStore != nullptr ? mErrors : nullptr; }

  __jp2ksigplane32__ mPlanes[kNumPlanes];
  uint32_t* mMagnitudes[kColumnRows];
  uint32_t* mBitPlanes[kMaxEncodedBitPlanes];
  float* mErrors[kColumnRows];
  uint32_t* mMagnitudeStore;
  uint32_t* mBitPlaneStore;
  float* mErrorStore;  // Null unless hulls are wanted.
};
