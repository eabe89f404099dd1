#include "tier1/mq_encoder.h"

#include <array>
#include <cstring>

#include "base/kernel.h"
#include "base/memory.h"
#include "jp2k/result.h"
#include "stream/bit_writer.h"

namespace {

constexpr uint8_t kStuffedByte = 0xFF;  // The byte after it has only seven bits.
constexpr uint32_t kHalfInterval = 0x8000;
constexpr int kByteShift = 19;
constexpr int kCarryShift = 27;
constexpr int kInitialShifts = 12;

// One decision renormalises by at most 15 bits.
constexpr int kMaxBytesPerDecision = 3;

// BYTEOUT (Figure C.9). Returns the held byte, which is final now.
JP2K_INLINE uint8_t NextByte(MqEncoderRegisters& mq) {
  uint8_t finished = mq.b;
  if (JP2K_LIKELY(finished != kStuffedByte)) {
    finished += mq.c >> kCarryShift;
    mq.c &= (1U << kCarryShift) - 1;
  }
  if (JP2K_LIKELY(finished != kStuffedByte)) {
    mq.b = static_cast<uint8_t>(mq.c >> kByteShift);
    mq.c &= (1U << kByteShift) - 1;
    mq.ct = 8;
  } else {
    mq.b = static_cast<uint8_t>(mq.c >> (kByteShift + 1));
    mq.c &= (1U << (kByteShift + 1)) - 1;
    mq.ct = 7;
  }
  return finished;
}

// Shifting the interval to the top of a word turns renormalisation into a count of leading zeros.
constexpr int kIntervalShift = 16;

// All that coding a decision needs to know of its context, in one word.
using Step = uint32_t;
constexpr Step kIsLps = 0x80000000;
constexpr Step kQeField = 0x7FFF0000;  // Aligned with the shifted interval.
constexpr int kOwnIndexShift = 8;      // The low byte holds the index that follows a renormalisation.

// A context is held as its two steps, so that a symbol is an index into an array of steps.
constexpr int kStepsPerContext = 2;

constexpr uint32_t IndexOf(uint32_t state, uint32_t mps) { return 2 * state + mps; }

// By index and decision.
constexpr auto kSteps = [] {
  std::array<Step, IndexOf(kNumMqStates, 0) * kStepsPerContext> steps{};
  for (uint32_t state = 0; state < kNumMqStates; ++state) {
    const MqState& row = kMqStates[state];
    for (uint32_t mps = 0; mps < 2; ++mps) {
      const uint32_t index = IndexOf(state, mps);
      const Step common = Step{row.qe} << kIntervalShift | index << kOwnIndexShift;
      steps[MqSymbol(index, mps)] = common | IndexOf(row.nextAfterMps, mps);
      steps[MqSymbol(index, mps ^ 1)] = common | kIsLps | IndexOf(row.nextAfterLps, mps ^ row.switchesMps);
    }
  }
  return steps;
}();

// Both steps of a context move as one word.
JP2K_INLINE uint64_t LoadContext(const Step* steps, size_t context) {
  uint64_t both = 0;
  std::memcpy(&both, steps + kStepsPerContext * context, sizeof both);
  return both;
}

JP2K_INLINE void StoreContext(Step* steps, size_t context, uint64_t both) {
  std::memcpy(steps + kStepsPerContext * context, &both, sizeof both);
}

void PackContext(Step* steps, int context, uint8_t state, uint8_t mps) {
  StoreContext(steps, context, LoadContext(kSteps.data(), IndexOf(state, mps)));
}

void UnpackContext(const Step* steps, int context, uint8_t& state, uint8_t& mps) {
  const auto index = static_cast<uint8_t>(steps[MqSymbol(context, 0)] >> kOwnIndexShift);
  state = index / 2;
  mps = index % 2;
}

constexpr uint32_t MaskIf(bool condition) { return 0 - uint32_t{condition}; }

// The part of RENORME (Figure C.8) that moves C.
JP2K_INLINE uint8_t* ShiftCode(MqEncoderRegisters& mq, int shift, uint8_t* out) {
  while (shift >= mq.ct) {
    shift -= mq.ct;
    mq.c <<= mq.ct;
    *out++ = NextByte(mq);
  }
  mq.c <<= shift;
  mq.ct -= shift;
  return out;
}

// ENCODE (Figures C.3 to C.7) for a run of symbols. Decisions cannot be predicted, so masks take the place of branches.
// Returns the end of the bytes written.
JP2K_INLINE uint8_t* CodeSymbolsBody(const uint8_t* symbols, int count, Step* steps, MqEncoderRegisters& registers,
                                     uint8_t* out) {
  MqEncoderRegisters mq = registers;
  uint32_t interval = mq.a << kIntervalShift;
  for (const uint8_t* end = symbols + count; symbols != end; ++symbols) {
    const size_t symbol = *symbols;
    const Step step = steps[symbol];
    const uint32_t qe = step & kQeField;
    const uint32_t rest = interval - qe;

    // The context adapts unless this is its more probable symbol and the interval keeps its top bit.
    const size_t context = symbol / kStepsPerContext;
    const uint64_t unchanged = LoadContext(steps, context);
    const uint64_t adapted = LoadContext(kSteps.data(), static_cast<uint8_t>(step));
    StoreContext(steps, context, (rest & ~step & kIsLps) != 0 ? unchanged : adapted);

    // The interval splits into Qe below and the rest above. The more probable symbol takes the larger part.
    const uint32_t takesLower = MaskIf(interval < 2 * qe) ^ MaskIf((step & kIsLps) != 0);
    interval = (qe & takesLower) | (rest & ~takesLower);
    mq.c += (qe & ~takesLower) >> kIntervalShift;

    const int shift = CountLeadingZeros(interval);
    interval <<= shift;
    out = ShiftCode(mq, shift, out);
  }
  mq.a = interval >> kIntervalShift;
  registers = mq;
  return out;
}

JP2K_KERNEL uint8_t* CodeSymbols(const uint8_t* symbols, int count, Step* steps, MqEncoderRegisters& registers,
                                 uint8_t* out) {
  return RunKernel<CodeSymbolsBody>(symbols, count, steps, registers, out);
}

void CodeIntoSink(const uint8_t* symbols, int count, Step* steps, MqEncoderRegisters& registers, JP2KEncDataMgr& sink) {
  uint8_t* room = sink.Reserve(kMaxBytesPerDecision * count);
  const uint8_t* end = CodeSymbols(symbols, count, steps, registers, room);
  sink.SetBytesEncoded(sink.GetBytesEncoded() + static_cast<unsigned int>(end - room));
}

}  // namespace

int JP2KArithEncoder::AllocateContextBuffer(unsigned char log2Count) {
  mContexts = NewZeroed<JP2KArithEncoderBuffer>();
  mContexts->log2Count = log2Count;
  mContexts->state = NewZeroed<uint8_t>(1 << log2Count);
  mContexts->mps = NewZeroed<uint8_t>(1 << log2Count);
  ResetContexts();
  return kJP2KOk;
}

void JP2KArithEncoder::FreeContextBuffer() {
  if (mContexts == nullptr) return;
  Release(mContexts->state);
  Release(mContexts->mps);
  Release(mContexts);
}

void JP2KArithEncoder::ResetContexts() {
  const JP2KArithEncoderBuffer contexts = *mContexts;
  for (int context = 0; context < 1 << contexts.log2Count; ++context) {
    contexts.state[context] = InitialMqState(context);
    contexts.mps[context] = 0;
  }
}

void JP2KArithEncoder::InitArithEncoder() {
  const uint8_t previous = mSink->GetLastByte();
  mRegisters = {0, kHalfInterval, previous, previous == kStuffedByte ? kInitialShifts + 1 : kInitialShifts};
}

void JP2KArithEncoder::EncodeSymbols(const uint8_t* symbols, int count) {
  if (count == 0) return;
  const JP2KArithEncoderBuffer stored = *mContexts;
  Step steps[(kUniformSymbolContext + 1) * kStepsPerContext];
  for (int i = 0; i < kNumAdaptiveContexts; ++i) PackContext(steps, i, stored.state[i], stored.mps[i]);
  PackContext(steps, kUniformSymbolContext, kUniformState, 0);
  CodeIntoSink(symbols, count, steps, mRegisters, *mSink);
  for (int i = 0; i < kNumAdaptiveContexts; ++i) UnpackContext(steps, i, stored.state[i], stored.mps[i]);
}

void JP2KArithEncoder::Encode(bool decision, unsigned char* state, unsigned char* mps) {
  const auto symbol = static_cast<uint8_t>(MqSymbol(0, decision));
  Step steps[kStepsPerContext];
  PackContext(steps, 0, *state, *mps);
  CodeIntoSink(&symbol, 1, steps, mRegisters, *mSink);
  UnpackContext(steps, 0, *state, *mps);
}

void JP2KArithEncoder::ByteOut() { mSink->Send_1_Byte(NextByte(mRegisters)); }

// The interval is at least 0x8000 wide, so C down to that bit, continued with 1 bits, lies inside it.
void JP2KArithEncoder::Terminate() {
  for (int bitsLeft = GetNumBitsInCodeReg(); bitsLeft > 0; bitsLeft -= mRegisters.ct) {
    mRegisters.c <<= mRegisters.ct;
    ByteOut();
  }
  if (mRegisters.b != kStuffedByte) ByteOut();
}

void JP2KArithEncoder::Flush() {
  constexpr uint8_t kEndMarkerCode = 0xAC;
  const uint32_t top = mRegisters.c + mRegisters.a;
  mRegisters.c |= 2 * kHalfInterval - 1;
  if (mRegisters.c >= top) mRegisters.c -= kHalfInterval;
  for (int i = 0; i < 2; ++i) {
    mRegisters.c <<= mRegisters.ct;
    ByteOut();
  }
  if (mRegisters.b != kStuffedByte) mSink->Send_1_Byte(mRegisters.b);
  mSink->Send_1_Byte(kStuffedByte);
  mSink->Send_1_Byte(kEndMarkerCode);
  mRegisters.b = kEndMarkerCode;
}

// The held byte and three more take all of C, which has 27 - CT bits, even if two of them are stuffed; unless CT is
// small.
int JP2KArithEncoder::EstimateLength() const {
  constexpr int kUsualBytes = 4;
  constexpr int kLeastShiftsForUsualBytes = 5;
  return kUsualBytes + (mRegisters.ct < kLeastShiftsForUsualBytes) + (mRegisters.b == kStuffedByte);
}

int JP2KArithEncoder::GetNumBitsInCodeReg() const { return kInitialShifts - mRegisters.ct; }

void JP2KArithEncoder::SimulateByteOut() { NextByte(mShadow); }

void JP2KArithEncoder::SetContextBuffer(const JP2KArithEncoderBuffer* source) {
  JP2KMemcpy(mContexts->state, source->state, 1 << source->log2Count);
  JP2KMemcpy(mContexts->mps, source->mps, 1 << source->log2Count);
}
