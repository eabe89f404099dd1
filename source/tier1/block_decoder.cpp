/*
 * Decodes coding passes either all at once, with state that is dropped afterwards, or in runs that
 * resume where the last one stopped. Both ways describe the block in a BlockDecodeJob and leave
 * the decoding to a PassSequence, which works on a grid of its own. The drivers for runs differ in
 * plane type and layout and meet in DecodeRun: it loads the lasting planes into the grid, runs the
 * passes, and stores the planes and the position of the next pass for the following call.
 */
#include "tier1/block_decoder.h"

#include <algorithm>
#include <cstddef>

#include "markers/header_records.h"
#include "stream/bit_reader.h"
#include "tier1/mq_decoder.h"
#include "tier1/pass_sequence.h"
#include "tier1/plane_layouts.h"

namespace {

// The planes that outlast a run. A run starts with a bit-plane, so the other two would tell it nothing.
template <class Plane>
struct LastingPlanes {
  Plane* significance;
  Plane* sign;
  Plane* refinement;
};

// Points at the caller's own variables, which DecodeRun reads at the start and overwrites at the
// end, so the next call can take them as they are. After the cleanup pass of bit-plane 5 comes the
// significance pass of bit-plane 4.
struct NextPass {
  int* bitPlane;
  int* passType;
};

// Checked before a PassSequence is built, which therefore sees only positive sizes and pass
// counts, and at most 74 bit-planes.
bool HasWork(const BlockDecodeJob& job) {
  return job.width > 0 && job.height > 0 && job.numPasses > 0 && job.numBitPlanes <= kMaxDecodedBitPlanes;
}

void ClearValues(const BlockDecodeJob& job, float* values) {
  // Clears `width` values a row and leaves the rest of the stride alone: with width 3 and stride
  // 8, elements 3 to 7 keep their contents.
  for (ptrdiff_t y = 0; y < job.height; ++y) std::fill_n(values + y * job.stride, job.width, 0.0F);
}

template <class Layout, class Plane>
void DecodeRun(Layout layout, LastingPlanes<Plane> planes, const BlockDecodeJob& job, NextPass next,
               JP2KArithDecoder* mq) {
  // Without work, the planes and the next pass stay as they were.
  if (!HasWork(job)) return;
  // Causality follows from the layout here, not from `job.coding` as in DecodeWholeBlock, so the
  // caller must choose the driver that suits the code-block's style.
  PassSequence passes(job, Layout::kIsCausal, *next.bitPlane, *next.passType, *mq->GetDataMgr());
  // The grid is new in each run. Without the loaded planes, samples that became significant in
  // earlier runs would be decoded as if they had not.
  LoadPlane(layout, *planes.significance, passes.Grid(), &Patch::significant);
  LoadPlane(layout, *planes.sign, passes.Grid(), &Patch::negative);
  LoadPlane(layout, *planes.refinement, passes.Grid(), &Patch::refined);

  passes.RunFrom(mq);

  StorePlane(layout, *planes.significance, passes.Grid(), &Patch::significant);
  StorePlane(layout, *planes.sign, passes.Grid(), &Patch::negative);
  StorePlane(layout, *planes.refinement, passes.Grid(), &Patch::refined);
  *next.bitPlane = passes.BitPlane();
  *next.passType = passes.PassType();
}

}  // namespace

void DecodeWholeBlock(const BlockDecodeJob& job, const uint8_t* bytes, int length) {
  // Comes before the test for work, so that a block without passes, or with too many bit-planes,
  // yields zeros instead of old contents.
  ClearValues(job, job.running);
  if (job.reconstruction != job.running) ClearValues(job, job.reconstruction);
  if (!HasWork(job)) return;

  JP2KDecDataMgr source{};
  source.cursor = bytes;
  source.end = bytes + length;
  // A code-block's first bit-plane has only a cleanup pass. With 8 bit-planes and 4 passes, that
  // is cleanup in plane 7, then significance, refinement and cleanup in plane 6.
  PassSequence(job, job.coding->verticallyCausal, job.numBitPlanes - 1, kCleanupPass, source).RunFromStart();
}

void doEBCOTDecodePasses(__jp2ksigplane32__* significance, __jp2ksigplane32__* /*snapshot*/, __jp2ksigplane32__* sign,
                         __jp2ksigplane32__* refinement, __jp2ksigplane32__* /*visited*/,
                         const unsigned int* significanceTable, const unsigned int* signTable, int* bitPlane,
                         float bias, int width, int height, const __codingparams__* coding, float* running,
                         float* reconstruction, int stride, int* passType, int numPasses, int numBitPlanes,
                         const int* segmentLengths, JP2KArithDecoder* mq) {
  // The job is filled by position, in the order of BlockDecodeJob's fields. There numBitPlanes
  // precedes numPasses, the reverse of this parameter list, and as both are ints the compiler
  // would not notice a swap.
  DecodeRun(ColumnLayout{1}, LastingPlanes<__jp2ksigplane32__>{significance, sign, refinement},
            {width, height, coding, significanceTable, signTable, numBitPlanes, numPasses, segmentLengths, bias,
             running, reconstruction, stride},
            {bitPlane, passType}, mq);
}

void doEBCOTDecodePasses(int wordsPerColumn, __jp2ksigplane32__* significance, __jp2ksigplane32__* /*snapshot*/,
                         __jp2ksigplane32__* sign, __jp2ksigplane32__* refinement, __jp2ksigplane32__* /*visited*/,
                         const unsigned int* significanceTable, const unsigned int* signTable, int* bitPlane,
                         float bias, int width, int height, const __codingparams__* coding, float* running,
                         float* reconstruction, int stride, int* passType, int numPasses, int numBitPlanes,
                         const int* segmentLengths, JP2KArithDecoder* mq) {
  // The word count must match the height: a block of 40 rows needs 2 words for each column.
  DecodeRun(ColumnLayout{wordsPerColumn}, LastingPlanes<__jp2ksigplane32__>{significance, sign, refinement},
            {width, height, coding, significanceTable, signTable, numBitPlanes, numPasses, segmentLengths, bias,
             running, reconstruction, stride},
            {bitPlane, passType}, mq);
}

// Takes the same plane type as the stripe driver, but a byte here is a whole column. A block 16
// wide and 8 high has 16 bytes in a plane here and 32 there, so planes cannot pass from one driver
// to the other.
void doEBCOTDecodePasses_8(__jp2ksigplane8__* significance, __jp2ksigplane8__* /*snapshot*/, __jp2ksigplane8__* sign,
                           __jp2ksigplane8__* refinement, __jp2ksigplane8__* /*visited*/,
                           const unsigned int* significanceTable, const unsigned int* signTable, int* bitPlane,
                           float bias, int width, int height, const __codingparams__* coding, float* running,
                           float* reconstruction, int stride, int* passType, int numPasses, int numBitPlanes,
                           const int* segmentLengths, JP2KArithDecoder* mq) {
  DecodeRun(ColumnLayout{1}, LastingPlanes<__jp2ksigplane8__>{significance, sign, refinement},
            {width, height, coding, significanceTable, signTable, numBitPlanes, numPasses, segmentLengths, bias,
             running, reconstruction, stride},
            {bitPlane, passType}, mq);
}

void doEBCOTDecodePasses(__jp2ksigplane8__* significance, __jp2ksigplane8__* /*snapshot*/, __jp2ksigplane8__* sign,
                         __jp2ksigplane8__* refinement, __jp2ksigplane8__* /*visited*/,
                         const unsigned int* significanceTable, const unsigned int* signTable, int* bitPlane,
                         float bias, int width, int height, const __codingparams__* coding, float* running,
                         float* reconstruction, int stride, int* passType, int numPasses, int numBitPlanes,
                         const int* segmentLengths, JP2KArithDecoder* mq, int numStripes) {
  DecodeRun(StripeByteLayout{numStripes}, LastingPlanes<__jp2ksigplane8__>{significance, sign, refinement},
            {width, height, coding, significanceTable, signTable, numBitPlanes, numPasses, segmentLengths, bias,
             running, reconstruction, stride},
            {bitPlane, passType}, mq);
}

void doEBCOTDecodePasses(__jp2ksigplane64__* significance, __jp2ksigplane64__* /*snapshot*/, __jp2ksigplane64__* sign,
                         __jp2ksigplane64__* refinement, __jp2ksigplane64__* /*visited*/,
                         const unsigned int* significanceTable, const unsigned int* signTable, int* bitPlane,
                         float bias, int width, int height, const __codingparams__* coding, float* running,
                         float* reconstruction, int stride, int* passType, int numPasses, int numBitPlanes,
                         const int* segmentLengths, JP2KArithDecoder* mq) {
  DecodeRun(ColumnLayout{1}, LastingPlanes<__jp2ksigplane64__>{significance, sign, refinement},
            {width, height, coding, significanceTable, signTable, numBitPlanes, numPasses, segmentLengths, bias,
             running, reconstruction, stride},
            {bitPlane, passType}, mq);
}
