// The MQ decoder as the coding passes run it: 64-bit registers, bytes taken six at a time, and no branch in a decision.
#pragma once

#include <cstdint>

#include "base/compiler.h"
#include "tier1/mq_bytes.h"
#include "tier1/mq_table.h"

class JP2KArithDecoder;
class JP2KDecDataMgr;

// A choice that no processor can predict is made with a mask of all ones or all zeros.
constexpr uint64_t MaskIf(bool condition) { return 0 - static_cast<uint64_t>(condition); }
constexpr uint64_t SelectByMask(uint64_t mask, uint64_t ifSet, uint64_t ifClear) {
  return ifClear ^ ((ifClear ^ ifSet) & mask);
}

// A, Qe and the part of C that is compared with them lie in the top 16 bits of their words.
inline constexpr int kMqScale = 48;
// In the standard's 32-bit C, which JP2KArithDecoder keeps, that part has this many bits below it.
inline constexpr int kMqSpareCodeBits = 16;
static_assert(MqBytes::kMostBits <= kMqScale);

// All that a decision needs of its context, in one load: Qe at the top, and 2 * state + MPS in the low byte.
using MqContext = uint64_t;

constexpr MqContext MakeMqContext(int state, int mps) {
  return uint64_t{kMqStates[state].qe} << kMqScale | static_cast<uint64_t>(2 * state + mps);
}
constexpr uint8_t StateOf(MqContext context) { return static_cast<uint8_t>(context) / 2; }
constexpr uint8_t MpsOf(MqContext context) { return context % 2; }

// What a context becomes, by its low byte.
struct MqTransitions {
  MqContext afterMps[2 * kNumMqStates];
  MqContext afterLps[2 * kNumMqStates];
};

inline constexpr MqTransitions kMqTransitions = [] {
  MqTransitions table{};
  for (int index = 0; index < 2 * kNumMqStates; ++index) {
    const MqState& state = kMqStates[index / 2];
    table.afterMps[index] = MakeMqContext(state.nextAfterMps, index % 2);
    table.afterLps[index] = MakeMqContext(state.nextAfterLps, index % 2 ^ state.switchesMps);
  }
  return table;
}();

struct MqRegisters {
  uint64_t interval;  // A.
  uint64_t code;      // C, followed by the bits read ahead.
  int64_t spareBits;  // How many those are: CT, but up to 47.
};

// The decoding of a codeword segment, between the passes.
class MqCodeword {
 public:
  // INITDEC over the segment that `source` spans. The contexts keep their states.
  void Start(const JP2KDecDataMgr& source);
  // Takes over the registers of a decoder, and the rest of its segment.
  void Resume(const JP2KArithDecoder& decoder);
  // Gives back the bytes read ahead, and leaves the decoder and its source as taking one byte at a time would have.
  void Suspend(JP2KArithDecoder* decoder);

  void ResetContexts();
  void LoadContexts(const JP2KArithDecoder& decoder);
  void StoreContexts(JP2KArithDecoder* decoder) const;

 private:
  friend class MqReader;

  MqContext mContexts[kNumAdaptiveContexts];
  MqRegisters mRegisters;
  MqBytes mBytes;
};

// Borrows the registers of a codeword for a scope, so that they can live in the processor's.
class MqReader {
 public:
  static constexpr bool kIsRaw = false;

  JP2K_INLINE explicit MqReader(MqCodeword& codeword) : mCodeword(codeword), mRegisters(codeword.mRegisters) {}
  MqReader(const MqReader&) = delete;
  MqReader& operator=(const MqReader&) = delete;
  JP2K_INLINE ~MqReader() { mCodeword.mRegisters = mRegisters; }

  JP2K_INLINE uint64_t Decide(uint64_t context) { return DecideIn(mCodeword.mContexts[context]); }

  // Uniform decisions, the first one highest.
  JP2K_INLINE uint64_t DecideUniform(int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
      MqContext uniform = MakeMqContext(kUniformState, 0);
      value = 2 * value + DecideIn(uniform);
    }
    return value;
  }

  // DECODE (C.3.2).
  JP2K_INLINE uint64_t DecideIn(MqContext& context) {
    const MqContext before = context;
    const MqContext afterMps = Opaque(kMqTransitions.afterMps[static_cast<uint8_t>(before)]);
    const MqContext afterLps = kMqTransitions.afterLps[static_cast<uint8_t>(before)];
    const uint64_t qe = before >> kMqScale << kMqScale;
    const uint64_t rest = mRegisters.interval - qe;
    const uint64_t inLowerPart = MaskIf(mRegisters.code < qe);
    const uint64_t isLps = inLowerPart ^ MaskIf(rest < qe);  // The MPS always has the larger part.
    mRegisters.interval = SelectByMask(inLowerPart, qe, rest);
    mRegisters.code -= qe & ~inLowerPart;

    // An MPS moves the context on only if it needs a renormalisation.
    const bool restIsNormal = rest >> 63 != 0;
    context = SelectByMask(isLps, afterLps, restIsNormal ? before : afterMps);
    Renormalise(CountLeadingZeros64(mRegisters.interval));
    return (before ^ isLps) & 1;
  }

  // RENORMD. Bytes are added to C, so they may as well come after the shift that makes room for them.
  JP2K_INLINE void Renormalise(int shift) {
    mRegisters.interval <<= shift;
    mRegisters.code <<= shift;
    mRegisters.spareBits -= shift;
    if (JP2K_UNLIKELY(mRegisters.spareBits < 0)) {
      const MqBytes::Bits bits = mCodeword.mBytes.TakeSeveral();
      mRegisters.spareBits += bits.count;
      mRegisters.code += bits.value << (kMqScale - mRegisters.spareBits);
    }
  }

 private:
  MqCodeword& mCodeword;
  MqRegisters mRegisters;
};
