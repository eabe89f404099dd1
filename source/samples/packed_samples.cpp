/*
 * Moves samples between the host's row layouts and plain 32-bit words. At 8 and 16 bits a sample
 * is a whole byte or word and a cast loop does the work, while other depths go through the
 * bit-field reader and writer. WriteVal stores one sample at a time and merges it into bytes that
 * its neighbours may share.
 */
#include "samples/packed_samples.h"

#include <algorithm>

#include "base/kernel.h"

namespace {

template <class From, class To>
JP2K_INLINE void CastSamplesBody(const From* JP2K_RESTRICT from, int count, To* JP2K_RESTRICT to) {
  for (int i = 0; i < count; ++i) to[i] = static_cast<To>(from[i]);
}

template <class From, class To>
JP2K_KERNEL void CastSamples(const From* JP2K_RESTRICT from, int count, To* JP2K_RESTRICT to) noexcept {
  RunKernel<CastSamplesBody<From, To>>(from, count, to);
}

// Works from the last byte back to the first. Field 1 at 12 bits ends with byte 2: 0xABC puts BC
// there and 0A into byte 1, where the OR keeps the upper four bits of field 0.
void MergeField(unsigned int value, int64_t x, int bits, uint8_t* row) {
  int64_t byte = PackedRowBytes(x + 1, bits);
  uint64_t field = (value & ((uint64_t{1} << bits) - 1)) << (byte * 8 - (x + 1) * bits);
  for (const int64_t firstByte = x * bits / 8; byte > firstByte; field >>= 8)
    row[--byte] |= static_cast<uint8_t>(field);
}

}  // namespace

void WriteVal(unsigned int value, int row, int column, int width, int /*height*/, int bits, int /*maxVal*/,
              int /*minVal*/, void* buffer) {
  uint8_t* rowStart = static_cast<uint8_t*>(buffer) + row * PackedRowBytes(width, bits);
  switch (bits) {
    case 8: rowStart[column] = static_cast<uint8_t>(value); break;
    case 16: reinterpret_cast<uint16_t*>(rowStart)[column] = static_cast<uint16_t>(value); break;
    default: MergeField(value, column, bits, rowStart);
  }
}

// `first` counts samples, not bytes. Sample 3 at 12 bits starts at bit 36, which is four bits into
// byte 4.
void UnpackRun(const uint8_t* row, int first, int count, int bits, uint32_t* samples) {
  if (bits == 8) return CastSamples(row + first, count, samples);
  if (bits == 16) return CastSamples(reinterpret_cast<const uint16_t*>(row) + first, count, samples);
  PackedFieldReader fields(row, first, bits);
  for (int x = 0; x < count; ++x) samples[x] = fields.Next();
}

void PackRow(const uint32_t* samples, int count, int bits, uint8_t* row) {
  if (bits == 8) return CastSamples(samples, count, row);
  if (bits == 16) return CastSamples(samples, count, reinterpret_cast<uint16_t*>(row));
  PackedFieldWriter fields(row);
  for (int x = 0; x < count; ++x) fields.Put(samples[x], bits);
  // Writes out the bits still held. Three 12-bit fields make 36 bits, of which Put has stored 32,
  // and the last four go into a fifth byte.
  fields.Finish();
}
