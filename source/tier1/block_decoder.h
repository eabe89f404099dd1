// Decodes the coding passes of a code-block into coefficients (ISO/IEC 15444-1 Annex D).
//
// Nothing here allocates or fails. Short or damaged data give wrong values, but no read leaves the segments.
#pragma once

#include <cstdint>

#include "tier1/sig_plane.h"

class JP2KArithDecoder;
class JP2KDecDataMgr;
struct __codingparams__;

enum CodingPassType : int { kSignificancePass = 0, kRefinementPass = 1, kCleanupPass = 2 };
inline constexpr int kPassesPerBitPlane = 3;

// A code-block with more bit-planes than this is left undecoded: the most that a band can have, and as many again for a
// region of interest. Values are floats, so they keep the 24 leading bits of a magnitude.
inline constexpr int kMaxDecodedBitPlanes = 2 * 37;

// A run of consecutive passes of one code-block, and where its coefficients go.
struct BlockDecodeJob {
  // The actual size. It fits a nominal size of 4 to 1024 either way and at most 4096 samples.
  int width;
  int height;
  const __codingparams__* coding;         // Only the code-block style is read.
  const unsigned int* significanceTable;  // SignificanceTableFor the band.
  const unsigned int* signTable;          // SignContext.
  int numBitPlanes;
  int numPasses;

  // With bypass or termination: one entry for each pass after the first segment. A segment's length is in the entry of
  // its last pass within this run. The segments follow each other in memory, and the caller vouches for all of them.
  const int* segmentLengths;

  // A significant sample's running value is its signed magnitude. Its reconstruction value lies bias * (2^p - 1)
  // further from zero, p being the lowest bit-plane decoded for it; the bias is from 0 to 0.5. One array may serve as
  // both: it then holds reconstruction values, and a later run takes their offsets off again, which is exact
  // for up to 22 bit-planes.
  float bias;
  float* running;
  float* reconstruction;
  int stride;
};

// Decodes a code-block from its first pass, and keeps nothing but the coefficients. Every sample of the code-block is
// written, so the arrays need not be cleared. The first segment is `length` bytes at `bytes`.
void DecodeWholeBlock(const BlockDecodeJob& job, const uint8_t* bytes, int length);

// The drivers decode a code-block in several runs, each from the first pass of a bit-plane. They differ only in the
// layout of the planes in which its state rests between the runs; StatePlane picks among them.
//
// The significance, sign and refinement planes and the running array start as zeros and belong to the code-block.
// Before each run the caller clears `visited` and copies `significance` into `snapshot`. `bitPlane` and `passType` name
// the next pass, before and after. The source of `mq` spans the segment of the first pass, and InitArithDecoder has
// been called if an MQ segment begins there. Afterwards the source stands at the first byte not taken; if it has not
// ReachedEnd, no decision has depended on bytes that are still to come.

// One word for each column: up to 32 rows.
void doEBCOTDecodePasses(__jp2ksigplane32__* significance, __jp2ksigplane32__* snapshot, __jp2ksigplane32__* sign,
                         __jp2ksigplane32__* refinement, __jp2ksigplane32__* visited,
                         const unsigned int* significanceTable, const unsigned int* signTable, int* bitPlane,
                         float bias, int width, int height, const __codingparams__* coding, float* running,
                         float* reconstruction, int stride, int* passType, int numPasses, int numBitPlanes,
                         const int* segmentLengths, JP2KArithDecoder* mq);

// ceil(height / 32) words for each column.
void doEBCOTDecodePasses(int wordsPerColumn, __jp2ksigplane32__* significance, __jp2ksigplane32__* snapshot,
                         __jp2ksigplane32__* sign, __jp2ksigplane32__* refinement, __jp2ksigplane32__* visited,
                         const unsigned int* significanceTable, const unsigned int* signTable, int* bitPlane,
                         float bias, int width, int height, const __codingparams__* coding, float* running,
                         float* reconstruction, int stride, int* passType, int numPasses, int numBitPlanes,
                         const int* segmentLengths, JP2KArithDecoder* mq);

// One byte for each column: up to 8 rows.
void doEBCOTDecodePasses_8(__jp2ksigplane8__* significance, __jp2ksigplane8__* snapshot, __jp2ksigplane8__* sign,
                           __jp2ksigplane8__* refinement, __jp2ksigplane8__* visited,
                           const unsigned int* significanceTable, const unsigned int* signTable, int* bitPlane,
                           float bias, int width, int height, const __codingparams__* coding, float* running,
                           float* reconstruction, int stride, int* passType, int numPasses, int numBitPlanes,
                           const int* segmentLengths, JP2KArithDecoder* mq);

// One byte for each stripe of each column, with vertically causal contexts (D.7).
void doEBCOTDecodePasses(__jp2ksigplane8__* significance, __jp2ksigplane8__* snapshot, __jp2ksigplane8__* sign,
                         __jp2ksigplane8__* refinement, __jp2ksigplane8__* visited,
                         const unsigned int* significanceTable, const unsigned int* signTable, int* bitPlane,
                         float bias, int width, int height, const __codingparams__* coding, float* running,
                         float* reconstruction, int stride, int* passType, int numPasses, int numBitPlanes,
                         const int* segmentLengths, JP2KArithDecoder* mq, int numStripes);

// One 64-bit word for each column: up to 64 rows.
void doEBCOTDecodePasses(__jp2ksigplane64__* significance, __jp2ksigplane64__* snapshot, __jp2ksigplane64__* sign,
                         __jp2ksigplane64__* refinement, __jp2ksigplane64__* visited,
                         const unsigned int* significanceTable, const unsigned int* signTable, int* bitPlane,
                         float bias, int width, int height, const __codingparams__* coding, float* running,
                         float* reconstruction, int stride, int* passType, int numPasses, int numBitPlanes,
                         const int* segmentLengths, JP2KArithDecoder* mq);
