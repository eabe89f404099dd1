// The bytes of an MQ codeword segment, as BYTEIN takes them (ISO/IEC 15444-1 C.3.4).
#pragma once

#include <cstdint>

#include "base/compiler.h"

// All of it is inline: a call, however rare, would cost the coding passes half of their registers.
class MqBytes {
 public:
  static constexpr uint8_t kAllOnes = 0xFF;
  static constexpr int kMostBits = 48;

  // A value to add to C, and how far it moves the end of C. After 0xFF the value has one bit more, for a carry.
  struct Bits {
    uint64_t value;
    int64_t count;
  };

  void Open(const uint8_t* start, const uint8_t* end, uint8_t byteBefore) {
    mStart = mCursor = start;
    mEnd = end;
    mByteBeforeStart = byteBefore;
    mFillerBytes = 0;
  }

  const uint8_t* Cursor() const { return mCursor; }
  // B.
  JP2K_INLINE uint8_t LastByte() const { return mCursor == mStart ? mByteBeforeStart : mCursor[-1]; }

  // At the end of the segment, and at a marker, there are 1 bits for ever.
  JP2K_INLINE Bits Take() {
    if (mCursor == mEnd || (LastByte() == kAllOnes && *mCursor > kLargestStuffedByte)) {
      ++mFillerBytes;
      return kFiller;
    }
    const Bits bits = AtCursor();
    ++mCursor;
    return bits;
  }

  // As many bytes as always fit in kMostBits.
  JP2K_INLINE Bits TakeSeveral() {
    constexpr int kCount = kMostBits / 8;
    if (JP2K_LIKELY(mEnd - mCursor >= kWordBytes && LastByte() != kAllOnes)) {
      const uint64_t value = WordAtCursor() >> 8 * (kWordBytes - kCount);
      if (JP2K_LIKELY(!HasByteOfOnes(value))) {
        mCursor += kCount;
        return {value, kMostBits};
      }
    }
    Bits taken{};
    while (taken.count <= kMostBits - 8) {
      const Bits byte = Take();
      taken = {(taken.value << byte.count) + byte.value, taken.count + byte.count};
    }
    return taken;
  }

  // Undoes the last Take, which there must have been.
  Bits GiveBack() {
    if (mFillerBytes > 0) {
      --mFillerBytes;
      return kFiller;
    }
    --mCursor;
    return AtCursor();
  }
  bool HasTaken() const { return mFillerBytes > 0 || mCursor != mStart; }

 private:
  static constexpr uint8_t kLargestStuffedByte = 0x8F;  // Anything above it makes a marker of the 0xFF before it.
  static constexpr Bits kFiller{kAllOnes, 8};
  static constexpr int kWordBytes = 8;

  static constexpr bool HasByteOfOnes(uint64_t word) {
    constexpr uint64_t kLowBits = 0x0101010101010101;
    return ((~word - kLowBits) & word & kLowBits << 7) != 0;
  }

  JP2K_INLINE Bits AtCursor() const { return {*mCursor, LastByte() == kAllOnes ? 7 : 8}; }

  JP2K_INLINE uint64_t WordAtCursor() const {
    uint64_t word = 0;
    for (int i = 0; i < kWordBytes; ++i) word = word << 8 | mCursor[i];
    return word;
  }

  const uint8_t* mStart;
  const uint8_t* mCursor;
  const uint8_t* mEnd;
  uint8_t mByteBeforeStart;
  int mFillerBytes;
};
