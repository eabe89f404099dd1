#include "base/block_allocator.h"

#include <algorithm>
#include <cassert>

#include "base/exception.h"
#include "base/scope_guards.h"

// Under AddressSanitizer the room between and behind the pieces is out of bounds, as it is around any other block.
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(address, size)
#define ASAN_UNPOISON_MEMORY_REGION(address, size)
#endif

namespace {

// A pool that has not got this far is too small for a reset to be worth its time.
constexpr int kFirstIndexThatResets = 2;

}  // namespace

int JP2KBlkAllocator::InitJP2KBlkAllocator() {
  mTotalAlloced = mTotalUsed = 0;
  mNumAllocations = mNumFrees = 0;
  mFirst = mCurrent = nullptr;
  mNumBlocks = 0;
  mCurrentIndex = -1;
  mAlignment = mBaseSize = 0;
  return kJP2KOk;
}

int JP2KBlkAllocator::InitJP2KBlkAllocator(unsigned int baseSize, unsigned int alignment) {
  assert(alignment != 0 && (alignment & (alignment - 1)) == 0);
  InitJP2KBlkAllocator();
  mBaseSize = baseSize;
  mAlignment = alignment;
  AddNewBaseBlk(baseSize);
  MoveToNextBlock();
  return kJP2KOk;
}

void JP2KBlkAllocator::Die() {
  while (JP2KBaseBlkListRec* block = mFirst) {
    mFirst = block->next;
    ASAN_UNPOISON_MEMORY_REGION(block->base, block->size);
    JP2KFree(block->base);
    JP2KFree(block);
  }
  InitJP2KBlkAllocator();
}

void* JP2KBlkAllocator::AllocBlk(unsigned int size) {
  assert(mCurrent != nullptr);
  if (size > kMaxAllocation) ThrowError(kJP2KOutOfMemory, kSitePoolPieceTooLarge);
  if (!MoveToBlockWithRoom(static_cast<int>(size))) {
    AddNewBaseBlk(std::max(size, mBaseSize));
    MoveToNextBlock();
  }
  uint8_t* piece = mCurrent->cursor + AlignmentGap(mCurrent->cursor);
  mCurrent->cursor = piece + size;
  mTotalUsed += size;
  ++mNumAllocations;
  ASAN_UNPOISON_MEMORY_REGION(piece, size);
  return piece;
}

int JP2KBlkAllocator::FreeBlk(void* piece) {
  if (piece != nullptr && ++mNumFrees == mNumAllocations && mCurrentIndex >= kFirstIndexThatResets) ResetBlkAllocator();
  return kJP2KOk;
}

int JP2KBlkAllocator::ResetBlkAllocator() {
  if (mFirst == nullptr) return kJP2KEmptyAllocator;
  ResetAllBlks();
  mTotalUsed = 0;
  mCurrent = mFirst;
  mCurrentIndex = 0;
  return kJP2KOk;
}

void JP2KBlkAllocator::ResetAllBlks() {
  for (JP2KBaseBlkListRec* block = mFirst; block != nullptr; block = block->next) {
    // A block comes zeroed and only its used part is ever written, so clearing that part clears it whole.
    const auto used = static_cast<int>(block->cursor - block->base);
    ASAN_UNPOISON_MEMORY_REGION(block->base, used);
    JP2KMemset(block->base, 0, used);
    ASAN_POISON_MEMORY_REGION(block->base, block->size);
    block->cursor = block->base;
  }
}

int JP2KBlkAllocator::AddNewBaseBlk(unsigned int size) {
  const uint32_t blockSize = std::max<uint32_t>(mBaseSize, CheckedSum(mAlignment, size));
  // The record is asked for before the block's memory.
  ScratchArray<JP2KBaseBlkListRec> record(1);
  ScratchArray<uint8_t> memory(blockSize);
  JP2KBaseBlkListRec* block = record.release();
  uint8_t* base = memory.release();
  ASAN_POISON_MEMORY_REGION(base, blockSize);

  JP2KBaseBlkListRec*& link = mCurrent != nullptr ? mCurrent->next : mFirst;
  *block = {base, base, blockSize, link, mCurrent};
  if (link != nullptr) link->previous = block;
  link = block;
  ++mNumBlocks;
  mTotalAlloced += blockSize;
  return kJP2KOk;
}

JP2KBaseBlkListRec* JP2KBlkAllocator::FindBaseBlk(int index) const {
  if (index < 0 || index >= mNumBlocks) return nullptr;
  JP2KBaseBlkListRec* block = mFirst;
  while (index-- > 0) block = block->next;
  return block;
}

bool JP2KBlkAllocator::BlkFits(const JP2KBaseBlkListRec* block, int size) const {
  if (block == nullptr || size < 0) return false;
  return int64_t{size} + AlignmentGap(block->cursor) < block->base + block->size - block->cursor;
}

unsigned int JP2KBlkAllocator::AlignmentGap(const uint8_t* cursor) const {
  return static_cast<unsigned int>(-reinterpret_cast<uintptr_t>(cursor) & (mAlignment - 1));
}

// Tries each block once, from the current one on and round past the end; without success it is back where it began.
bool JP2KBlkAllocator::MoveToBlockWithRoom(int size) {
  for (int tried = 0; tried < mNumBlocks; ++tried) {
    if (BlkFits(mCurrent, size)) return true;
    MoveToNextBlock();
  }
  return false;
}

void JP2KBlkAllocator::MoveToNextBlock() {
  const bool wraps = mCurrent == nullptr || mCurrent->next == nullptr;
  mCurrent = wraps ? mFirst : mCurrent->next;
  mCurrentIndex = wraps ? 0 : mCurrentIndex + 1;
}
