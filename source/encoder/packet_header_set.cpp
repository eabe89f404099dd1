/*
 * Builds packet headers on demand, one resolution of a tile-component at a time, and keeps them in
 * one pool until the set goes. The constructor sizes a single group of trees and grids for the
 * largest code-block grid, Build fills a resolution that has no headers yet, and TotalLength runs
 * Build over the resolutions and sums their lengths. Trees, grids and coding record are shared by
 * all builds, so builds must run one after another.
 */
#include "encoder/packet_header_set.h"

#include <algorithm>
#include <numeric>

#include "encoder/coding_record.h"
#include "encoder/pools.h"
#include "image/image.h"

namespace {

constexpr int64_t kBytesPerTileComponent = 512;

// The most code-blocks that lie side by side in a band of a tile with this many samples, wherever the tile begins.
int MostCodeBlocks(int tileSize, int levels, int codeBlockExp) {
  // One halving bounds the bands of all levels, since deeper ones are smaller still. The added one
  // covers a band that begins inside a cell: 1024 samples, one level and exponent 6 give 512, then
  // 8, then 9.
  return CeilShift(CeilShift(tileSize, std::min(levels, 1)), codeBlockExp) + 1;
}

}  // namespace

void PacketHeaderSet::BandTrees::Die() {
  for (int slot = 0; slot < kBandsPerLevel; ++slot) {
    FreeTree(&inclusion[slot]);
    FreeTree(&zeroPlanes[slot]);
    FreePlanes(&grids[slot]);
  }
}

PacketHeaderSet::PacketHeaderSet(IJP2KImage& image, int firstTile, int endTile)
    : mImage(image), mFirstTile(firstTile), mEndTile(endTile), mCoding(MakeCodingRecord(*image.mEncOpt)) {
  const JP2KRect largestTile = image.mGeometry->TileBox(0);
  const int across = MostCodeBlocks(Width(largestTile), mCoding.levels, mCoding.codeBlockWidthExp);
  const int down = MostCodeBlocks(Height(largestTile), mCoding.levels, mCoding.codeBlockHeightExp);
  for (int slot = 0; slot < std::min(NumBands(mCoding.levels), kBandsPerLevel); ++slot) {
    CreateTree(&mTrees.inclusion[slot], across, down);
    CreateTree(&mTrees.zeroPlanes[slot], across, down);
    InitPlanes(&mTrees.grids[slot], across, down);
  }
  InitPool(mPool, kBytesPerTileComponent * (endTile - firstTile) * image.mNumComponents);
}

// The headers live in mPool, so they go back in the destructor's body, which runs before the
// members are destroyed.
PacketHeaderSet::~PacketHeaderSet() {
  for (int tile = mFirstTile; tile < mEndTile; ++tile) {
    for (int component = 0; component < mImage.mNumComponents; ++component) {
      IJP2KTileComponent* tileComponent = mImage.GetTileComponent(tile, component);
      if (tileComponent != nullptr) tileComponent->FreePktHdrStructs(&mPool);
    }
  }
}

IJP2KTileComponent& PacketHeaderSet::Build(int tile, int component, int resolution) {
  IJP2KTileComponent& tileComponent = mImage.TileComponent(tile, component);
  if (tileComponent.mPktHdrs == nullptr) tileComponent.InitPktHdrStructs(&mPool);
  unsigned char** headers = tileComponent.GetPktHdrs(resolution);
  // The first layer's header stands for the whole resolution, because one call makes the headers
  // of all its layers.
  if (headers[0] == nullptr) {
    tileComponent.CreatePacketHdrs(resolution, headers, tileComponent.GetPktHdrLengths(resolution), mTrees.inclusion,
                                   mTrees.zeroPlanes, mTrees.grids, &mCoding, &mPool);
  }
  return tileComponent;
}

int64_t PacketHeaderSet::TotalLength(int tile, int component) {
  int64_t total = 0;
  for (int resolution = 0; resolution <= mCoding.levels; ++resolution) {
    const int* lengths = Build(tile, component, resolution).GetPktHdrLengths(resolution);
    total = std::accumulate(lengths, lengths + mCoding.layers, total);
  }
  return total;
}
