/*
 * Holds the registers and contexts of an MQ decoder between uses. Starting a segment and decoding
 * a single decision go through a temporary MqCodeword, which then suspends into this object, while
 * ByteIn updates the registers itself. All three need an assigned source.
 */
#include "tier1/mq_decoder.h"

#include "base/memory.h"
#include "jp2k/result.h"
#include "stream/bit_reader.h"
#include "tier1/mq_reader.h"

int JP2KArithDecoder::AllocateContextBuffer(uint8_t log2Count, JP2KBlkAllocator* allocator) {
  // Set before the arrays are allocated, so that FreeContextBuffer can reach the structure if one
  // of those allocations throws.
  mContexts = NewZeroed<JP2KArithDecoderBuffer>(1, allocator);
  mContexts->log2Count = log2Count;
  mContexts->state = NewZeroed<uint8_t>(1 << log2Count, allocator);
  mContexts->mps = NewZeroed<uint8_t>(1 << log2Count, allocator);
  ResetContexts();
  return kJP2KOk;
}

void JP2KArithDecoder::FreeContextBuffer(JP2KBlkAllocator* allocator) {
  if (mContexts == nullptr) return;
  Release(mContexts->state, allocator);
  Release(mContexts->mps, allocator);
  Release(mContexts, allocator);
}

void JP2KArithDecoder::ResetContexts() {
  for (int context = 0; context < 1 << mContexts->log2Count; ++context) {
    mContexts->state[context] = InitialMqState(context);
    mContexts->mps[context] = 0;
  }
}

void JP2KArithDecoder::SetContextBuffer(const JP2KArithDecoderBuffer* from) {
  // The sizes come from the source buffer, so this one must hold at least as many contexts.
  JP2KMemcpy(mContexts->state, from->state, 1 << from->log2Count);
  JP2KMemcpy(mContexts->mps, from->mps, 1 << from->log2Count);
}

void JP2KArithDecoder::InitArithDecoder() {
  MqCodeword codeword;
  codeword.Start(*mSource);
  codeword.Suspend(this);
}

void JP2KArithDecoder::ByteIn() {
  MqBytes bytes;
  bytes.Open(mSource->cursor, mSource->end, mB);
  const MqBytes::Bits byte = bytes.Take();
  mSource->AssignDecodePtr(bytes.Cursor());
  mB = bytes.LastByte();
  mCT = static_cast<int>(byte.count);
  // A byte after 0xFF has a count of 7 and goes one place further left. Adding, not OR-ing, lets
  // its extra top bit carry into C.
  mC += static_cast<uint32_t>(byte.value << (kMqSpareCodeBits - mCT));
}

int JP2KArithDecoder::Decode(uint8_t* state, uint8_t* mps) {
  MqCodeword codeword;
  codeword.Resume(*this);
  MqContext context = MakeMqContext(*state, *mps);
  const uint64_t decision = MqReader(codeword).DecideIn(context);
  codeword.Suspend(this);
  *state = StateOf(context);
  *mps = MpsOf(context);
  return static_cast<int>(decision);
}
