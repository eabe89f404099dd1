// The packet headers of an encoder's tile-components, for as long as one call writes or measures them.
#pragma once

#include <cstdint>

#include "base/block_allocator.h"
#include "base/scope_guards.h"
#include "encoder/tag_tree_encoder.h"
#include "markers/header_records.h"
#include "transform/band_table.h"

struct IJP2KImage;
struct IJP2KTileComponent;

// Builds headers when they are first asked for, by the options as they stand when the set is made, and releases them
// when it goes. The code-blocks must have their per-layer records, for at least as many layers as the options say.
class PacketHeaderSet {
 public:
  // For the tiles from `firstTile` up to `endTile`.
  PacketHeaderSet(IJP2KImage& image, int firstTile, int endTile);
  PacketHeaderSet(const PacketHeaderSet&) = delete;
  PacketHeaderSet& operator=(const PacketHeaderSet&) = delete;
  ~PacketHeaderSet();

  // Returns the tile-component, whose GetPktHdrs and GetPktHdrLengths then answer for this resolution. A resolution
  // without samples has no packets, and its lengths are 0.
  IJP2KTileComponent& Build(int tile, int component, int resolution);

  // The bytes of the headers of all resolutions and layers of a tile-component.
  int64_t TotalLength(int tile, int component);

 private:
  // One of each for every band of a resolution, large enough for any band of the image.
  struct BandTrees {
    void Die();

    tag_EncQuadTree inclusion[kBandsPerLevel];
    tag_EncQuadTree zeroPlanes[kBandsPerLevel];
    tag_QuadtreeArray grids[kBandsPerLevel];
  };

  IJP2KImage& mImage;
  int mFirstTile;
  int mEndTile;
  __codingparams__ mCoding;
  Scoped<BandTrees> mTrees;
  Scoped<JP2KBlkAllocator> mPool;
};
