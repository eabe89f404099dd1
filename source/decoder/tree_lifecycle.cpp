// Building, retargeting and releasing the decode tree of a tile-component.
#include "base/memory.h"
#include "decoder/decode_tree.h"
#include "image/image.h"
#include "image/tile_component.h"
#include "jp2k/result.h"

namespace {

// The area that the component covers at a resolution level. Its width is also the stride of the
// output plane.
JP2KRect PlaneBox(const IJP2KTileComponent& component, int level) {
  return component.mTileGeometry->ResolutionBox(level, component.mDecodeParams->coding->levels);
}

// The table depends on the plane's size at the target level as well as on the tile, so it has to
// be filled again whenever that level changes.
void FillBandTable(IJP2KTileComponent* component, int level) {
  const JP2KRect& box = component->mTileGeometry->box;
  const JP2KRect plane = PlaneBox(*component, level);
  FindSubbandCoords(box.x0, box.x1, box.y0, box.y1, component->mDecodeParams->coding->levels, Width(plane),
                    Height(plane), component->mSubBandArray);
}

// Band rectangles exist only when a strip is decoded, so their presence selects the strip variants
// below.
bool IsForStrip(const IJP2KTileComponent& component) { return component.GetSbRects() != nullptr; }

// Each sets up a resolution and its bands, whose code-blocks are numbered on from those of the lower ones.
void InitWholeResolution(IJP2KTileComponent* component, int level) {
  JP2KResolution& resolution = component->mResolutions[level];
  JP2KSb* bands = component->mSubBands;
  JP2KDecodeParams* params = component->mDecodeParams;
  // The stride comes from the target level, not from the level being set up, because the bands of
  // all levels share one output plane.
  const int stride = Width(PlaneBox(*component, component->mTargetResLevel));
  // The resolution goes first, since its grid is handed to each of its bands.
  resolution.InitJP2KResolution(level, component->mTileGeometry->box, &bands[FirstBandOf(level)], params);
  for (int band = FirstBandOf(level); band < NumBands(level); ++band) {
    bands[band].InitJP2KSb(component->mSubBandArray, band, resolution.mGrid, stride, component->mNumCodeBlks, params);
    // The count so far is the next band's first code-block number: if the bands before hold 4
    // blocks, the next band starts at 4.
    component->mNumCodeBlks += bands[band].mNumCodeBlks;
  }
}

void InitStripResolution(IJP2KTileComponent* component, int level) {
  JP2KResolution& resolution = component->mResolutions[level];
  JP2KSb* bands = component->mSubBands;
  JP2KDecodeParams* params = component->mDecodeParams;
  resolution.InitJP2KResolution_Roi(level, component->mTileGeometry->box, &bands[FirstBandOf(level)], component,
                                    params);
  for (int band = FirstBandOf(level); band < NumBands(level); ++band) {
    // A strip's band gets its own rectangle here, where a whole tile's band gets the plane's
    // stride.
    bands[band].InitJP2KSb_Roi(component->mSubBandArray, band, resolution.mGrid, component->mSbRects[band],
                               component->mNumCodeBlks, params);
    component->mNumCodeBlks += bands[band].mNumCodeBlks;
  }
}

// Needs mResolutions to be built. The log comes from the general heap and the header lengths from
// allocatorA, and FreeDecodeTree has to release each in the same way.
void CreatePacketIndex(IJP2KTileComponent* component) {
  const JP2KDecodeParams& params = *component->mDecodeParams;
  component->mContributions = NewZeroed<ContributionLog>();
  component->mDecodedPktHdrLenInfo = NewZeroed<JP2KPktHdrLengthInfoAtTileCompLevel>(1, params.allocatorA);
  component->mDecodedPktHdrLenInfo->InitJP2KPrecinctHdrLengthInfo(params.coding->levels, params.coding->layers,
                                                                  component->mResolutions, params.allocatorA);
}

}  // namespace

// The order matters: setting up the bands reads mTargetResLevel and counts the code-blocks, and
// the last step allocates that many records.
int IJP2KTileComponent::InitDecodeDataStructs(int level) {
  mTargetResLevel = level;
  AllocateImageDataForDecode(level);
  InitializeSubBandsForDecode(level);
  return InitializeCodeBlksForDecode();
}

// Changes the target level without rebuilding the tree. Resolutions, bands and code-blocks stay,
// with whatever has been stored in them; only the output plane, the band table and the strides
// follow the new level.
int IJP2KTileComponent::ModifyDecodeDataStructs(int /*prevLevel*/, int level) {
  mTargetResLevel = level;
  AllocateImageDataForDecode(level);
  FillBandTable(this, level);
  const int stride = Width(PlaneBox(*this, level));
  // Covers the bands above the target level too, so that none keeps the stride of an earlier
  // plane.
  for (int band = 0; band < NumBands(mDecodeParams->coding->levels); ++band) mSubBands[band].mStride = stride;
  return kJP2KOk;
}

int IJP2KTileComponent::AllocateImageDataForDecode(int level) {
  const JP2KRect box = PlaneBox(*this, level);
  const int kind = mDecodeParams->coding->irreversible ? kJP2KFloatSamples : kJP2KIntegerSamples;
  return EmptyOutputImage().InitIJP2KImageData(Width(box), Height(box), sizeof(float), kind, nullptr);
}

int IJP2KTileComponent::InitializeSubBandsForDecode(int level) {
  BuildBandTable(level);
  BuildResolutions();
  return kJP2KOk;
}

void IJP2KTileComponent::BuildBandTable(int level) {
  mSubBandArray = NewZeroed<tag_SubBand>(NumBands(mDecodeParams->coding->levels), mDecodeParams->allocatorA);
  FillBandTable(this, level);
}

void IJP2KTileComponent::BuildResolutions() {
  const int levels = mDecodeParams->coding->levels;
  mSubBands = NewZeroed<JP2KSb>(NumBands(levels), mDecodeParams->allocatorA);
  mResolutions = NewZeroed<JP2KResolution>(levels + 1, mDecodeParams->allocatorA);
  mNumCodeBlks = 0;

  // Every level is built, even above the target, so that a later call can raise the target without
  // a new tree. Levels go upwards because code-block numbers run on from one to the next.
  for (int level = 0; level <= levels; ++level) {
    if (IsForStrip(*this)) {
      InitStripResolution(this, level);
    } else {
      InitWholeResolution(this, level);
    }
  }
  // Comes after the loop because the index is made from the finished resolutions.
  if (IsForStrip(*this)) CreatePacketIndex(this);
  for (int level = 0; level <= levels; ++level) mResolutions[level].GatherPrecincts();
}

int IJP2KTileComponent::InitializeCodeBlksForDecode() {
  mCodeBlks = NewZeroed<__codeblkdecinfo__>(mNumCodeBlks);
  for (int i = 0; i < mNumCodeBlks; ++i) InitializeCodeBlkDecInfo(&mCodeBlks[i]);
  return kJP2KOk;
}

int IJP2KTileComponent::GetNumPrecincts(int level) const { return mResolutions[level].GetNumPrecincts(); }

void IJP2KTileComponent::FreeDecodeTree() {
  // The parameters supply both the allocator and the level count, so without them the tree cannot
  // be walked.
  if (mDecodeParams == nullptr) return;
  JP2KBlkAllocator* allocator = mDecodeParams->allocatorA;
  // The null tests here and on the code-blocks let a tree that was only partly built be released.
  // What the elements own goes before the arrays that hold them.
  for (int level = 0; mResolutions != nullptr && level <= mDecodeParams->coding->levels; ++level) {
    mResolutions[level].Die();
  }
  Release(mResolutions, allocator);
  Release(mSubBands, allocator);
  Release(mSubBandArray, allocator);
  for (int i = 0; mCodeBlks != nullptr && i < mNumCodeBlks; ++i) FreeCodeBlkDecInfo(&mCodeBlks[i], allocator);
  Release(mCodeBlks);
  FreeConstantCodeBlkStates(mDecodeParams);
  Release(mSbRects, allocator);
  Destroy(mDecodedPktHdrLenInfo, allocator);
  Destroy(mContributions);
}

int IJP2KTileComponent::InitDynRangeArrays() {
  if (mParentImage == nullptr) return kJP2KInvalidArgument;
  // One entry for each resolution from 0 to mMaxRes, so a maximum of 5 gives 6 entries.
  const int numLevels = mParentImage->mMaxRes + 1;
  mDynRangeMin = NewZeroed<float>(numLevels);
  mDynRangeMax = NewZeroed<float>(numLevels);
  return kJP2KOk;
}

// Has to follow FreeDecodeTree, which still needs mDecodeParams.
void IJP2KTileComponent::DieAsDecoder() {
  Destroy(mDecodeParams);
  Release(mDynRangeMin);
  Release(mDynRangeMax);
}
