/*
 * Builds the tree from the top down and releases it again. A resolution first cuts its box into
 * precincts, its bands are then built on that grid, and GatherPrecincts last collects pointers to
 * the band parts, so the parts must not move afterwards. Memory is taken from and returned to
 * allocatorA of the shared parameters, which must therefore outlive the tree. The structures count
 * on starting as zeros: null pointers mark what was never set up, and counters are added to
 * without being reset.
 */
#include "decoder/decode_tree.h"

#include "base/memory.h"
#include "image/tile_component.h"
#include "jp2k/result.h"

int JP2KSbPrecinct::InitJP2KSbPrecinct(JP2KSb* band, const JP2KRect& rect) {
  const JP2KDecodeParams& params = *band->mParams;
  mBand = band;
  mCodeBlks.InitBlk(rect, params.coding->codeBlockWidthExp, params.coding->codeBlockHeightExp);
  mCodeBlks.GenerateSubBlks();
  CreateEmptyTagTree(&mInclusion, mCodeBlks.numX, mCodeBlks.numY, params.allocatorA);
  return CreateEmptyTagTree(&mZeroBitPlanes, mCodeBlks.numX, mCodeBlks.numY, params.allocatorA);
}

int JP2KSbPrecinct::InitJP2KSbPrecinct_Roi(JP2KSb* band, const JP2KRect& rect, const JP2KRect& region) {
  InitJP2KSbPrecinct(band, rect);
  FindRegionCodeBlks(region);
  return kJP2KOk;
}

void JP2KSbPrecinct::FindRegionCodeBlks(const JP2KRect& region) {
  FindBlksForRectDecode(&region, 1 << mCodeBlks.xExp, 1 << mCodeBlks.yExp, 0, 0, &mCodeBlks.rect, &mRegionCodeBlks);
}

void JP2KSbPrecinct::Die() {
  // A part without area never got a band, through which the allocator is reached.
  if (mBand == nullptr) return;
  mCodeBlks.Die();
  FreeTagTree(&mInclusion, mBand->mParams->allocatorA);
  FreeTagTree(&mZeroBitPlanes, mBand->mParams->allocatorA);
}

int JP2KSbPrecinct::GetLevel() const { return ResolutionOfBand(mBand->mIndex); }

int JP2KSbPrecinct::GetOrientation() const { return OrientationOfBand(mBand->mIndex); }

CodeBlkSite JP2KSbPrecinct::SiteInPlane(int x, int y, float* plane) const {
  const JP2KRect cell = GetCbBlk(x, y);
  const tag_SubBand& band = *mBand->mTableEntry;
  // The cell is in band coordinates, so the band's origin is taken off before the band's offset in
  // the plane is added. With offset 100, stride 64, band origin (5, 10) and cell origin (9, 12),
  // the sample is 100 + 2 * 64 + 4 = 232. The cast makes the row product ptrdiff_t wide.
  float* samples = plane + band.offset + ptrdiff_t{cell.y0 - band.y0} * mBand->mStride + (cell.x0 - band.x0);
  return {samples, mBand->mStride, Width(cell), Height(cell), mBand->mIndex, mBand->mParams};
}

CodeBlkSite JP2KSbPrecinct::SiteInSlot(int x, int y, float* slot) const {
  const JP2KRect cell = GetCbBlk(x, y);
  // A slot holds one code-block with its rows packed, so the stride is the width.
  return {slot, Width(cell), Width(cell), Height(cell), mBand->mIndex, mBand->mParams};
}

void JP2KSb::InitJP2KSb(const tag_SubBand* table, int band, const JP2KBlk& precincts, int stride, int firstCodeBlk,
                        JP2KDecodeParams* params) {
  mStride = stride;
  BuildParts(table, band, precincts, nullptr, firstCodeBlk, params);
}

void JP2KSb::InitJP2KSb_Roi(const tag_SubBand* table, int band, const JP2KBlk& precincts, const JP2KRect& region,
                            int firstCodeBlk, JP2KDecodeParams* params) {
  // mStride is left alone: SiteInSlot does not use it.
  BuildParts(table, band, precincts, &region, firstCodeBlk, params);
}

void JP2KSb::BuildParts(const tag_SubBand* table, int band, const JP2KBlk& precincts, const JP2KRect* region,
                        int firstCodeBlk, JP2KDecodeParams* params) {
  mTableEntry = &table[band];
  mIndex = band;
  mParams = params;
  mFirstCodeBlk = firstCodeBlk;
  mPrecincts = precincts;
  mPrecincts.rect = RectOfBand(*mTableEntry);
  // Band 0 has the scale of its resolution; the others have half of it, so a precinct 128 samples
  // wide (xExp 7) covers 64 (xExp 6) there.
  if (band != 0) {
    --mPrecincts.xExp;
    --mPrecincts.yExp;
  }

  mParts = NewZeroed<JP2KSbPrecinct>(mPrecincts.NumCells(), params->allocatorA);
  for (int i = 0; i < mPrecincts.NumCells(); ++i) {
    const JP2KRect rect = GetPrecinctBlk(i % mPrecincts.numX, i / mPrecincts.numX);
    if (IsEmpty(rect)) continue;
    if (region != nullptr) {
      mParts[i].InitJP2KSbPrecinct_Roi(this, rect, *region);
    } else {
      mParts[i].InitJP2KSbPrecinct(this, rect);
    }
    // Numbers run on across the parts: with firstCodeBlk 10 and parts of 6 and 4 code-blocks,
    // these start at 10 and 16, and the next would start at 20. Skipped parts take no numbers.
    mParts[i].SetCodeBlkStartOffset(firstCodeBlk + mNumCodeBlks);
    mNumCodeBlks += mParts[i].NumCodeBlks();
  }
}

void JP2KSb::Die() {
  if (mParts == nullptr) return;
  for (int i = 0; i < mPrecincts.NumCells(); ++i) mParts[i].Die();
  Release(mParts, mParams->allocatorA);
  mPrecincts.Die();
}

void JP2KSb::FindRegionCodeBlks(const JP2KRect& region) {
  for (int i = 0; i < mPrecincts.NumCells(); ++i) {
    if (mParts[i].mBand != nullptr) mParts[i].FindRegionCodeBlks(region);
  }
}

JP2KSbPrecinct* JP2KSb::GetPrecinct(int x, int y) const {
  const JP2KRect grid{0, 0, mPrecincts.numX, mPrecincts.numY};
  return mParts != nullptr && PointIsInsideRect(&grid, x, y) ? &mParts[y * mPrecincts.numX + x] : nullptr;
}

int JP2KPrecinct::InitJP2KPrecinct(const JP2KResolution& resolution, int x, int y) {
  mParams = resolution.mParams;
  // Points into the object itself, so a precinct must not be copied or moved once set up.
  mPackets = &mOwnPackets;
  for (int i = 0; i < resolution.NumBands(); ++i) {
    JP2KSbPrecinct* part = resolution.mBands[i].GetPrecinct(x, y);
    if (part->NumCodeBlks() != 0) mParts[mNumParts++] = part;
  }
  return kJP2KOk;
}

int JP2KPrecinct::InitJP2KPrecinct_Roi(const JP2KResolution& resolution, int x, int y) {
  InitJP2KPrecinct(resolution, x, y);
  // The log now belongs to the packet index, and Die, which frees mOwnPackets alone, leaves it be.
  mPackets = resolution.GetParentComp()->GetDecodedPktHdrLenInfo()->GetPacketLog(resolution.mLevel, x, y);
  mContributions = resolution.GetParentComp()->mContributions;
  return kJP2KOk;
}

void JP2KPrecinct::Die() {
  if (mParams != nullptr) mOwnPackets.Die(mParams->allocatorA);
}

int JP2KResolution::InitJP2KResolution(int level, const JP2KRect& box, JP2KSb* bands, JP2KDecodeParams* params) {
  const __codingparams__& coding = *params->coding;
  mLevel = level;
  mBands = bands;
  mParams = params;
  // With 5 levels, resolution 3 is the box reduced by 2 levels, and resolution 5 is the box
  // reduced by none.
  mGrid.InitBlk(Reduced(box, coding.levels - level), coding.precinctWidthExps[level], coding.precinctHeightExps[level]);
  mGrid.GenerateSubBlks();
  return kJP2KOk;
}

int JP2KResolution::InitJP2KResolution_Roi(int level, const JP2KRect& box, JP2KSb* bands, IJP2KTileComponent* parent,
                                           JP2KDecodeParams* params) {
  mParent = parent;
  return InitJP2KResolution(level, box, bands, params);
}

void JP2KResolution::GatherPrecincts() {
  mPrecincts = NewZeroed<JP2KPrecinct>(GetNumPrecincts(), mParams->allocatorA);
  for (int y = 0; y < mGrid.numY; ++y) {
    for (int x = 0; x < mGrid.numX; ++x) {
      if (GetParentComp() != nullptr) {
        GetPrecinct(x, y)->InitJP2KPrecinct_Roi(*this, x, y);
      } else {
        GetPrecinct(x, y)->InitJP2KPrecinct(*this, x, y);
      }
    }
  }
}

void JP2KResolution::Die() {
  if (mParams == nullptr) return;
  for (int i = 0; i < NumBands(); ++i) mBands[i].Die();
  // A resolution may be released before GatherPrecincts has run, hence the null test. Releasing a
  // precinct does not touch its parts, which have already gone with the bands.
  for (int i = 0; mPrecincts != nullptr && i < GetNumPrecincts(); ++i) mPrecincts[i].Die();
  Release(mPrecincts, mParams->allocatorA);
  mGrid.Die();
}
