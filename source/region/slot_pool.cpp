// The decode structures of a strip, and the pool in which its code-blocks keep their coefficients.
//
// A code-block is always decoded whole and from all its layers, so its slot serves every later strip that touches it,
// at any level. That holds only for a strip that was read to its end: whoever fails halfway must free the pool.
#include <algorithm>
#include <utility>

#include "base/memory.h"
#include "decoder/decode_tree.h"
#include "decoder/tile.h"
#include "image/color_planes.h"
#include "image/image.h"
#include "region/band_mapping.h"

namespace {

// Calls visit(index) for each code-block that the strip needs at `level`.
template <class Visit>
void ForEachBlockInStrip(const IJP2KTileComponent& component, int level, Visit visit) {
  for (int band = 0; band < NumBands(level); ++band) {
    component.GetSubBands()[band].ForEachCodeBlkInRegion(
        [&](const JP2KSbPrecinct& part, int x, int y) { visit(part.CodeBlkIndex(x, y)); });
  }
}

// The component transform needs all three of its components to give any one of them.
bool IsLeftOut(const IJP2KTileComponent& component) {
  const IJP2KTileGeometry& geometry = *component.GetTileGeometryParams();
  const bool isTransformed =
      geometry.component < kColorPlanes && component.GetParentImagePtr()->TileSignalsComponentTransform(geometry.tile);
  return component.mSkipDecoding && !isTransformed;
}

// The code-blocks that stay take their slots out of the table, so those that remain in it belong to nobody.
void GiveSlots(IJP2KTileComponent& component, int level) {
  uint32_t* table = component.mCblkOffsetArray;
  __codeblkdecinfo__* blocks = component.mCodeBlks;
  for (int index = 0; index < component.mNumCodeBlks; ++index) blocks[index].slotKept = false;
  ForEachBlockInStrip(component, level, [&](int index) {
    const uint32_t offset = std::exchange(table[index], kNoSlot);
    if (offset != kNoSlot) GiveSlot(&blocks[index], static_cast<int>(offset), /*slotKept=*/true);
  });
  for (int index = 0; index < component.mNumCodeBlks; ++index) {
    if (table[index] != kNoSlot) *--component.mFreeOffsetTop = std::exchange(table[index], kNoSlot);
  }

  const LockedBuffer<float> pool(component.mDecodedRoiData);
  ForEachBlockInStrip(component, level, [&](int index) {
    __codeblkdecinfo__& block = blocks[index];
    if (!block.slotKept) {
      GiveSlot(&block, static_cast<int>(*component.mFreeOffsetTop++), /*slotKept=*/false);
      std::fill_n(&pool[block.slotOffset], component.mSlotSize, 0.0F);
    }
    table[index] = block.slotOffset;
  });
}

}  // namespace

int IJP2KTileComponent::InitDecodeDataStructs(int level, const JP2KRect* strip) {
  mTargetResLevel = level;
  InitializeSubBandsForDecode(level, strip);
  AllocateImageDataForDecode(level, strip);
  return InitializeCodeBlksForDecode(level, strip);
}

int IJP2KTileComponent::InitializeSubBandsForDecode(int level, const JP2KRect* strip) {
  const int levels = mDecodeParams->coding->levels;
  const JP2KRect samples = mTileGeometry->MapStripToComponentRect(strip, level, mParentImage->GetMaxRes());
  BuildBandTable(level);
  mSbRects = NewZeroed<JP2KRect>(NumBands(levels), mDecodeParams->allocatorA);
  MapImageCoordsToSubBandCoords(levels, &samples, mSbRects, mSubBandArray);
  BuildResolutions();
  return kJP2KOk;
}

int IJP2KTileComponent::AllocateImageDataForDecode(int level, const JP2KRect* /*strip*/) {
  if (IsLeftOut(*this)) {
    FreeSlotPool();
    ReleaseImageData(mOutputImage);
    return kJP2KOk;
  }
  IJP2KImageData& output = EmptyOutputImage();
  int numNeeded = 0;
  ForEachBlockInStrip(*this, level, [&](int) { ++numNeeded; });
  const int slotSize = SlotSizeOf(*mDecodeParams->coding);
  if (IsFirstBand() || numNeeded > mNumSlots || slotSize != mSlotSize || mNumCodeBlks != mNumCblkOffsets) {
    // The planned count says nothing about a tile whose own header gives it other code-blocks.
    const bool isAsPlanned = slotSize == SlotSizeOf(MainHeaderCoding());
    CreateSlotPool(std::max(numNeeded, isAsPlanned ? mNumCodeBlksInOptimalRegion : 0), slotSize);
  }

  const int kind = mDecodeParams->coding->irreversible ? kJP2KFloatSamples : kJP2KIntegerSamples;
  output.InitIJP2KImageData(mSlotSize, mNumSlots, sizeof(float), kind, mDecodedRoiData);
  output.SetHasDecodedRoiData(true);
  return kJP2KOk;
}

int IJP2KTileComponent::InitializeCodeBlksForDecode(int level, const JP2KRect* /*strip*/) {
  InitializeCodeBlksForDecode();
  if (HasOutput()) GiveSlots(*this, level);
  return kJP2KOk;
}

void IJP2KTileComponent::MoveDecodeDataStructs(int level, const JP2KRect* strip) {
  const int levels = mDecodeParams->coding->levels;
  const JP2KRect samples = mTileGeometry->MapCanvasCoordRectToComponentRect(strip);
  MapImageCoordsToSubBandCoords(levels, &samples, mSbRects, mSubBandArray);
  for (int band = 0; band < NumBands(levels); ++band) mSubBands[band].FindRegionCodeBlks(mSbRects[band]);
  AllocateImageDataForDecode(level, strip);
  if (HasOutput()) GiveSlots(*this, level);
}

// A pool grows by being replaced: decoding a few code-blocks again costs less than holding two pools at once.
void IJP2KTileComponent::CreateSlotPool(int numSlots, int slotSize) {
  FreeSlotPool();
  SetDecodedRoiData(JP2KAllocBuf(CheckedSize(numSlots, slotSize, sizeof(float))));
  SetCblkOffsetArray(NewZeroed<uint32_t>(mNumCodeBlks));
  SetFreeOffsetArray(NewZeroed<uint32_t>(numSlots));
  mFreeOffsetTop = mFreeOffsetArray;
  std::fill_n(mCblkOffsetArray, mNumCodeBlks, kNoSlot);
  for (int slot = 0; slot < numSlots; ++slot) mFreeOffsetArray[slot] = slot * slotSize;
  mNumSlots = numSlots;
  mSlotSize = slotSize;
  mNumCblkOffsets = mNumCodeBlks;
}

void IJP2KTileComponent::FreeSlotPool() {
  if (mOutputImage != nullptr && mOutputImage->GetHasDecodedRoiData()) mOutputImage->SetImageBuffer(nullptr);
  JP2KFreeBuf(std::exchange(mDecodedRoiData, nullptr));
  Release(mCblkOffsetArray);
  Release(mFreeOffsetArray);
  mFreeOffsetTop = nullptr;
  mNumSlots = mSlotSize = mNumCblkOffsets = 0;
}

void IJP2KTileComponent::FreeCodeBlksDecodeStateInfo() {
  for (int i = 0; i < mNumCodeBlks; ++i) {
    FreeCodeBlkDecInfo(&mCodeBlks[i], mDecodeParams->allocatorA, /*keepLayers=*/true);
  }
}

// ---- How long a pool lives ----

void IJP2KTileComponent::SetFirstBandDecodedFlag() {
  mFirstBand = true;
  ResetTotalAreaDecoded();
}

void IJP2KTileComponent::UpdateTotalAreaDecoded(const JP2KRect* rect) {
  mTotalAreaDecoded += static_cast<int>(Area(mTileGeometry->MapCanvasCoordRectToComponentRect(rect)));
}

void IJP2KTileComponent::FreeCachedData() {
  FreeSlotPool();
  SetFirstBandDecodedFlag();
}

void IJP2KTileComponent::FreeCachedDataIfLastBand(int level, int maxRes) {
  if (TotalAreaDecoded() >= Area(mTileGeometry->ResolutionBox(level, maxRes))) FreeCachedData();
}

// ---- The same for all components of a tile ----

void JP2KTile::FreeCodeBlksDecodeStateInfo() {
  for (IJP2KTileComponent* component : *this) component->FreeCodeBlksDecodeStateInfo();
}

void JP2KTile::ResetFirstBandDecodedFlag() {
  for (IJP2KTileComponent* component : *this) component->ResetFirstBandDecodedFlag();
}

void JP2KTile::UpdateTotalAreaDecoded(const JP2KRect* rect) {
  for (IJP2KTileComponent* component : *this) component->UpdateTotalAreaDecoded(rect);
}

void JP2KTile::FreeCachedData() {
  for (IJP2KTileComponent* component : *this) component->FreeCachedData();
  if (HoldsStripTree()) FreeDataStructs();
}

void JP2KTile::FreeCachedDataIfLastBand(int level, int maxRes) {
  for (IJP2KTileComponent* component : *this) component->FreeCachedDataIfLastBand(level, maxRes);
  // The strips have covered the tile.
  if (mComps[0]->IsFirstBand() && HoldsStripTree()) FreeDataStructs();
}
