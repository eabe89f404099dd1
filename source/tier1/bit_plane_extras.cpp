/*
 * Keeps bit-planes with four rows packed into each byte, and reads samples of up to 32 bits out of
 * packed rasters.
 */
#include "tier1/bit_plane_extras.h"

#include <algorithm>

#include "base/memory.h"
#include "base/numeric.h"
#include "jp2k/result.h"
#include "tier1/column_contexts.h"

namespace {

// Row 5 is row 1 of its stripe, and so bit 2.
int BitOfRow(int row) { return kRowsPerStripe - 1 - row % kRowsPerStripe; }

}  // namespace

int InitializeBitPlane(__bitplane__** plane, int width, int height) {
  *plane = nullptr;
  *plane = NewZeroed<__bitplane__>();
  const int stripes = CeilDiv(height, kRowsPerStripe);
  **plane = {width, height, stripes, NewZeroed<uint8_t>(CheckedSize(stripes, width))};
  return kJP2KOk;
}

void FreeBitPlanes(__bitplane__** planes, int count) {
  for (int i = 0; i < count; ++i) {
    if (planes[i] != nullptr) Release(planes[i]->data);
    Release(planes[i]);
  }
}

uint8_t CodeBlkScanValue(const __bitplane__* plane, int x, int stripe) {
  return plane->data[stripe * plane->width + x];
}

int GetBit(const __bitplane__* plane, int row, int x) {
  return CodeBlkScanValue(plane, x, row / kRowsPerStripe) >> BitOfRow(row) & 1;
}

void SetBit(__bitplane__* plane, int row, int x) {
  plane->data[row / kRowsPerStripe * plane->width + x] |= 1 << BitOfRow(row);
}

unsigned int GetPackedSampleValue(int x, int y, int width, int /*height*/, int depth, const uint8_t* raster) {
  // Three samples of 12 bits take 36 bits, so 5 bytes a row. Sample 1 starts at bit 12, which is
  // offset 4 in byte 1.
  const int64_t rowBytes = CeilDiv64(int64_t{depth} * width, 8);
  const int64_t firstBit = int64_t{depth} * x;
  auto bitOffset = static_cast<int>(firstBit % 8);
  return GetNextSampleValue(raster + y * rowBytes + firstBit / 8, depth, &bitOffset);
}

// The caller's pointer does not move: to go on, it passes the last byte read together with the new
// offset.
unsigned int GetNextSampleValue(const uint8_t* bytes, int depth, int* bitOffset) {
  // The mask drops the bits already used, which at offset 8 is the whole byte. Up to 39 bits are
  // held, as for a depth of 32 from offset 1, hence the 64-bit window.
  uint64_t window = *bytes & 0xFF >> *bitOffset;
  int held = 8 - *bitOffset;
  for (; held < depth; held += 8) window = window << 8 | *++bytes;
  *bitOffset = 8 - (held - depth);
  return static_cast<unsigned int>(window >> (held - depth));
}

uint8_t ClipFloatSampleTo8Bpp(float sample) { return ClipIntSampleTo8Bpp(RoundToInt(sample)); }

uint8_t ClipIntSampleTo8Bpp(int sample) { return static_cast<uint8_t>(std::clamp(sample, 0, UINT8_MAX)); }
