/*
 * Allocates, frees, copies and fills memory through the host's procedures or, where one is given,
 * a pool. Oversized and refused requests become exceptions. A block must be freed with the same
 * pool, or lack of one, that it came from.
 */
#include "base/memory.h"

#include <algorithm>

#include "base/block_allocator.h"
#include "base/exception.h"
#include "base/host_memory.h"

namespace {

unsigned int ArraySize(unsigned int count, unsigned int size) {
  // Multiplied in 64 bits so that the limit sees the true product: 65536 times 65536 is 4294967296
  // here, but would wrap to 0 in 32 bits.
  const uint64_t bytes = uint64_t{count} * size;
  if (bytes > kMaxAllocation) ThrowError(kJP2KOutOfMemory, kSiteCallocTooLarge);
  return static_cast<unsigned int>(bytes);
}

}  // namespace

void* JP2KMalloc(unsigned int size) {
  if (size > kMaxAllocation) ThrowError(kJP2KOutOfMemory, kSiteMallocTooLarge);
  // Asking for at least one byte means that a null answer is a refusal, even for size 0.
  void* block = HostMemoryToAllocate().Malloc(std::max(size, 1U));
  if (block == nullptr) ThrowError(kJP2KOutOfMemory, kSiteMallocRefused);
  return block;
}

void* JP2KCalloc(unsigned int count, unsigned int size) {
  const unsigned int bytes = ArraySize(count, size);
  void* block = HostMemoryToAllocate().Malloc(bytes);
  // Zero bytes are passed on as they are, so null is then a valid result and not an error.
  if (block == nullptr && bytes != 0) ThrowError(kJP2KOutOfMemory, kSiteCallocRefused);
  JP2KMemset(block, 0, static_cast<int>(bytes));
  return block;
}

void* JP2KRealloc(void* block, int oldSize, int newSize) {
  if (oldSize == newSize) return block;
  // Allocated before the old block is freed, so a throw leaves that block intact. Growing from 10
  // to 16 bytes copies 10 and leaves the last 6 zero.
  void* resized = JP2KCalloc(newSize, 1);
  if (block != nullptr && resized != nullptr) {
    JP2KMemcpy(resized, block, std::min(oldSize, newSize));
    JP2KFree(block);
  }
  return resized;
}

void JP2KFree(void* block) { cliMemObjEx->Free(block); }

void* JP2KMalloc(unsigned int size, JP2KBlkAllocator* pool) {
  return pool != nullptr ? pool->AllocBlk(size) : JP2KMalloc(size);
}

void* JP2KCalloc(unsigned int count, unsigned int size, JP2KBlkAllocator* pool) {
  // Pool pieces are already zero, so no clearing is needed.
  return pool != nullptr ? pool->AllocBlk(ArraySize(count, size)) : JP2KCalloc(count, size);
}

void JP2KFree(void* block, JP2KBlkAllocator* pool) {
  if (pool != nullptr) {
    pool->FreeBlk(block);
  } else {
    JP2KFree(block);
  }
}

void* JP2KMemcpy(void* to, const void* from, int count) {
  return to != nullptr && from != nullptr && count != 0 ? cliMemObjEx->Memcpy(to, from, count) : to;
}

void JP2KMemset(void* to, int value, int count) {
  if (to != nullptr && count != 0) cliMemObjEx->Memset(to, value, count);
}
