// Growing the arrays of records that keep a count but no capacity.
#pragma once

#include "base/memory.h"

// Adds a zeroed entry to an array that has only ever grown this way, and returns it. The capacity is the count rounded
// up to a power of two, so that a file of many entries takes linear time.
template <class T, class Count>
T& AppendZeroed(T*& array, Count& count) {
  const bool isFull = (count & (count - 1)) == 0;
  if (isFull) {
    const int size = CheckedSize(count, sizeof(T));
    const int newSize = count == 0 ? CheckedSize(sizeof(T)) : CheckedSize(size, 2);
    array = static_cast<T*>(JP2KRealloc(array, size, newSize));
  }
  return array[count++];
}
