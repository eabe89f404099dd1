/*
 * Merges the planes of several components into one buffer of whole pixels. JP2KInterleaveData
 * sizes the result from the planes' own padded sizes, then picks a road by depth. A single plane
 * is copied, planes that are all 8 or all 16 bits deep go through typed loops, and every other mix
 * is unpacked to words and packed again row by row. The typed road moves the caller's plane
 * pointers on, while the other two leave them alone.
 */
#include "samples/interleave.h"

#include <algorithm>

#include "base/kernel.h"
#include "base/memory.h"
#include "base/scope_guards.h"
#include "jp2k/result.h"
#include "samples/packed_samples.h"

namespace {

// Only borrows the caller's arrays. Even through a const set, a change to planes[c] reaches the
// caller.
struct PlaneSet {
  const uint8_t** planes;
  const uint8_t* depths;
  int count;
  int width;
  int height;
};

// With the number of planes known, the loop becomes a few shuffles.
template <class Sample, int kCount>
JP2K_INLINE void InterleaveFixedBody(const uint8_t* const* planes, int64_t pixels, Sample* JP2K_RESTRICT out) {
  const Sample* from[kCount];
  for (int c = 0; c < kCount; ++c) from[c] = reinterpret_cast<const Sample*>(planes[c]);
  for (int64_t i = 0; i < pixels; ++i) {
    // With three planes, pixel 2 lands in out[6], out[7] and out[8].
    for (int c = 0; c < kCount; ++c) out[i * kCount + c] = from[c][i];
  }
}

template <class Sample, int kCount>
JP2K_KERNEL void InterleaveFixed(const uint8_t* const* planes, int64_t pixels, Sample* JP2K_RESTRICT out) noexcept {
  RunKernel<InterleaveFixedBody<Sample, kCount>>(planes, pixels, out);
}

// Takes one plane at a time and writes every count-th sample: of five planes, plane 1 fills
// out[1], out[6], out[11] and so on.
template <class Sample>
void InterleaveAny(const uint8_t* const* planes, int count, int64_t pixels, Sample* out) {
  for (int c = 0; c < count; ++c) {
    const auto* from = reinterpret_cast<const Sample*>(planes[c]);
    for (int64_t i = 0; i < pixels; ++i) out[i * count + c] = from[i];
  }
}

template <class Sample>
void InterleaveWhole(const PlaneSet& set, uint8_t* bytes) {
  auto* out = reinterpret_cast<Sample*>(bytes);
  const int64_t pixels = int64_t{set.width} * set.height;
  switch (set.count) {
    case 2: InterleaveFixed<Sample, 2>(set.planes, pixels, out); break;
    case 3: InterleaveFixed<Sample, 3>(set.planes, pixels, out); break;
    case 4: InterleaveFixed<Sample, 4>(set.planes, pixels, out); break;
    default: InterleaveAny(set.planes, set.count, pixels, out);
  }
  // Must follow the loops, which read from these pointers. The step is in bytes, so ten 16-bit
  // pixels move a pointer by 20.
  for (int c = 0; c < set.count; ++c) set.planes[c] += pixels * sizeof(Sample);
}

// Row by row: each plane's row is unpacked to words, and the pixels are packed from those.
void InterleavePacked(const PlaneSet& set, uint8_t* out, int size) {
  // Row c starts at word c * width. The words need no clearing, because every plane's row is
  // unpacked before a pixel is read.
  ScratchArray<uint32_t> rows(CheckedSize(set.count, set.width), kUncleared);
  uint8_t* end = out;
  for (int y = 0; y < set.height; ++y) {
    for (int c = 0; c < set.count; ++c) {
      // Planes are padded row by row, each at its own depth: five 12-bit samples take 8 bytes, so
      // row 2 starts at byte 16.
      const uint8_t* row = set.planes[c] + int64_t{y} * PackedRowBytes(set.width, set.depths[c]);
      UnpackRow(row, set.width, set.depths[c], rows.data() + int64_t{c} * set.width);
    }
    PackedFieldWriter fields(end);
    for (int x = 0; x < set.width; ++x) {
      for (int c = 0; c < set.count; ++c) fields.Put(rows[int64_t{c} * set.width + x], set.depths[c]);
    }
    // Each row ends on a whole byte and the next follows at once. Two 4-bit planes of width 3 take
    // 2 + 2 bytes a row apart but 3 together, so the spare bytes gather at the end of the buffer.
    end = fields.Finish();
  }
  // The rows need less padding together than they did apart.
  std::fill(end, out + size, 0);
}

bool AllHaveDepth(const PlaneSet& set, int bits) {
  return std::all_of(set.depths, set.depths + set.count, [=](int depth) { return depth == bits; });
}

}  // namespace

JP2KBufID_I* JP2KInterleaveData(const uint8_t** planes, unsigned int numComponents, int* error, const uint8_t* depths,
                                unsigned int width, unsigned int height) {
  *error = kJP2KOk;
  const PlaneSet set{planes, depths, CheckedSize(numComponents), CheckedSize(width), CheckedSize(height)};
  int size = 0;
  for (int c = 0; c < set.count; ++c) size = CheckedSum(size, CheckedSize(PackedRowBytes(width, depths[c]), height));

  OwnedBuffer buffer(JP2KAllocBuf(size));
  const LockedBuffer<uint8_t> out(buffer.get());
  if (set.count == 1) {
    JP2KMemcpy(out.data(), planes[0], size);
  } else if (AllHaveDepth(set, 8)) {
    InterleaveWhole<uint8_t>(set, out.data());
  } else if (AllHaveDepth(set, 16)) {
    InterleaveWhole<uint16_t>(set, out.data());
  } else {
    InterleavePacked(set, out.data(), size);
  }
  return buffer.release();
}
