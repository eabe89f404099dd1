// Plain blocks from the host, or from a pool. An allocation that fails throws kJP2KOutOfMemory.
#pragma once

#include <cstdint>
#include <type_traits>

#include "base/safe_math.h"

class JP2KBlkAllocator;

void* JP2KMalloc(unsigned int size);
// Only a request for no bytes may yield null.
void* JP2KCalloc(unsigned int count, unsigned int size);
// What the block gains is cleared. After a failure the old block is still valid.
void* JP2KRealloc(void* block, int oldSize, int newSize);
void JP2KFree(void* block);

// The same from a pool, whose memory is always cleared. A null pool means the host.
void* JP2KMalloc(unsigned int size, JP2KBlkAllocator* pool);
void* JP2KCalloc(unsigned int count, unsigned int size, JP2KBlkAllocator* pool);
void JP2KFree(void* block, JP2KBlkAllocator* pool);

// Both call the host, unless a pointer is null or the count is 0.
void* JP2KMemcpy(void* to, const void* from, int count);
void JP2KMemset(void* to, int value, int count);

// `count` objects of zeroed memory; null for none. No constructor runs.
template <class T>
T* NewZeroed(int64_t count = 1, JP2KBlkAllocator* pool = nullptr) {
  static_assert(std::is_trivially_copyable_v<T>, "objects in host memory are set up by Init... and released by Die");
  // T may itself be a pointer, for an array of them.
  return count == 0 ? nullptr
                    : static_cast<T*>(JP2KCalloc(CheckedSize(count), sizeof(T), pool));  // NOLINT(bugprone-sizeof-*)
}

// A fresh copy of `count` objects; null if there are none.
template <class T>
T* NewCopy(const T* source, int64_t count, JP2KBlkAllocator* pool = nullptr) {
  if (source == nullptr || count == 0) return nullptr;
  const int size = CheckedSize(count, sizeof(T));
  return static_cast<T*>(JP2KMemcpy(JP2KMalloc(size, pool), source, size));
}

// Frees a block, if there is one, and clears the pointer.
template <class T>
void Release(T*& block, JP2KBlkAllocator* pool = nullptr) {
  if (block != nullptr) JP2KFree(block, pool);
  block = nullptr;
}

// The same for an object that holds more than its own memory.
template <class T>
void Destroy(T*& object, JP2KBlkAllocator* pool = nullptr) {
  if (object != nullptr) object->Die();
  Release(object, pool);
}
