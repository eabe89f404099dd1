/*
 * Codes the bands of a tile-component block by block and appends a record for each block to one
 * shared array. Control runs from EncodeImage through EncodeResolution and EncodePrecinct to
 * EncodeCodeBlk, which hands the samples to the workspace and stores what comes back. The steps
 * share the global array with its write position gPos, the current band's fields in `cp`, and the
 * Traversal that gTraversal points to. The array is sized by FindNumCodeBlks before coding starts,
 * so its count and the records that EncodePrecinct appends must follow the same rule.
 */
#include "encoder/code_block_encoder.h"

#include <algorithm>
#include <cassert>

#include "base/scope_guards.h"
#include "encoder/block_workspace.h"
#include "encoder/encoder_buffer.h"
#include "jp2k/result.h"
#include "markers/header_records.h"
#include "stream/bit_writer.h"
#include "tier1/mq_encoder.h"
#include "transform/filter_weights.h"
#include "transform/step_sizes.h"

JP2KBufID_I* gCodeBlkEncInfoBufID = nullptr;
__codeblkencinfo__* gCodeBlkEncInfo = nullptr;
int gCodeBlkEncInfoArraySize = 0;
int gPos = 0;
int gMaxSigPlanes = 0;
int numCodeBlksInFirstRes = 0;
float minlambda = 0;

namespace {

// The quantization segments of JPEG 2000 give the number of guard bits three bits, hence 7 at
// most.
constexpr int kMostGuardBits = 7;

// What the steps of EncodeImage share while it runs.
struct Traversal {
  BlockWorkspace workspace;
  int excessPlanes;  // The most by which a code-block has exceeded its band's Mb.

  void Die() { workspace.Die(); }
};

// Points to a local of EncodeImage and is null outside it; EncodeCodeBlk dereferences it without a
// test.
Traversal* gTraversal = nullptr;

// Both fields move together because each guard bit adds one to every band's Mb. The test comes
// before either change, so a refusal leaves `cp` as it was: with 2 guard bits a count of 5 is
// accepted and gives 7, and 6 is refused.
int AddGuardBits(__codingparams__& cp, int count) {
  if (cp.guardBits + count > kMostGuardBits) return kJP2KOverflow;
  cp.guardBits += count;
  cp.maxMagnitudePlanes += count;
  return kJP2KOk;
}

// Resolutions 0 and 1 both pass 0 as the level argument, since LL has no level of its own below
// the first details. The result follows the current guard bits, so an Mb taken before AddGuardBits
// is out of date after it.
int MbOfBand(const __codingparams__& cp, int band) {
  return FindMb(cp.exponents, cp.guardBits, std::max(0, ResolutionOfBand(band) - 1), OrientationOfBand(band));
}

// A decoder tells a shifted region from its background by the bands' Mb, and the shift follows from the largest, so
// here the guard bits must be settled before anything is coded.
int PrepareRegionShift(int numLevels, const tag_SubBand* bands, int stride, __codingparams__& cp) {
  // Starting from 0 keeps bands with planes to spare from lowering the guard bits: 12 planes
  // against an Mb of 10 and 9 against 11 give an excess of 2.
  int excessPlanes = 0;
  for (int band = 0; band < NumBands(numLevels); ++band) {
    const JP2KRect rect = RectOfBand(bands[band]);
    if (IsEmpty(rect)) continue;
    const int planes = CountBitPlanes(bands[band].data, stride, Width(rect), Height(rect));
    excessPlanes = std::max(excessPlanes, planes - MbOfBand(cp, band));
  }
  const int result = AddGuardBits(cp, excessPlanes);
  // Must follow AddGuardBits, because the limit depends on the largest Mb that it has just raised.
  cp.roiShift = LimitRegionShift(cp.roiShift + excessPlanes, cp.maxMagnitudePlanes);
  return result;
}

// Without rate allocation the background of a region is made worse by quantising it for the quality asked for.
void FindBackgroundSteps(int numLevels, const tag_SubBand* bands, const __codingparams__& cp, int quality, float weight,
                         int depth, int width, int height, float* steps) {
  if (cp.noRateAllocation && cp.hasROI && cp.irreversible) {
    float weights[kMaxBands];
    FindBandWeights97(numLevels, weights);
    FindStepSizeForImageQuality(quality, numLevels, steps, bands, width, height, depth, weights, weight);
  } else {
    std::fill_n(steps, NumBands(numLevels), 1.0F);
  }
}

int EncodeResolutions(int numLevels, const tag_SubBand* bands, int stride, __codingparams__* cp, JP2KArithEncoder* mq,
                      const float* backgroundSteps, int* resLengths, int* resStarts) {
  // The sink's count runs on across resolutions, so each length is a difference: totals of 100,
  // 260 and 300 give lengths of 100, 160 and 40.
  unsigned int bytesBefore = 0;
  for (int resolution = 0; resolution <= numLevels; ++resolution) {
    SetResolutionCodeBlkStart(resStarts, resolution);
    const auto band = [&](int orientation) { return &bands[BandIndex(resolution, orientation)]; };
    const int result = EncodeResolution(numLevels, numLevels - resolution, stride, resolution == 0, bands,
                                        band(kBandHL), band(kBandLH), band(kBandHH), cp, mq, backgroundSteps);
    if (result != kJP2KOk) return result;
    const unsigned int bytes = mq->GetDataMgr()->GetBytesEncoded();
    SetResolutionLength(resLengths, resStarts, resolution, static_cast<int>(bytes - bytesBefore));
    bytesBefore = bytes;
  }
  // The extra entry closes the last resolution, so the records of resolution r run from
  // resStarts[r] up to, but not including, resStarts[r + 1].
  SetResolutionCodeBlkStart(resStarts, numLevels + 1);
  return kJP2KOk;
}

int CountRecords(const JP2KRect& cells) {
  // One of the two extents is 0 here, so the sum is the other one: 3 columns by 0 rows give 3
  // blank records, and 0 by 0 gives none.
  return IsEmpty(cells) ? Width(cells) + Height(cells) : CheckedSize(Area(cells));
}

// The mask of the band that `cp` names.
const uint8_t* MaskOfCurrentBand(const __codingparams__& cp) {
  // `bandLevel` counts down while resolutions count up: with 5 levels, a bandLevel of 5 is
  // resolution 0. EncodeResolution must have set both fields for the band first.
  const int band = BandIndex(cp.levels - cp.bandLevel, cp.orientation);
  return reinterpret_cast<const uint8_t*>(cp.maskBands[band].data);
}

tag_hull* BuildHull(const CodedBlock& coded, JP2KBlkAllocator* pool) {
  auto* hull = NewZeroed<tag_hull>(1, pool);
  hull->pool = pool;
  // There is one point more than there are passes, as entry 0 stands for the state before the
  // first pass. gPos is the index that this block's record is about to take, so the hull has to be
  // built before the record is added.
  FindConvexHull(coded.distortions, coded.passLengths, coded.numPasses + 1, coded.passLengths[coded.numPasses], hull,
                 &minlambda, &gminlambda, &gmaxlambda, numCodeBlksInFirstRes, gPos, coded.holdsRegion);
  return hull;
}

void AddBlankRecord() { AddCodeBlkEncInfo(0, 0, nullptr, nullptr, nullptr, nullptr); }

}  // namespace

int EncodeImage(int numLevels, const tag_SubBand* bands, int stride, __codingparams__* cp, JP2KArithEncoder* mq,
                int quality, float weight, int depth, int width, int height, int* resLengths, int* resStarts) {
  if (ShiftsRegionUp(*cp)) {
    if (const int result = PrepareRegionShift(numLevels, bands, stride, *cp); result != kJP2KOk) return result;
  }
  float backgroundSteps[kMaxBands];
  FindBackgroundSteps(numLevels, bands, *cp, quality, weight, depth, width, height, backgroundSteps);

  Scoped<Traversal> traversal;
  traversal.workspace.Init(*cp);
  EncoderBuffer buffer{};
  // Declared before the lock on the records, so that on failure the lock is released before the
  // buffer dies. Success dismisses it, and the buffer then passes to the caller through
  // gCodeBlkEncInfoBufID.
  ScopeExit discardRecords([&] {
    buffer.Die();
    ResetGlobalCodeBlkEncVars();
  });
  const int numRecords = FindNumCodeBlks(numLevels, bands, cp);
  buffer.Allocate(kCodeBlockInfoBuffer, CheckedSize(numRecords, sizeof(__codeblkencinfo__)));
  const LockedBuffer<__codeblkencinfo__> records(buffer.Id());

  gCodeBlkEncInfoBufID = buffer.Id();
  gCodeBlkEncInfo = records.data();
  gCodeBlkEncInfoArraySize = numRecords;
  gPos = 0;
  gTraversal = &traversal;
  // Runs on success and failure alike, because `traversal` and the locked pointer both end with
  // this function. The buffer's id and gPos stay for the caller.
  const ScopeExit endTraversal([] {
    gTraversal = nullptr;
    FreeGlobalCodeBlkEncVars();
  });

  int result = EncodeResolutions(numLevels, bands, stride, cp, mq, backgroundSteps, resLengths, resStarts);
  // The excess is known only after the last block. Raising the guard bits by 2, for instance,
  // raises every band's Mb by 2, which makes room for a block that had two planes too many.
  if (result == kJP2KOk) result = AddGuardBits(*cp, traversal.excessPlanes);
  if (result == kJP2KOk) discardRecords.Dismiss();
  return result;
}

int EncodeResolution(int numLevels, int level, int stride, bool isLL, const tag_SubBand* ll, const tag_SubBand* hl,
                     const tag_SubBand* lh, const tag_SubBand* hh, __codingparams__* cp, JP2KArithEncoder* mq,
                     const float* backgroundSteps) {
  const tag_SubBand* const byOrientation[] = {ll, hl, lh, hh};
  // Resolution 0 visits LL alone and does not read through the other three pointers; every other
  // resolution visits HL, LH and HH, in the order in which the records are kept.
  for (int orientation = isLL ? kBandLL : kBandHL; orientation <= (isLL ? kBandLL : kBandHH); ++orientation) {
    const tag_SubBand& band = *byOrientation[orientation];
    const int index = BandIndex(numLevels - level, orientation);
    // These fields describe the band to the steps below and must be set before EncodePrecinct,
    // which finds the region mask through them.
    cp->bandLevel = level;
    cp->orientation = orientation;
    cp->bandWeight = static_cast<float>(WeightOfBand(index, numLevels, cp->irreversible ? kKernel97 : kKernel53));
    const int result =
        EncodePrecinct(band.data, stride, band.x0, band.y0, band.x1, band.y1, cp->codeBlockWidthExp,
                       cp->codeBlockHeightExp, cp, band.step, MbOfBand(*cp, index), mq, backgroundSteps[index]);
    if (result != kJP2KOk) return result;
  }
  return kJP2KOk;
}

int EncodePrecinct(const float* data, int stride, int x0, int y0, int x1, int y1, int xcb, int ycb,
                   __codingparams__* cp, float step, int mb, JP2KArithEncoder* mq, float backgroundStep) {
  const JP2KRect band{x0, y0, x1, y1};
  const JP2KRect cells = CellsTouched(band, xcb, ycb);
  if (IsEmpty(cells)) {
    for (int i = 0; i < CountRecords(cells); ++i) AddBlankRecord();
    return kJP2KOk;
  }
  for (int row = cells.y0; row < cells.y1; ++row) {
    for (int column = cells.x0; column < cells.x1; ++column) {
      const JP2KRect cell = CellRect(band, column, row, xcb, ycb);
      // `data` points at the band's own corner, so offsets are relative to it. For a band at (10,
      // 5) with a stride of 512, the cell at (64, 32) starts at 27 * 512 + 54 = 13878. The mask
      // has a stride of its own, hence the parameter.
      const auto offsetIn = [&](ptrdiff_t planeStride) { return (cell.y0 - y0) * planeStride + (cell.x0 - x0); };
      if (cp->hasROI) cp->maskPosition = MaskOfCurrentBand(*cp) + offsetIn(cp->maskStride);
      const int result =
          EncodeCodeBlk(data + offsetIn(stride), stride, Width(cell), Height(cell), cp, step, mb, mq, backgroundStep);
      if (result != kJP2KOk) return result;
    }
  }
  return kJP2KOk;
}

int EncodeCodeBlk(const float* data, int stride, int width, int height, __codingparams__* cp, float step, int mb,
                  JP2KArithEncoder* mq, float backgroundStep) {
  const CodedBlock coded = gTraversal->workspace.Code({data, stride, width, height, step, mb, backgroundStep}, cp, mq);
  if (coded.numPlanes == 0) {
    AddBlankRecord();
    return kJP2KOk;
  }
  // Checked before the record is made, since that narrows the length to 16 bits.
  if (coded.length > kMaxCodeBlkLength) return kJP2KOverflow;
  // A region shifted up may use `roiShift` planes beyond Mb: with an Mb of 10 and a shift of 12,
  // 22 planes fit and 23 count as an excess of 1.
  const int allowedPlanes = ShiftsRegionUp(*cp) ? mb + cp->roiShift : mb;
  gTraversal->excessPlanes = std::max(gTraversal->excessPlanes, coded.numPlanes - allowedPlanes);

  tag_hull* hull = cp->buildHull ? BuildHull(coded, cp->hullAllocator) : nullptr;
  const bool needsPassLengths = cp->buildHull || cp->terminateEachPass;
  AddCodeBlkEncInfo(coded.length, coded.numPlanes, hull, coded.distortions,
                    needsPassLengths ? coded.passLengths : nullptr, cp->lengthsAllocator);
  return kJP2KOk;
}

// Takes the same cells and the same CountRecords as EncodePrecinct, so blank records of empty
// bands are counted too. A change to one needs the same change to the other, or the array no
// longer fits.
int FindNumCodeBlks(int numLevels, const tag_SubBand* bands, const __codingparams__* cp) {
  int count = 0;
  for (int band = 0; band < NumBands(numLevels); ++band) {
    const JP2KRect cells = CellsTouched(RectOfBand(bands[band]), cp->codeBlockWidthExp, cp->codeBlockHeightExp);
    count = CheckedSum(count, CountRecords(cells));
  }
  return count;
}

void AddCodeBlkEncInfo(int length, int numPlanes, tag_hull* hull, const double* /*distortions*/, const int* passLengths,
                       JP2KBlkAllocator* lengthsAllocator) {
  assert(gPos < gCodeBlkEncInfoArraySize);
  uint16_t* storedLengths = nullptr;
  if (passLengths != nullptr) {
    // Three entries more than there are passes: 4 planes have 10 passes but 13 entries, of which 1
    // to 10 are in use. All 13 are read from the source.
    const int count = 3 * numPlanes + 1;
    storedLengths = NewZeroed<uint16_t>(count, lengthsAllocator);
    std::copy_n(passLengths, count, storedLengths);
  }
  gCodeBlkEncInfo[gPos++] = {
      static_cast<uint16_t>(length), static_cast<uint8_t>(numPlanes), storedLengths, nullptr, hull, nullptr};
  gMaxSigPlanes = std::max(gMaxSigPlanes, numPlanes);
}

void ResetGlobalCodeBlkEncVars() {
  gCodeBlkEncInfoBufID = nullptr;
  gCodeBlkEncInfo = nullptr;
  gCodeBlkEncInfoArraySize = 0;
  gPos = 0;
  gMaxSigPlanes = 0;
}

// Frees nothing: it drops the pointer that was valid under the lock, and leaves the buffer id, the
// counts and gMaxSigPlanes in place.
void FreeGlobalCodeBlkEncVars() { gCodeBlkEncInfo = nullptr; }

// gPos is the index of the next record, so this must be called before the first block of the
// resolution is coded.
void SetResolutionCodeBlkStart(int* starts, int resolution) { starts[resolution] = gPos; }

void SetResolutionLength(int* lengths, int* /*starts*/, int resolution, int length) { lengths[resolution] = length; }
