/*
 * Turns planes by quarter and half turns. TurnedPlane::Write gathers upright samples into a square
 * block of words, and WriteBlock walks that block in turned order and packs each line into place.
 * Turn uses this to replace a plane's buffer without changing its sample values.
 */
#include "samples/turn.h"

#include "jp2k/result.h"
#include "samples/image_data.h"

namespace {

// Where in an upright block the first turned sample lies, and the steps to the next one across and down.
struct BlockWalk {
  int start;
  ptrdiff_t across;
  ptrdiff_t down;
};

BlockWalk WalkFor(JP2KImageOrientation orientation, int columns, int rows) {
  switch (orientation) {
    // For 2 columns and 3 rows the walk starts at word 64, the lower left upright sample. Going
    // across moves up a row, and going down moves one sample to the right.
    case kJP2KTurn90: return {(columns - 1) * kTurnBlockSize, -kTurnBlockSize, 1};
    case kJP2KTurn180: return {(rows - 1) * kTurnBlockSize + columns - 1, -1, -kTurnBlockSize};
    case kJP2KTurn270: return {rows - 1, kTurnBlockSize, -1};
    default: return {0, 1, kTurnBlockSize};
  }
}

}  // namespace

void TurnedPlane::WriteBlock(const uint32_t* block, const JP2KRect& target, uint8_t* out) const {
  const int columns = Width(target);
  const BlockWalk walk = WalkFor(orientation, columns, Height(target));
  const int64_t rowBytes = PackedRowBytes(Columns(), bits);
  // x0 is a multiple of 64, so the block starts on a whole byte and PackRow cannot overwrite bits
  // of the block on its left.
  uint8_t* corner = out + target.y0 * rowBytes + PackedRowBytes(target.x0, bits);
  uint32_t line[kTurnBlockSize];
  for (int y = 0; y < Height(target); ++y) {
    const uint32_t* first = block + walk.start + y * walk.down;
    for (int x = 0; x < columns; ++x) line[x] = first[x * walk.across];
    PackRow(line, columns, bits, corner + y * rowBytes);
  }
}

int IJP2KImageData::Turn(JP2KImageOrientation orientation) {
  const TurnedPlane turned{{mWidth, mHeight}, orientation, GetSampleBits()};
  if (!turned.HasValidOrientation()) return kJP2KInvalidArgument;
  if (orientation == kJP2KUpright || mBuffer == nullptr || turned.bits == 0) return kJP2KOk;

  OwnedBuffer output(JP2KAllocBuf(ComputeBufferSizeInBytes(turned.Columns(), turned.Rows(), turned.bits)));
  {
    // The scope ends both locks before the buffers are swapped.
    const LockedBuffer<const uint8_t> from(mBuffer);
    const LockedBuffer<uint8_t> to(output.get());
    const int64_t rowBytes = PackedRowBytes(mWidth, turned.bits);
    const auto load = [&](int x, int y, int count, uint32_t* samples) {
      UnpackRun(from.data() + y * rowBytes, x, count, turned.bits, samples);
    };
    turned.Write(load, to.data());
  }
  SwapInBuffer(std::move(output), turned.Columns(), turned.Rows());
  return kJP2KOk;
}
