// A growing output buffer that takes bytes, bits, and packet-header bits (ISO/IEC 15444-1 B.10.1).
#pragma once

#include <cstdint>

#include "base/compiler.h"

class JP2KBlkAllocator;

// A zeroed writer is valid and empty. Appends return 0, or throw kJP2KOutOfMemory and keep what was written.
class JP2KEncDataMgr {
 public:
  // `size` is the first capacity and the least by which it grows. All return 0.
  int InitDataMgr(unsigned int size);
  int InitDataMgr(unsigned int size, JP2KBlkAllocator* pool);
  // Writes into the caller's buffer, which is neither outgrown nor freed.
  int InitDataMgr(unsigned int size, uint8_t* buffer);
  void FreeDataMgr();
  void Die() { FreeDataMgr(); }

  int Send_1_Byte(uint8_t byte) {
    *Reserve(1) = byte;
    ++mCount;
    return 0;
  }
  // The low `count` bytes of `value`, at most four, most significant first.
  int SendBytes(unsigned int value, uint8_t count);
  int SendBuffer(const uint8_t* bytes, int count);

  void Send1Bit(bool bit) { SendBits(bit, 1); }
  // The low `count` bits of `value`, at most 32, most significant first.
  void SendBits(uint32_t value, int count) {
    const uint64_t bits = uint64_t{mAccumulator} << count | (value & ((uint64_t{1} << count) - 1));
    int held = mBitsHeld + count;
    for (; held >= 8; held -= 8) Send_1_Byte(static_cast<uint8_t>(bits >> (held - 8)));
    mAccumulator = static_cast<uint8_t>(bits & ((1U << held) - 1));
    mBitsHeld = static_cast<uint8_t>(held);
  }
  // Pads the pending bits with zeros. With none pending it appends a whole zero byte.
  void AlignByte();

  void Send1PktHdrBit(bool bit) {
    Send1Bit(bit);
    if (mBitsHeld == 0 && mBuffer[mCount - 1] == 0xFF) mBitsHeld = 1;  // The stuffed 0.
  }
  // Ends a packet header, which never ends on 0xFF.
  void PktHdrAlignByte();

  // Makes room for `count` more bytes and returns where they go. Growth moves the buffer, and carries along only the
  // bytes counted so far: whoever writes through the pointer tells the new total with SetBytesEncoded.
  uint8_t* Reserve(unsigned int count) {
    if (JP2K_UNLIKELY(count > mCapacity - mCount)) Grow(count);
    return mBuffer + mCount;
  }
  void SetBytesEncoded(unsigned int count) { mCount = count; }

  // Overwrites `count` bytes that were written at `position`, most significant first.
  void SetDataValue(unsigned int value, unsigned int count, unsigned int position);
  // Removes the last byte and returns it; 0 if there is none.
  uint8_t GetLastByte() { return mCount == 0 ? 0 : mBuffer[--mCount]; }

  unsigned int GetBytesEncoded() const { return mCount; }
  uint8_t GetBitsEncoded() const { return mBitsHeld; }
  uint8_t* GetDataBuffer() const { return mBuffer; }

 private:
  void Grow(unsigned int count);

  unsigned int mCount;
  uint8_t mAccumulator;  // The pending bits, the latest in the lowest place.
  uint8_t mBitsHeld;
  uint8_t* mBuffer;
  unsigned int mCapacity;
  unsigned int mGrowthStep;
  JP2KBlkAllocator* mPool;
  bool mBorrowed;
};
