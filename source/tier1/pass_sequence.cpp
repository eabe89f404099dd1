#include "tier1/pass_sequence.h"

#include <cmath>

#include "markers/header_records.h"
#include "stream/bit_reader.h"
#include "tier1/reconstruction.h"

namespace {

// With bypass, the passes of the first four bit-planes are still MQ-coded.
constexpr int kFirstRawPass = 10;

}  // namespace

PassSequence::PassSequence(const BlockDecodeJob& job, bool verticallyCausal, int bitPlane, int passType,
                           JP2KDecDataMgr& source)
    : mJob(job),
      mSource(source),
      mSegmentLengths(job.segmentLengths),
      mBitPlane(bitPlane),
      mPassType(passType),
      mTarget(job.width, job.height, verticallyCausal, job.running, job.stride) {
  mTarget.significanceTable = job.significanceTable;
  mTarget.signTable = job.signTable;
}

void PassSequence::RunFromStart() {
  mCodeword.ResetContexts();
  mCodeword.Start(mSource);
  Run();
}

void PassSequence::RunFrom(JP2KArithDecoder* mq) {
  if (mJob.running == mJob.reconstruction && PassIndex() > 0) RemoveOffsets(mJob, mBitPlane);
  mCodeword.LoadContexts(*mq);
  mCodeword.Resume(*mq);
  Run();
  mCodeword.StoreContexts(mq);

  // The codeword has the say on the cursor only if the next pass goes on with it.
  const uint8_t* rawCursor = mSource.cursor;
  mCodeword.Suspend(mq);
  if (StartsSegment()) {
    mSource.MoveToEnd();
  } else if (IsRaw()) {
    mSource.AssignDecodePtr(rawCursor);
  }
}

void PassSequence::Run() {
  for (int passesLeft = mJob.numPasses; passesLeft > 0; --passesLeft) {
    if (passesLeft < mJob.numPasses && StartsSegment()) OpenSegment(passesLeft);
    DecodePass();
    if (mJob.coding->resetContexts) mCodeword.ResetContexts();
    Advance();
  }
  Reconstruct(mJob, mBitPlane, mPassType);
}

// Pass 0 is the cleanup pass of the top bit-plane.
int PassSequence::PassIndex() const {
  return (mJob.numBitPlanes - 1 - mBitPlane) * kPassesPerBitPlane + mPassType - kCleanupPass;
}

bool PassSequence::IsRaw() const {
  return mJob.coding->bypass && PassIndex() >= kFirstRawPass && mPassType != kCleanupPass;
}

bool PassSequence::StartsSegment() const {
  if (mJob.coding->terminateEachPass) return true;
  return mJob.coding->bypass && PassIndex() >= kFirstRawPass && mPassType != kRefinementPass;
}

// The length of a raw pair of passes stands at its second one.
void PassSequence::OpenSegment(int passesLeft) {
  const bool isRawPair = !mJob.coding->terminateEachPass && mPassType == kSignificancePass && passesLeft > 1;
  if (isRawPair) ++mSegmentLengths;
  // Not InitDecoder: no segment ends in 0xFF, so the byte in front need not exist.
  mSource.MoveToEnd();
  mSource.end += *mSegmentLengths++;
  mSource.lastByte = 0;
  if (!IsRaw()) mCodeword.Start(mSource);
}

void PassSequence::DecodePass() {
  mTarget.SetDelta(std::ldexp(1.0F, mBitPlane));
  if (IsRaw()) {
    DecodeRawPass();
  } else if (mPassType == kSignificancePass) {
    DecodeSignificancePass(mTarget, mCodeword);
  } else if (mPassType == kRefinementPass) {
    DecodeRefinementPass(mTarget, mCodeword);
  } else {
    DecodeCleanupPass(mTarget, mCodeword);
    // A wrong symbol shows damage, but nothing better can be made of the data.
    if (mJob.coding->segmentationSymbols) DecodeSegmentationSymbol(mCodeword);
  }
}

void PassSequence::DecodeRawPass() {
  if (StartsSegment()) mSource.AlignByte();
  if (mPassType == kSignificancePass) {
    DecodeSignificancePass(mTarget, mSource);
  } else {
    DecodeRefinementPass(mTarget, mSource);
  }
}

void PassSequence::Advance() {
  if (mPassType == kCleanupPass) --mBitPlane;
  mPassType = (mPassType + 1) % kPassesPerBitPlane;
}
