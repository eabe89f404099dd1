/*
 * Collects output in one buffer, either allocated here and enlarged on demand or lent by the
 * caller. Appends make room through Reserve and then raise the count; bits wait in an accumulator
 * until eight of them form a byte.
 */
#include "stream/bit_writer.h"

#include <algorithm>
#include <cassert>

#include "base/exception.h"
#include "base/memory.h"

int JP2KEncDataMgr::InitDataMgr(unsigned int size) {
  return InitDataMgr(size, static_cast<JP2KBlkAllocator*>(nullptr));
}

int JP2KEncDataMgr::InitDataMgr(unsigned int size, JP2KBlkAllocator* pool) {
  *this = {};
  mPool = pool;
  mBuffer = static_cast<uint8_t*>(JP2KMalloc(size, pool));
  mCapacity = mGrowthStep = size;
  return kJP2KOk;
}

int JP2KEncDataMgr::InitDataMgr(unsigned int size, uint8_t* buffer) {
  *this = {};
  mBuffer = buffer;
  mCapacity = size;
  // Keeps FreeDataMgr from releasing the caller's buffer and makes Grow throw instead of replacing
  // it.
  mBorrowed = true;
  return kJP2KOk;
}

void JP2KEncDataMgr::FreeDataMgr() {
  if (!mBorrowed) Release(mBuffer, mPool);
  *this = {};
}

int JP2KEncDataMgr::SendBytes(unsigned int value, uint8_t count) {
  Reserve(count);
  // The count rises first because SetDataValue asserts that the bytes it fills lie within it.
  mCount += count;
  SetDataValue(value, count, mCount - count);
  return kJP2KOk;
}

int JP2KEncDataMgr::SendBuffer(const uint8_t* bytes, int count) {
  if (count < 1) return kJP2KOk;
  std::copy_n(bytes, count, Reserve(count));
  mCount += count;
  return kJP2KOk;
}

void JP2KEncDataMgr::AlignByte() { SendBits(0, 8 - mBitsHeld); }

void JP2KEncDataMgr::PktHdrAlignByte() {
  if (mBitsHeld != 0 || (mCount != 0 && mBuffer[mCount - 1] == 0xFF)) AlignByte();
}

void JP2KEncDataMgr::SetDataValue(unsigned int value, unsigned int count, unsigned int position) {
  assert(position + count <= mCount);
  for (; count > 0; value >>= 8) mBuffer[position + --count] = static_cast<uint8_t>(value);
}

// Adding at least half of the capacity keeps the total of the copying linear.
void JP2KEncDataMgr::Grow(unsigned int count) {
  if (mBorrowed) ThrowError(kJP2KOutOfMemory, {kOriginMemory, __LINE__});
  // Small appends after a first size of 100 give capacities of 200, 300 and 450. The sum is taken
  // in 64 bits so that it cannot wrap before the cap applies.
  const int64_t ample = std::min(int64_t{mCapacity} + std::max(mGrowthStep, mCapacity / 2), kMaxAllocation);
  const int capacity = std::max(CheckedSum(mCount, count), static_cast<int>(ample));
  // Allocated before the old buffer is released, so a throw here leaves the written bytes intact.
  auto* buffer = static_cast<uint8_t*>(JP2KMalloc(capacity, mPool));
  JP2KMemcpy(buffer, mBuffer, static_cast<int>(mCount));
  Release(mBuffer, mPool);
  mBuffer = buffer;
  mCapacity = capacity;
}
