/*
 * Stores one plane per state as either bytes or words, and sends every operation to the member
 * that the layout uses. InitStatePlane fixes the layout from the nominal code-block size, so it
 * must run before Clear, CopyFrom and ResumeBlockDecode, which rely on it. ResumeBlockDecode
 * readies the scratch planes, then hands all five planes to the one driver that fits.
 */
#include "tier1/state_plane.h"

#include "base/safe_math.h"
#include "markers/header_records.h"
#include "tier1/patch_grid.h"

namespace {

constexpr int kRowsPerByte = 8;
constexpr int kRowsPerWord = 32;

}  // namespace

// The causal style decides before height does. Otherwise a nominal height of 8 gives byte columns,
// 32 word columns and 64 tall columns.
StatePlane::Layout StatePlane::SelectLayout(const __codingparams__& coding) {
  const int height = 1 << coding.codeBlockHeightExp;
  if (coding.verticallyCausal) return Layout::kStripeBytes;
  if (height <= kRowsPerByte) return Layout::kByteColumns;
  return height <= kRowsPerWord ? Layout::kWordColumns : Layout::kTallColumns;
}

// Takes the actual height: in the tall layout 64 rows need 2 words, but a cropped block of 20 rows
// only 1. Byte columns have at most 8 rows, so they also yield 1.
int StatePlane::UnitsPerColumn(int height) const {
  return CeilDiv(height, mLayout == Layout::kStripeBytes ? kPatchRows : kRowsPerWord);
}

void StatePlane::InitStatePlane(const __codingparams__& coding, JP2KBlkAllocator* allocator) {
  const int width = 1 << coding.codeBlockWidthExp;
  const int height = 1 << coding.codeBlockHeightExp;
  // Set first, because HoldsBytes and UnitsPerColumn read it.
  mLayout = SelectLayout(coding);
  mAllocator = allocator;
  if (HoldsBytes()) {
    InitializeSigPlane8(&mBytes, width, height, UnitsPerColumn(height), allocator);
  } else {
    InitializeSigPlane32(&mWords, width, height, UnitsPerColumn(height), allocator);
  }
}

void StatePlane::Die() {
  FreeSigPlane32(&mBytes, mAllocator);
  FreeSigPlane32(&mWords, mAllocator);
}

void StatePlane::Clear(int width, int height) {
  if (HoldsBytes()) {
    ResetBitPlane8(&mBytes, width, height, UnitsPerColumn(height));
  } else {
    ResetBitPlane32(&mWords, width, height, UnitsPerColumn(height));
  }
}

// This plane's layout also picks the member read in `from`, so both planes must share one layout.
void StatePlane::CopyFrom(const StatePlane& from, int height) {
  if (HoldsBytes()) {
    UpdateSignificanceState(&from.mBytes, &mBytes, UnitsPerColumn(height));
  } else {
    UpdateSignificanceState(&from.mWords, &mWords, UnitsPerColumn(height));
  }
}

void ResumeBlockDecode(const BlockDecodeJob& job, const BlockStatePlanes& planes, int* bitPlane, int* passType,
                       JP2KArithDecoder* mq) {
  planes.visited->Clear(job.width, job.height);
  planes.snapshot->CopyFrom(*planes.significance, job.height);

  // Hands a driver the twenty arguments that all of them share.
  const auto call = [&](auto record, auto driver) {
    driver(&(planes.significance->*record), &(planes.snapshot->*record), &(planes.sign->*record),
           &(planes.refinement->*record), &(planes.visited->*record), job.significanceTable, job.signTable, bitPlane,
           job.bias, job.width, job.height, job.coding, job.running, job.reconstruction, job.stride, passType,
           job.numPasses, job.numBitPlanes, job.segmentLengths, mq);
  };
  const int units = planes.significance->UnitsPerColumn(job.height);
  switch (planes.significance->mLayout) {
    case StatePlane::Layout::kByteColumns: return call(&StatePlane::mBytes, doEBCOTDecodePasses_8);
    case StatePlane::Layout::kWordColumns:
      // An overloaded name cannot be passed as `auto`, hence the lambdas. Where `units` stands
      // among the arguments selects the overload.
      return call(&StatePlane::mWords, [](auto... shared) { doEBCOTDecodePasses(shared...); });
    case StatePlane::Layout::kTallColumns:
      return call(&StatePlane::mWords, [=](auto... shared) { doEBCOTDecodePasses(units, shared...); });
    case StatePlane::Layout::kStripeBytes:
      return call(&StatePlane::mBytes, [=](auto... shared) { doEBCOTDecodePasses(shared..., units); });
  }
}
