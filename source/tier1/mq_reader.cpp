/*
 * Moves MQ decoding between the registers of JP2KArithDecoder and the 64-bit ones of MqCodeword.
 * Start begins a segment afresh, whereas Resume and Suspend bracket passes that go on with a
 * decoder's codeword. Contexts travel separately, so a new segment can keep the adapted states.
 */
#include "tier1/mq_reader.h"

#include "stream/bit_reader.h"
#include "tier1/mq_decoder.h"

namespace {

constexpr int kCodeScale = kMqScale - kMqSpareCodeBits;
constexpr uint64_t kInitialInterval = uint64_t{0x8000} << kMqScale;
// INITDEC leaves the top bit of C clear, and fills the rest of the part that is compared.
constexpr int kInitialCodeBits = 15;

}  // namespace

void MqCodeword::Start(const JP2KDecDataMgr& source) {
  mBytes.Open(source.cursor, source.end, source.ReachedEnd() ? MqBytes::kAllOnes : 0);
  // The negative count makes Renormalise(0) fetch bytes although it shifts nothing. If it gets 48
  // bits, 33 are spare and bit 63 of the code stays clear.
  mRegisters = {kInitialInterval, 0, -kInitialCodeBits};
  MqReader(*this).Renormalise(0);
}

void MqCodeword::Resume(const JP2KArithDecoder& decoder) {
  mBytes.Open(decoder.GetDataMgr()->cursor, decoder.GetDataMgr()->end, decoder.mB);
  mRegisters = {uint64_t{decoder.mA} << kMqScale, uint64_t{decoder.mC} << kCodeScale, decoder.mCT};
}

void MqCodeword::Suspend(JP2KArithDecoder* decoder) {
  // Undoes the read-ahead from the last byte backwards: with 33 spare bits and 8-bit bytes, four
  // go back and 1 bit stays.
  while (mBytes.HasTaken()) {
    const MqBytes::Bits byte = mBytes.GiveBack();
    if (byte.count > mRegisters.spareBits) {  // It is in use already.
      mBytes.Take();
      break;
    }
    // Bytes were added to the code, so subtracting at the same position removes them, carries
    // included.
    mRegisters.code -= byte.value << (kMqScale - mRegisters.spareBits);
    mRegisters.spareBits -= byte.count;
  }
  decoder->mA = static_cast<uint32_t>(mRegisters.interval >> kMqScale);
  decoder->mC = static_cast<uint32_t>(mRegisters.code >> kCodeScale);
  decoder->mCT = static_cast<int>(mRegisters.spareBits);
  decoder->mB = mBytes.LastByte();
  decoder->GetDataMgr()->AssignDecodePtr(mBytes.Cursor());
}

void MqCodeword::ResetContexts() {
  for (int context = 0; context < kNumAdaptiveContexts; ++context) {
    mContexts[context] = MakeMqContext(InitialMqState(context), 0);
  }
}

void MqCodeword::LoadContexts(const JP2KArithDecoder& decoder) {
  const JP2KArithDecoderBuffer& buffer = *decoder.GetContextBuffer();
  for (int context = 0; context < kNumAdaptiveContexts; ++context) {
    mContexts[context] = MakeMqContext(buffer.state[context], buffer.mps[context]);
  }
}

void MqCodeword::StoreContexts(JP2KArithDecoder* decoder) const {
  const JP2KArithDecoderBuffer& buffer = *decoder->GetContextBuffer();
  for (int context = 0; context < kNumAdaptiveContexts; ++context) {
    buffer.state[context] = StateOf(mContexts[context]);
    buffer.mps[context] = MpsOf(mContexts[context]);
  }
}
