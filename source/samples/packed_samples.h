// Rows of unsigned samples as the host sees them: bytes at 8 bits, words in the machine's byte order at 16, and at any
// other depth up to 32 fields packed most significant bit first, with each row padded to a whole byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stream/bit_writer.h"

inline constexpr int kMaxSampleBits = 32;

constexpr int64_t PackedRowBytes(int64_t count, int bits) { return (count * bits + 7) / 8; }

// Field `x` of a packed row. It takes 16 bits for a packed depth too, and so reads them big-endian.
inline unsigned int ReadVal(int64_t x, int row, int64_t samplesPerRow, int /*rows*/, int bits, const uint8_t* data) {
  const uint8_t* rowStart = data + row * PackedRowBytes(samplesPerRow, bits);
  const int64_t endByte = PackedRowBytes(x + 1, bits);
  uint64_t gathered = 0;
  for (int64_t byte = x * bits / 8; byte < endByte; ++byte) gathered = gathered << 8 | rowStart[byte];
  return static_cast<unsigned int>(gathered >> (endByte * 8 - (x + 1) * bits) & ((uint64_t{1} << bits) - 1));
}

// Stores the low `bits` bits of `value` as one sample of a plane, which at a packed depth must have been cleared.
void WriteVal(unsigned int value, int row, int column, int width, int height, int bits, int maxVal, int minVal,
              void* buffer);

// Appends the low `count` bits of `value`.
inline void SendBitsToDataMgr(unsigned int value, int count, JP2KEncDataMgr* writer) {
  if (count > 0) writer->SendBits(value, count);
}
// Pads the writer's last byte, if it has begun one.
inline void EndPackedRow(JP2KEncDataMgr* writer) {
  if (writer->GetBitsEncoded() != 0) writer->AlignByte();
}

// Reads the fields of a packed row in turn, from field `first` on. It never reads a byte beyond the last field read.
class PackedFieldReader {
 public:
  PackedFieldReader(const uint8_t* row, int64_t first, int bits)
      : mNext(row + first * bits / 8), mHeld(0), mBits(bits), mMask((uint64_t{1} << bits) - 1) {
    if (const int skipped = static_cast<int>(first * bits % 8)) {
      mGathered = *mNext++;
      mHeld = 8 - skipped;
    }
  }
  // A field holds at most 32 bits, so the bits gathered never exceed 39.
  unsigned int Next() {
    while (mHeld < mBits) {
      mGathered = mGathered << 8 | *mNext++;
      mHeld += 8;
    }
    mHeld -= mBits;
    return static_cast<unsigned int>(mGathered >> mHeld & mMask);
  }
  // Steps over `count` fields.
  void Skip(int64_t count) {
    const int64_t bits = mHeld - count * mBits;
    if (bits >= 0) {
      mHeld = static_cast<int>(bits);
      return;
    }
    mNext += -bits / 8;
    mHeld = 0;
    if (const int skipped = static_cast<int>(-bits % 8)) {
      mGathered = *mNext++;
      mHeld = 8 - skipped;
    }
  }

 private:
  const uint8_t* mNext;
  uint64_t mGathered = 0;
  int mHeld;
  int mBits;
  uint64_t mMask;
};

// Writes fields of any depths up to 32 in turn, most significant bit first; Finish pads the last byte with zeros.
class PackedFieldWriter {
 public:
  explicit PackedFieldWriter(uint8_t* row) : mNext(row) {}
  // Fewer than 32 bits wait, so the bits gathered never exceed 63; they leave four bytes at a time.
  void Put(unsigned int value, int bits) {
    mGathered = mGathered << bits | (value & ((uint64_t{1} << bits) - 1));
    mHeld += bits;
    if (mHeld < 32) return;
    mHeld -= 32;
    const auto word = static_cast<uint32_t>(mGathered >> mHeld);
    for (int shift = 24; shift >= 0; shift -= 8) *mNext++ = static_cast<uint8_t>(word >> shift);
  }
  // Returns the end of what was written.
  uint8_t* Finish() {
    for (; mHeld >= 8; mHeld -= 8) *mNext++ = static_cast<uint8_t>(mGathered >> (mHeld - 8));
    if (mHeld > 0) *mNext++ = static_cast<uint8_t>(mGathered << (8 - mHeld));
    mHeld = 0;
    return mNext;
  }

 private:
  uint8_t* mNext;
  uint64_t mGathered = 0;
  int mHeld = 0;
};

// Samples of a row at any depth, to and from one word for each. PackRow needs no cleared row.
void UnpackRun(const uint8_t* row, int first, int count, int bits, uint32_t* samples);
inline void UnpackRow(const uint8_t* row, int count, int bits, uint32_t* samples) {
  UnpackRun(row, 0, count, bits, samples);
}
void PackRow(const uint32_t* samples, int count, int bits, uint8_t* row);
