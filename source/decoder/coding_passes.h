// Counting the coding passes of a code-block: its segments (ISO/IEC 15444-1 D.4 and D.6), and how many to decode when.
#pragma once

#include "decoder/code_block.h"
#include "tier1/block_decoder.h"

// Passes are numbered from 0, the cleanup pass of the top bit-plane.
inline constexpr int kFirstRawPass = 10;
constexpr int PassesOfBitPlanes(int bitPlanes) { return kPassesPerBitPlane * (bitPlanes - 1) + 1; }
inline constexpr int kMaxCodingPasses = PassesOfBitPlanes(kMaxDecodedBitPlanes);
static_assert(kMaxCodingPasses <= UINT8_MAX, "a code-block counts its decoded and pending passes in bytes");

constexpr int PassType(int pass) { return (pass + kCleanupPass) % kPassesPerBitPlane; }

inline bool HasSeveralSegments(const __codingparams__& coding) { return coding.bypass || coding.terminateEachPass; }

inline bool IsRawPass(const __codingparams__& coding, int pass) {
  return coding.bypass && pass >= kFirstRawPass && PassType(pass) != kCleanupPass;
}

inline bool EndsSegment(const __codingparams__& coding, int pass) {
  return coding.terminateEachPass || IsRawPass(coding, pass) != IsRawPass(coding, pass + 1);
}

// How many passes are decoded, how many came before the packet at hand, and the type of the next one to decode.
inline int FindNumPassesDecoded(const __codeblkdecinfo__* block) { return block->decodedPasses; }
inline int FindNumPassesBeforeLayer(const __codeblkdecinfo__* block) { return block->numPasses - block->newPasses; }
inline int FindNextPassType(const __codeblkdecinfo__* block) { return PassType(block->decodedPasses); }

// How many passes may be decoded once the contribution to `layer` is taken, which it is not yet: all of them in the
// last layer, and before it whole bit-planes that lie well behind the newest bytes.
int FindNumPasses(const __codeblkdecinfo__* block, const __codingparams__* coding, int layer);
