// State planes: one bit for each sample of a code-block, stored column by column.
//
// A column takes `units` bytes or words, top row in the highest bit. Column x starts at unit (x + 1) * units: a border
// column of zeros lies on either side, and one spare column after them. A record does not know its own layout.
#pragma once

#include <cstdint>

class JP2KBlkAllocator;

struct __jp2ksigplane8__ {
  int width;
  int height;
  uint8_t* data;
};

struct __jp2ksigplane32__ {
  int width;
  int height;
  uint32_t* data;
};

struct __jp2ksigplane64__ {
  int width;
  int height;
  uint64_t* data;
};

inline constexpr int kPlaneBorderColumns = 2;
inline constexpr int kPlaneSpareColumns = 1;

// Each gives the plane zeroed data from the pool (null: from the host) and returns 0, or throws kJP2KOutOfMemory.
int InitializeSigPlane8(__jp2ksigplane8__* plane, int width, int height, int units, JP2KBlkAllocator* allocator);
int InitializeSigPlane32(__jp2ksigplane32__* plane, int width, int height, int units, JP2KBlkAllocator* allocator);
int InitializeSigPlane32(__jp2ksigplane32__* plane, int width, int height, JP2KBlkAllocator* allocator);
int InitializeSigPlane64(__jp2ksigplane64__* plane, int width, int height, JP2KBlkAllocator* allocator);

// Each frees the data, if there is a plane and it has any, and returns 0. The record stays with its owner.
int FreeSigPlane32(__jp2ksigplane8__* plane, JP2KBlkAllocator* allocator);
int FreeSigPlane32(__jp2ksigplane32__* plane, JP2KBlkAllocator* allocator);
int FreeSigPlane32(__jp2ksigplane64__* plane, JP2KBlkAllocator* allocator);

// Clears all the data, if there is a plane and it has any.
void ResetSigPlane32(__jp2ksigplane32__* plane, int units);

// Each clears the part that a code-block of this width uses.
void ResetBitPlane8(__jp2ksigplane8__* plane, int width, int height, int units);
void ResetBitPlane32(__jp2ksigplane32__* plane, int width, int height, int units);
void ResetBitPlane32(__jp2ksigplane32__* plane, int width, int height);
void ResetBitPlane64(__jp2ksigplane64__* plane, int width, int height);

// Each copies as many columns as `to` has, with the borders, and returns 0.
int UpdateSignificanceState(const __jp2ksigplane8__* from, __jp2ksigplane8__* to, int units);
int UpdateSignificanceState(const __jp2ksigplane32__* from, __jp2ksigplane32__* to, int units);
int UpdateSignificanceState(const __jp2ksigplane32__* from, __jp2ksigplane32__* to);
int UpdateSignificanceState(const __jp2ksigplane64__* from, __jp2ksigplane64__* to);
