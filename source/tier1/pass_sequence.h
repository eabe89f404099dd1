// Runs the passes of a code-block in their order, each from its own segment (ISO/IEC 15444-1 D.4 to D.6).
#pragma once

#include "tier1/block_decoder.h"
#include "tier1/decoding_passes.h"
#include "tier1/mq_reader.h"

class PassSequence {
 public:
  // `source` spans the segment of the next pass. The patches start empty.
  PassSequence(const BlockDecodeJob& job, bool verticallyCausal, int bitPlane, int passType, JP2KDecDataMgr& source);

  // Both decode the job's passes and write its reconstruction values: from the start of the code-block, or from the
  // state of an MQ decoder, which reads from the same source and is brought up to date.
  void RunFromStart();
  void RunFrom(JP2KArithDecoder* mq);

  PatchGrid& Grid() { return mTarget.grid; }
  int BitPlane() const { return mBitPlane; }
  int PassType() const { return mPassType; }

 private:
  void Run();

  // These three are about the next pass.
  int PassIndex() const;
  bool IsRaw() const;
  bool StartsSegment() const;

  void OpenSegment(int passesLeft);
  void DecodePass();
  void DecodeRawPass();
  void Advance();

  const BlockDecodeJob& mJob;
  JP2KDecDataMgr& mSource;
  const int* mSegmentLengths;
  int mBitPlane;
  int mPassType;
  MqCodeword mCodeword;
  PassTarget mTarget;
};
