// Codes every code-block of a tile-component into one MQ byte stream, and keeps a record of each.
#pragma once

#include <cstdint>

#include "buffers/buffer.h"
#include "encoder/convex_hull.h"

class JP2KArithEncoder;
class JP2KBlkAllocator;
struct __codingparams__;
struct tag_SubBand;

// What a code-block contributes to one quality layer.
struct CodeBlkLayerInfo {
  const uint16_t* passLengths;  // The layer's first pass in the code-block's pass lengths; null if it has none.
  uint8_t included;
  uint8_t numPasses;
  uint8_t firstPassType;  // 0 significance propagation, 1 magnitude refinement, 2 cleanup.
};

// The pass lengths and the hull belong to the pools of the coding parameters and are not freed one by one: they go when
// their pools are reset or die.
struct __codeblkencinfo__ {
  uint16_t length;    // Of all passes; at most kMaxCodeBlkLength.
  uint8_t numPlanes;  // 0 if every coefficient is 0.
  // 3 * numPlanes + 1 entries, of which entry k holds the bytes of pass k, counted from 1; the others are 0. Null
  // without bit-planes, and if there is neither a hull nor a termination after each pass.
  uint16_t* passLengths;
  CodeBlkLayerInfo* layers;  // Null until the passes are dealt out to layers.
  tag_hull* hull;            // Null without bit-planes, and if no hull is wanted.
  JP2KBlkAllocator* layerAllocator;
};

inline constexpr int kMaxCodeBlkLength = INT16_MAX;

constexpr int NumCodingPasses(int numPlanes) { return numPlanes > 0 ? 3 * numPlanes - 2 : 0; }

// The records of the tile-component that is being coded: LL, then HL, LH and HH of each resolution, each band row by
// row. A band that is empty in one direction has one blank record for each column or row that it spans in the other.
extern JP2KBufID_I* gCodeBlkEncInfoBufID;
extern __codeblkencinfo__* gCodeBlkEncInfo;
extern int gCodeBlkEncInfoArraySize;
extern int gPos;
extern int gMaxSigPlanes;
extern int numCodeBlksInFirstRes;
extern float minlambda;

// Codes the 3 * numLevels + 1 bands with `mq`, which has its contexts and its sink; the coded data are the sink's bytes
// from the second on. resStarts[0 .. numLevels + 1] receive the first record of each resolution and the number of
// records, resLengths[0 .. numLevels] the bytes of each resolution.
//
// On success gCodeBlkEncInfoBufID holds gPos records and is unlocked: the caller takes it with EncoderBuffer::Adopt and
// calls ResetGlobalCodeBlkEncVars. `cp` then states what the headers must signal: its guard bits and its largest Mb are
// raised if a code-block has more bit-planes than its band allowed, and its region shift is the one that was applied.
//
// Returns 0, or kJP2KOverflow for coefficients that no code-stream can hold; throws if memory or the temporary stream
// fails. Neither leaves any records behind.
int EncodeImage(int numLevels, const tag_SubBand* bands, int stride, __codingparams__* cp, JP2KArithEncoder* mq,
                int quality, float weight, int depth, int width, int height, int* resLengths, int* resStarts);

// The steps of EncodeImage, which work only within it. Each returns 0 or kJP2KOverflow.
int EncodeResolution(int numLevels, int level, int stride, bool isLL, const tag_SubBand* ll, const tag_SubBand* hl,
                     const tag_SubBand* lh, const tag_SubBand* hh, __codingparams__* cp, JP2KArithEncoder* mq,
                     const float* backgroundSteps);
int EncodePrecinct(const float* data, int stride, int x0, int y0, int x1, int y1, int xcb, int ycb,
                   __codingparams__* cp, float step, int mb, JP2KArithEncoder* mq, float backgroundStep);
int EncodeCodeBlk(const float* data, int stride, int width, int height, __codingparams__* cp, float step, int mb,
                  JP2KArithEncoder* mq, float backgroundStep);

// The number of records that EncodeImage makes for the bands.
int FindNumCodeBlks(int numLevels, const tag_SubBand* bands, const __codingparams__* cp);
// Appends a record. `passLengths` is null or has 3 * numPlanes + 1 entries.
void AddCodeBlkEncInfo(int length, int numPlanes, tag_hull* hull, const double* /*distortions*/, const int* passLengths,
                       JP2KBlkAllocator* lengthsAllocator);

// Forgets the records without freeing them.
void ResetGlobalCodeBlkEncVars();
void FreeGlobalCodeBlkEncVars();

void SetResolutionCodeBlkStart(int* starts, int resolution);
void SetResolutionLength(int* lengths, int* /*starts*/, int resolution, int length);
