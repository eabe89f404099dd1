// The encoder's block allocators.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/block_allocator.h"
#include "base/scope_guards.h"

// `expectedBytes` only suggests the size of the blocks: a pool grows as it must.
inline void InitPool(JP2KBlkAllocator& pool, int64_t expectedBytes) {
  constexpr int64_t kSmallestBlock = 16384;
  constexpr int64_t kLargestBlock = 1 << 20;
  constexpr unsigned int kAlignment = 32;
  pool.InitJP2KBlkAllocator(std::clamp(expectedBytes, kSmallestBlock, kLargestBlock), kAlignment);
}

// Makes `pool` unless it exists, and returns it.
inline JP2KBlkAllocator* MakePoolOnce(JP2KBlkAllocator*& pool, int64_t expectedBytes) {
  if (pool != nullptr) return pool;
  pool = NewZeroed<JP2KBlkAllocator>();
  ScopeExit undo([&] { Destroy(pool); });
  InitPool(*pool, expectedBytes);
  undo.Dismiss();
  return pool;
}
