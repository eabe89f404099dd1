// The start of a region: its strip size, the iterator's first place, and the sizes of the slot pools.
#include <algorithm>

#include "decoder/tile.h"
#include "image/image.h"
#include "region/strip_size.h"

namespace {

// Looking at more strips would take long and gain little, because a pool that turns out too small grows.
constexpr int kMaxPlannedComponentStrips = 8192;

int FindLargestTile(const IJP2KImageGeometry& geometry) {
  // Tiles at the image's edge may be cut, so tile 0 need not be the largest. Of equal tiles the
  // first wins.
  int largest = 0;
  for (int tile = 1; tile < geometry.NumTiles(); ++tile) {
    if (Area(geometry.TileBox(tile)) > Area(geometry.TileBox(largest))) largest = tile;
  }
  return largest;
}

// The host's rectangle, which may be anything, as a part of the image area.
JP2KRect OnCanvas(const JP2KRect& region, const IJP2KImageGeometry& geometry) {
  // The host counts from the image's corner. Clamping before the origin is added keeps the sum
  // from overflowing: with an image from 100 to 500, columns -20 to 900 become 100 to 500.
  const JP2KRect image = geometry.ImageBox();
  const auto column = [&](int x) { return image.x0 + std::clamp(x, 0, Width(image)); };
  const auto row = [&](int y) { return image.y0 + std::clamp(y, 0, Height(image)); };
  return Intersection({column(region.x0), row(region.y0), column(region.x1), row(region.y1)}, image);
}

// The components that are not skipped share what the decode trees leave of the budget, and the first one decides.
JP2KRect FindStripSize(const JP2KTile& tile, const StripPlanning& planning, unsigned int budget) {
  // Signed and 64 bits wide, so that a budget that is too small falls below zero instead of
  // wrapping. Skipped components are charged for their trees too, though they get no share.
  int64_t spare = budget;
  int numActive = 0;
  for (const IJP2KTileComponent* component : tile) {
    spare -= component->EstimateConstMem(planning);
    if (spare <= 0) return {};
    if (!component->mSkipDecoding) ++numActive;
  }
  if (numActive == 0) return {};
  const IJP2KTileComponent& first = *tile.mComps[0];
  const auto share = static_cast<unsigned int>(spare / numActive);
  return first.EstimateSizeofRegionToDecode(planning, share, first.EstimateMemPerCodeBlk(planning));
}

}  // namespace

JP2KImageDims IJP2KImage::EstimateSizeofImageRegionToDecode(int level, unsigned int budget, JP2KRect region) {
  RequireDecoder();
  // Cleared first, so that a start that fails leaves no strip size: DecodeImage then finds an
  // empty strip and answers kJP2KInvalidArgument.
  mStripWidth = mStripHeight = 0;
  mRegionDecodingCompleted = false;
  // DecodeImageRoi frees a tile's pools when it moves to another, so what an abandoned region left
  // behind lies in this tile.
  mTiles[mLastRegionTile].FreeCachedData();
  RequireLevel(level);

  const JP2KRect strip = EstimateSizeofRegionToDecode(FindLargestTile(*mGeometry), level, budget, region);
  if (IsEmpty(strip)) return {0, 0};
  const JP2KImageDims size{Width(strip), Height(strip)};
  // The planning below only raises these counts, so those of the previous region must go first.
  SetNumCodeBlksInOptimalRegion(0);
  PerformVirtualTilingToFindMaxNumCBlks(&size, level);
  // Makes the first strip of each tile build a new pool, for which the planned count is then
  // considered.
  SetFirstBandDecodedFlag();
  // The host gets the size at its level, while the iterator keeps the full-size one. Two levels
  // down, 1001 columns become 251.
  return {CeilShift(size.width, mMaxRes - level), CeilShift(size.height, mMaxRes - level)};
}

JP2KRect IJP2KImage::EstimateSizeofRegionToDecode(int tile, int level, unsigned int budget, JP2KRect region) {
  mRegionOrientation = mOrientation;
  mRegion = OnCanvas(region, *mGeometry);
  mGeometry->TransformRect(&mRegion, mRegionOrientation);
  // Both start without area at the region's corner. The cursor's right edge lies before the
  // region's, so NextStrip begins there as if it were within a row.
  mRegionCursor = mRegionStrip = {mRegion.x0, mRegion.y0, mRegion.x0, mRegion.y0};

  const StripPlanning planning{*mMainDecodeParams->coding, level, mCStmCache->MaxCacheSize(), SwapsAxes(mOrientation)};
  const JP2KRect strip = FindStripSize(mTiles[tile], planning, budget);
  mStripWidth = std::min(Width(strip), Width(mRegion));
  mStripHeight = std::min(Height(strip), Height(mRegion));
  return {0, 0, mStripWidth, mStripHeight};
}

void IJP2KImage::PerformVirtualTilingToFindMaxNumCBlks(const JP2KImageDims* strip, int level) {
  const bool swaps = SwapsAxes(mRegionOrientation);
  // DecodeImageRoi cuts strips at tile edges, so none is larger than a tile. Where the turn swaps
  // the axes, an upright width runs along the tile's height.
  const int width = std::min(strip->width, swaps ? mGeometry->YTsiz : mGeometry->XTsiz);
  const int height = std::min(strip->height, swaps ? mGeometry->XTsiz : mGeometry->YTsiz);
  // A strip is counted once for each component, so three components get 2731 strips.
  int stripsLeft = CeilDiv(kMaxPlannedComponentStrips, mNumComponents);
  for (int y = mRegion.y0; y < mRegion.y1; y += height) {
    for (int x = mRegion.x0; x < mRegion.x1; x += width) {
      const JP2KRect rect = Intersection({x, y, x + width, y + height}, mRegion);
      UpdateMaxNumCodeblksInOptimalRegion(&rect, level);
      if (--stripsLeft == 0) return;
    }
  }
}

void IJP2KImage::UpdateMaxNumCodeblksInOptimalRegion(const JP2KRect* strip, int level) {
  const JP2KRect rect = mGeometry->ComputeTransformedRect(strip, mRegionOrientation, kJP2KUpright);
  const JP2KRect tiles = mGeometry->TilesTouched(rect);
  for (int row = tiles.y0; row < tiles.y1; ++row) {
    for (int column = tiles.x0; column < tiles.x1; ++column) {
      const JP2KRect part = Intersection(rect, mGeometry->TileBox(column, row));
      UpdateMaxNumCodeblksInOptimalTileRegion(mGeometry->GetTileNum(column, row), &part, level);
    }
  }
}

void IJP2KImage::UpdateMaxNumCodeblksInOptimalTileRegion(int tile, const JP2KRect* rect, int level) {
  mTiles[tile].UpdateMaxNumCodeblksInOptimalTileRegion(rect, level);
}

void JP2KTile::UpdateMaxNumCodeblksInOptimalTileRegion(const JP2KRect* rect, int level) {
  for (IJP2KTileComponent* component : *this) {
    component->UpdateMaxNumCodeBlksInOptimalRegion(component->FindNumCBlksForRegionDecode(rect, level));
  }
}

void IJP2KTileComponent::UpdateMaxNumCodeBlksInOptimalRegion(int count) {
  mNumCodeBlksInOptimalRegion = std::max(mNumCodeBlksInOptimalRegion, count);
}

void IJP2KImage::SetNumCodeBlksInOptimalRegion(int count) {
  for (int tile = 0; tile < mNumTiles; ++tile) {
    for (IJP2KTileComponent* component : mTiles[tile]) component->SetNumCodeBlksInOptimalRegion(count);
  }
}

void IJP2KImage::SetFirstBandDecodedFlag() {
  for (int tile = 0; tile < mNumTiles; ++tile) {
    for (IJP2KTileComponent* component : mTiles[tile]) component->SetFirstBandDecodedFlag();
  }
}

int IJP2KImage::SkipDecodingOfAlphaChannels() {
  RequireDecoder();
  for (int component = 0; component < mNumComponents; ++component) {
    const int type = GetComponentType(component);
    // The flag does not stop region decoding of a component that the component transform needs.
    // Set before the strip size is estimated, it leaves the others a larger share of the budget.
    const bool isNeeded =
        type == kJP2KChannelColor || type == kJP2KChannelOpacity || type == kJP2KChannelPremultipliedOpacity;
    for (int tile = 0; tile < mNumTiles; ++tile) TileComponent(tile, component).mSkipDecoding = !isNeeded;
  }
  // The count of all components, not of those skipped.
  return mNumComponents;
}
