/*
 * Sizes the patch grid of a code-block and clears it.
 */
#include "tier1/patch_grid.h"

#include <algorithm>
#include <cassert>

#include "base/safe_math.h"

PatchGrid::PatchGrid(int width, int height, bool verticallyCausal)
    : mWidth(width),
      mHeight(height),
      mStripes(CeilDiv(height, kPatchRows)),
      mPitch(CeilDiv(width, kPatchColumns) + 1),
      mLastRows(SampleMask(kPatchColumns, (height - 1) % kPatchRows + 1)),
      mLastColumns(SampleMask((width - 1) % kPatchColumns + 1, kPatchRows)),
      mSeenFromAbove(verticallyCausal ? 0 : kPatchTopRow) {
  // The spare column borders the end of one stripe and the start of the next: 64 x 64 samples take
  // (16 + 2) * 9 = 162 patches.
  const int count = (mStripes + 2) * mPitch;
  assert(count <= kMaxPatches);
  std::fill_n(mPatches, count, Patch{});
}
