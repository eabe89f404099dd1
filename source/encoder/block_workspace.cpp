/*
 * Codes code-blocks one at a time in buffers that Init allocates once and Die releases. Code
 * splits the coefficients into signs and magnitudes, slices the magnitudes into bit-planes, and
 * has CodeBitPlanes run the passes from the highest plane down. SettlePassLengths then turns the
 * estimated cut points into pass lengths. The state planes are reset for each block, while the
 * coded bytes pile up in the encoder's sink, so positions are measured from where the block began.
 */
#include "encoder/block_workspace.h"

#include <algorithm>
#include <cassert>

#include "base/memory.h"
#include "encoder/code_block_encoder.h"
#include "markers/header_records.h"
#include "stream/bit_writer.h"
#include "tier1/block_encoder.h"
#include "tier1/context_tables.h"
#include "tier1/mq_encoder.h"

namespace {

// Allocates `count` rows in one block, and returns the block.
template <class T>
T* NewRows(T** rows, int count, int width) {
  T* store = NewZeroed<T>(count * width);
  for (int row = 0; row < count; ++row) rows[row] = store + row * width;
  return store;
}

// Turns the passes' estimates of where the codeword may be cut into their lengths. Bytes that are enough for a later
// pass are enough for an earlier one. No cut follows 0xFF: the byte after that may hold a carry, and whatever a packet
// puts there instead could complete a marker.
void SettlePassLengths(int* points, int numPasses, const JP2KEncDataMgr& sink, int* lengths) {
  constexpr uint8_t kMarkerPrefix = 0xFF;
  const uint8_t* bytes = sink.GetDataBuffer();
  points[numPasses] = static_cast<int>(sink.GetBytesEncoded());
  // Runs backwards so that each point is compared with one already settled. With a start of 1,
  // estimates of 10, 14 and 12, and an end of 20, the second drops to 12 and the lengths are 9, 2,
  // 0 and 8, if no cut follows 0xFF.
  for (int pass = numPasses - 1; pass > 0; --pass) {
    points[pass] = std::min(points[pass], points[pass + 1]);
    // One step is enough, as the MQ coder never puts a second 0xFF right after the first.
    if (bytes[points[pass] - 1] == kMarkerPrefix) ++points[pass];
  }
  for (int pass = 1; pass <= numPasses; ++pass) lengths[pass] = points[pass] - points[pass - 1];
}

}  // namespace

void BlockWorkspace::Init(const __codingparams__& coding) {
  const int width = 1 << coding.codeBlockWidthExp;
  const int height = 1 << coding.codeBlockHeightExp;
  assert(height <= kColumnRows && coding.codeBlockWidthExp + coding.codeBlockHeightExp <= kMaxCodeBlockAreaExp);
  for (__jp2ksigplane32__& plane : mPlanes) InitializeSigPlane32(&plane, width, height, nullptr);
  mMagnitudeStore = NewRows(mMagnitudes, height, width);
  mBitPlaneStore = NewRows(mBitPlanes, kMaxEncodedBitPlanes, width);
  // Without this store Errors() returns null, and no errors are recorded.
  if (coding.buildHull) mErrorStore = NewRows(mErrors, height, width);
}

void BlockWorkspace::Die() {
  for (__jp2ksigplane32__& plane : mPlanes) FreeSigPlane32(&plane, nullptr);
  Release(mMagnitudeStore);
  Release(mBitPlaneStore);
  Release(mErrorStore);
}

CodedBlock BlockWorkspace::Code(const BlockCoefficients& block, __codingparams__* coding, JP2KArithEncoder* mq) {
  // Zeroing leaves a length of 0 for every pass that is not coded.
  CodedBlock coded{};
  for (__jp2ksigplane32__& plane : mPlanes) ResetSigPlane32(&plane, 1);
  coded.numPlanes = ExtractSignPlane(block.data, block.stride, block.width, block.height, &mPlanes[kSigns], mMagnitudes,
                                     Errors(), &coded.distortions[0], coding->bandWeight, block.step, nullptr, 0, 0,
                                     coding, coding->hasROI, coding->usesMaxShift, &coded.holdsRegion,
                                     coding->maskPosition, coding->roiShift, block.mb, block.backgroundStep);
  coding->lastBlockPlanes = coded.numPlanes;
  // A block with no bit-planes has nothing to code, so it leaves the sink untouched and has length
  // 0.
  if (coded.numPlanes == 0) return coded;
  // The highest plane has only a cleanup pass and each later plane has three, so 4 planes make 10
  // passes.
  coded.numPasses = NumCodingPasses(coded.numPlanes);
  coded.holdsRegion |= HoldsShiftedRegion(*coding);
  SliceBitPlanes(mMagnitudes, block.width, block.height, coded.numPlanes, mBitPlanes);

  // The first codeword in a sink starts after the dummy byte.
  const JP2KEncDataMgr& sink = *mq->GetDataMgr();
  int truncationPoints[CodedBlock::kTableSize];
  truncationPoints[0] = std::max(1, static_cast<int>(sink.GetBytesEncoded()));
  CodeBitPlanes(block, coding, mq, coded, truncationPoints);
  // Must wait until the codeword is ended, since the sink's size then becomes the end of the last
  // pass.
  SettlePassLengths(truncationPoints, coded.numPasses, sink, coded.passLengths);
  coded.length = truncationPoints[coded.numPasses] - truncationPoints[0];
  return coded;
}

void BlockWorkspace::CodeBitPlanes(const BlockCoefficients& block, const __codingparams__* coding, JP2KArithEncoder* mq,
                                   CodedBlock& coded, int* truncationPoints) {
  // Contexts start afresh for each block, so that it can be decoded on its own, but carry over
  // from plane to plane.
  mq->ResetContexts();
  for (int planesDone = 0; planesDone < coded.numPlanes; ++planesDone) {
    const bool isFirst = planesDone == 0;
    // The first pass of this plane: after one plane it is 2, after two planes 5. The calls below
    // fill the tables from this entry on.
    const int nextPass = NumCodingPasses(planesDone) + 1;
    if (isFirst || coding->terminateEachPass) mq->InitArithEncoder();
    DoEBCOTCodingPasses(&mPlanes[kSigns], mBitPlanes, &mPlanes[kSignificance], &mPlanes[kSnapshot], nullptr,
                        &mPlanes[kRefined], &mPlanes[kVisited], SignificanceTableFor(coding->orientation),
                        SignContext.data(), coded.numPlanes - 1 - planesDone, isFirst, block.stride, block.width,
                        block.height, coding, &coded.distortions[nextPass], &truncationPoints[nextPass], Errors(),
                        coding->bandWeight, block.step, coding->reconstructionOffset, nullptr, mq, nullptr);
    // Visited marks hold for one plane only, whereas significance builds up over the whole block
    // and is not reset here.
    ResetSigPlane32(&mPlanes[kVisited], 1);
    UpdateSignificanceState(&mPlanes[kSignificance], &mPlanes[kSnapshot]);
  }
  // A single codeword spans all the planes in this mode, so it is ended once, after the last of
  // them.
  if (!coding->terminateEachPass) mq->Terminate();
}
