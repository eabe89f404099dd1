// A pool of zeroed memory for the many small records of one image or one operation.
#pragma once

#include <cstdint>

struct JP2KBaseBlkListRec {
  uint8_t* base;
  uint8_t* cursor;  // Every byte from here to the end of the block is zero.
  uint32_t size;
  JP2KBaseBlkListRec* next;
  JP2KBaseBlkListRec* previous;
};

// Hands out pieces of large base blocks by moving a cursor. Freeing only counts: memory is used again once every piece
// has been freed, and goes back to the host with Die.
class JP2KBlkAllocator {
 public:
  // An empty pool. Pools in zeroed memory are readied without it.
  JP2KBlkAllocator() { InitJP2KBlkAllocator(); }

  // Empties the record without freeing anything.
  int InitJP2KBlkAllocator();
  // Readies the pool with its first block. `alignment` is a power of two.
  int InitJP2KBlkAllocator(unsigned int baseSize, unsigned int alignment);
  void Die();

  void* AllocBlk(unsigned int size);
  int FreeBlk(void* piece);

  // Takes every piece back; kJP2KEmptyAllocator if the pool has no blocks.
  int ResetBlkAllocator();
  void ResetAllBlks();

  // Adds a block that can hold a piece of `size` bytes, right after the current one.
  int AddNewBaseBlk(unsigned int size);
  JP2KBaseBlkListRec* FindBaseBlk(int index) const;
  bool BlkFits(const JP2KBaseBlkListRec* block, int size) const;
  bool BlkFits(int index, int size) const { return BlkFits(FindBaseBlk(index), size); }

  unsigned int TotalAlloced() const { return mTotalAlloced; }
  unsigned int TotalUsed() const { return mTotalUsed; }

 private:
  unsigned int AlignmentGap(const uint8_t* cursor) const;
  bool MoveToBlockWithRoom(int size);
  void MoveToNextBlock();

  unsigned int mTotalAlloced;
  unsigned int mTotalUsed;
  unsigned int mNumAllocations;  // Unsigned, so that a pool reset over and over wraps rather than overflows.
  unsigned int mNumFrees;
  JP2KBaseBlkListRec* mFirst;
  int mNumBlocks;
  int mCurrentIndex;
  JP2KBaseBlkListRec* mCurrent;
  unsigned int mAlignment;
  unsigned int mBaseSize;
};
