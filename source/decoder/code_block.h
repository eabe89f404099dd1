// What is known of one code-block between packets, and the step from its coded bytes to its coefficients.
#pragma once

#include <cstdint>

#include "decoder/decode_params.h"

class TilePartReader;
struct BlockResumeState;

inline constexpr int kNoCodeBlk = -1;
inline constexpr uint32_t kNoSlot = UINT32_MAX;

// A tree has a great many of these, so it holds only the contribution of the packet at hand, not one for each layer.
struct __codeblkdecinfo__ {
  // From the packet headers.
  int* passLengths;  // With several segments: each length read, at the last pass that it covers. From allocator A.
  int numPasses;     // Of all headers so far; 0 until the first inclusion.
  int newLength;     // The contribution of the packet at hand.
  int nextIncluded;  // The next code-block of this band part in that packet, or kNoCodeBlk.
  uint8_t newPasses;
  uint8_t bitPlanes;  // 0 for a code-block that cannot be decoded.
  uint8_t lblock;

  // From the packet bodies.
  uint8_t decodedPasses;
  uint8_t pendingPasses;    // Received, but not yet decoded.
  uint8_t lastLayerPasses;  // What `lastLayer` contributed.
  uint16_t lastLayer;
  uint8_t* leftover;  // A zero, and then the bytes that are not yet consumed.
  int leftoverLength;
  int leftoverCapacity;
  BlockResumeState* state;  // Only for a code-block that is decoded in several runs.
  bool waitsForAllBytes;    // An early run has had to be taken back.

  // Region decoding.
  bool slotKept;   // The slot still holds the coefficients.
  int slotOffset;  // In samples.
};

inline uint8_t* LeftoverBytes(const __codeblkdecinfo__& block) { return block.leftover + 1; }

// Where a code-block's coefficients go, and how it is coded.
struct CodeBlkSite {
  float* samples;
  int stride;
  int width;
  int height;
  int band;
  JP2KDecodeParams* params;
};

// For a record that has seen no packet.
void InitializeCodeBlkDecInfo(__codeblkdecinfo__* block);
// Gives a code-block that a strip touches its slot. One that does not keep the slot's coefficients is read again from
// its first contribution on, and keeps only what the packet headers have told.
void GiveSlot(__codeblkdecinfo__* block, int slotOffset, bool slotKept);
// With `keepLayers` only the coded data and the decoder's state go, and what the packet headers have told stays.
void FreeCodeBlkDecInfo(__codeblkdecinfo__* block, JP2KBlkAllocator* allocator);
void FreeCodeBlkDecInfo(__codeblkdecinfo__* block, JP2KBlkAllocator* allocator, bool keepLayers);

// Each takes the contribution that the packet header announced; one that has not arrived whole is dropped. The first
// decodes as much as is worth decoding, the second nothing yet, and the third passes over it.
int DecodeCodeBlk(__codeblkdecinfo__* block, int layer, TilePartReader* reader, const CodeBlkSite& site);
void KeepCodeBlk(__codeblkdecinfo__* block, int layer, TilePartReader* reader);
void SkipCodeBlk(const __codeblkdecinfo__* block, TilePartReader* reader);

// When no more contributions come: decodes what is pending and leaves the final coefficients.
void FinishCodeBlk(__codeblkdecinfo__* block, const CodeBlkSite& site);
inline bool IsUnfinished(const __codeblkdecinfo__& block) { return block.pendingPasses + block.decodedPasses != 0; }
