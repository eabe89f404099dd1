/*
 * Allocates, frees, clears and copies column-wise state planes through one set of templates, so
 * that the byte, 32-bit and 64-bit records follow the same size rules. The overloads below pick
 * the record type and the units of a column, with one unit implied where none is passed. A record
 * does not keep its units, so a caller must pass the same number to each call on one plane.
 */
#include "tier1/sig_plane.h"

#include "base/memory.h"
#include "base/safe_math.h"
#include "jp2k/result.h"

namespace {

// The record gets null data first, so that it holds no stale pointer if the size check or the
// allocation throws.
template <class Plane>
int Initialize(Plane* plane, int width, int height, int units, JP2KBlkAllocator* allocator) {
  *plane = {width, height, nullptr};
  // The height does not enter the size, so `units` must already cover it. For 64 columns of 2
  // units this is (64 + 3) * 2 = 134 units.
  const int count = CheckedSize(CheckedSum(width, kPlaneBorderColumns + kPlaneSpareColumns), units);
  plane->data = NewZeroed<std::remove_pointer_t<decltype(plane->data)>>(count, allocator);
  return kJP2KOk;
}

template <class Plane>
int Free(Plane* plane, JP2KBlkAllocator* allocator) {
  if (plane != nullptr) Release(plane->data, allocator);
  return kJP2KOk;
}

// Leaves out the spare column: 64 columns of 2 words take 66 * 2 * 4 = 528 bytes.
template <class Plane>
int BytesInUse(const Plane* plane, int width, int units) {
  return CheckedSize(width + kPlaneBorderColumns, units, sizeof(*plane->data));
}

template <class Plane>
void Clear(Plane* plane, int width, int units) {
  JP2KMemset(plane->data, 0, BytesInUse(plane, width, units));
}

// `to` sets the amount, so `from` must be at least as wide, with the same units.
template <class Plane>
int Copy(const Plane* from, Plane* to, int units) {
  JP2KMemcpy(to->data, from->data, BytesInUse(to, to->width, units));
  return kJP2KOk;
}

}  // namespace

int InitializeSigPlane8(__jp2ksigplane8__* plane, int width, int height, int units, JP2KBlkAllocator* allocator) {
  return Initialize(plane, width, height, units, allocator);
}

int InitializeSigPlane32(__jp2ksigplane32__* plane, int width, int height, int units, JP2KBlkAllocator* allocator) {
  return Initialize(plane, width, height, units, allocator);
}

int InitializeSigPlane32(__jp2ksigplane32__* plane, int width, int height, JP2KBlkAllocator* allocator) {
  return Initialize(plane, width, height, 1, allocator);
}

int InitializeSigPlane64(__jp2ksigplane64__* plane, int width, int height, JP2KBlkAllocator* allocator) {
  return Initialize(plane, width, height, 1, allocator);
}

int FreeSigPlane32(__jp2ksigplane8__* plane, JP2KBlkAllocator* allocator) { return Free(plane, allocator); }
int FreeSigPlane32(__jp2ksigplane32__* plane, JP2KBlkAllocator* allocator) { return Free(plane, allocator); }
int FreeSigPlane32(__jp2ksigplane64__* plane, JP2KBlkAllocator* allocator) { return Free(plane, allocator); }

void ResetSigPlane32(__jp2ksigplane32__* plane, int units) {
  // With the spare column added to the width, Clear reaches the end of the allocation.
  if (plane != nullptr) Clear(plane, plane->width + kPlaneSpareColumns, units);
}

// The width is the caller's, not the record's. If it is smaller, the columns past its right border
// keep their bits.
void ResetBitPlane8(__jp2ksigplane8__* plane, int width, int /*height*/, int units) { Clear(plane, width, units); }
void ResetBitPlane32(__jp2ksigplane32__* plane, int width, int /*height*/, int units) { Clear(plane, width, units); }
void ResetBitPlane32(__jp2ksigplane32__* plane, int width, int /*height*/) { Clear(plane, width, 1); }
void ResetBitPlane64(__jp2ksigplane64__* plane, int width, int /*height*/) { Clear(plane, width, 1); }

int UpdateSignificanceState(const __jp2ksigplane8__* from, __jp2ksigplane8__* to, int units) {
  return Copy(from, to, units);
}

int UpdateSignificanceState(const __jp2ksigplane32__* from, __jp2ksigplane32__* to, int units) {
  return Copy(from, to, units);
}

int UpdateSignificanceState(const __jp2ksigplane32__* from, __jp2ksigplane32__* to) { return Copy(from, to, 1); }
int UpdateSignificanceState(const __jp2ksigplane64__* from, __jp2ksigplane64__* to) { return Copy(from, to, 1); }
