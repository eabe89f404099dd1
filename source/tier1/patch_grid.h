// The state of a code-block while it is decoded: one word of each kind for every patch of 8 x 4 samples.
//
// A word has room for a patch and a frame of one sample around it, column by column, in the order of the scan:
//
//     0 |  6 12 .. 48 | 54     So the samples of a pass are the set bits of a mask, taken from the lowest up, a
//    ---+-------------+---     neighbourhood is a shift away, and a pass does not touch memory to find either.
//     1 |  7 13 .. 49 | 55
//     2 |  8 14 .. 50 | 56
//     3 |  9 15 .. 51 | 57
//     4 | 10 16 .. 52 | 58
//    ---+-------------+---
//     5 | 11 17 .. 53 | 59
#pragma once

#include <cstdint>

#include "base/compiler.h"

inline constexpr int kPatchColumns = 8;
inline constexpr int kPatchRows = 4;  // A stripe.
inline constexpr int kBitsPerColumn = kPatchRows + 2;

constexpr int SampleBit(int column, int row) { return (column + 1) * kBitsPerColumn + row + 1; }

// The top left samples of a patch.
constexpr uint64_t SampleMask(int columns, int rows) {
  uint64_t mask = 0;
  for (int column = 0; column < columns; ++column) mask |= ((uint64_t{1} << rows) - 1) << SampleBit(column, 0);
  return mask;
}

inline constexpr uint64_t kWholePatch = SampleMask(kPatchColumns, kPatchRows);
inline constexpr uint64_t kPatchTopRow = SampleMask(kPatchColumns, 1);
inline constexpr uint64_t kPatchBottomRow = kPatchTopRow << (kPatchRows - 1);

struct Patch {
  // These two have the top and bottom of their frame filled in. The sides are fetched by Framed.
  uint64_t significant;
  uint64_t negative;
  uint64_t refined;     // At least once.
  uint64_t propagated;  // Coded by the significance pass of the current bit-plane.
};

using PatchWord = uint64_t Patch::*;

// One word of a patch, with all of its frame.
JP2K_INLINE uint64_t Framed(const Patch* patch, PatchWord word) {
  constexpr int kAcross = kPatchColumns * kBitsPerColumn;
  return patch[-1].*word >> kAcross | patch->*word | patch[1].*word << kAcross;
}

// Which samples have a set bit among their eight neighbours. What the result holds in the frame means nothing.
constexpr uint64_t NeighboursOf(uint64_t framed) {
  const uint64_t vertical = framed << 1 | framed >> 1;
  const uint64_t column = vertical | framed;
  return vertical | column << kBitsPerColumn | column >> kBitsPerColumn;
}

// The patches of one code-block, stripe by stripe, with empty patches all around.
class PatchGrid {
 public:
  // All samples start insignificant. With vertically causal contexts a stripe does not see the one below it.
  PatchGrid(int width, int height, bool verticallyCausal);

  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int Stripes() const { return mStripes; }
  int PatchesPerStripe() const { return mPitch - 1; }
  Patch* Stripe(int stripe) { return mPatches + (stripe + 1) * mPitch; }

  // Which samples of a patch lie within the code-block.
  JP2K_INLINE uint64_t Samples(int stripe, int index) const {
    return (stripe == mStripes - 1 ? mLastRows : kWholePatch) & (index == mPitch - 2 ? mLastColumns : kWholePatch);
  }

  // Adds samples to the significant or the negative ones of a patch, and to the frames above and below it.
  JP2K_INLINE void Publish(Patch* patch, PatchWord word, uint64_t samples) {
    patch->*word |= samples & kWholePatch;
    patch[-mPitch].*word |= (samples & mSeenFromAbove) << kPatchRows;
    patch[mPitch].*word |= (samples & kPatchBottomRow) >> kPatchRows;
  }

 private:
  // The most that any shape needs: 4 x 1024 samples make 256 + 2 stripes of 1 + 1 patches.
  static constexpr int kMaxPatches = 258 * 2;

  int mWidth;
  int mHeight;
  int mStripes;
  int mPitch;
  uint64_t mLastRows;
  uint64_t mLastColumns;
  uint64_t mSeenFromAbove;
  Patch mPatches[kMaxPatches];
};
