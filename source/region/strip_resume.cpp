// A later strip of a tile, which goes on with the decode tree of the tile's first strip. Its packet headers are not
// read again: the code-blocks that the strip lacks take their bytes from where the contribution log says they lie.
#include <algorithm>
#include <climits>
#include <optional>

#include "base/scope_guards.h"
#include "decoder/decode_tree.h"
#include "decoder/tile.h"
#include "decoder/tile_part_reader.h"
#include "image/image.h"
#include "markers/tile_part_locator.h"

namespace {

// A code-block whose slot is to be filled, in its band part.
struct SlotUser {
  const JP2KSbPrecinct* part;
  int x;
  int y;
};

// Goes through the tile-parts of one tile in the order of the log. As in a reading of the packets, nothing is taken
// after the data has failed once.
class LogReader {
 public:
  LogReader(JP2KCStmCache* cache, int tile) : mCache(cache), mTile(tile) {}

  // Null once the data has failed.
  TilePartReader* MoveTo(const Contribution& entry) {
    if (mFailed) return nullptr;
    if (!mReader || entry.tilePart != mTilePart) {
      mFailed = !FindTilePart(mTile, entry.tilePart, mCache);
      if (mFailed) return nullptr;
      mReader.emplace(mCache);
      mTilePart = entry.tilePart;
    }
    for (int64_t distance = entry.Offset() - mReader->Position(); distance > 0 && !mReader->Failed();) {
      const auto step = static_cast<int>(std::min<int64_t>(distance, INT_MAX));
      mReader->Skip(step);
      distance -= step;
    }
    mFailed = mReader->Failed();
    return mFailed ? nullptr : &*mReader;
  }

 private:
  JP2KCStmCache* mCache;
  int mTile;
  std::optional<TilePartReader> mReader;
  int mTilePart = -1;
  bool mFailed = false;
};

}  // namespace

bool JP2KTile::CanResumeStrip(int level) const {
  return HoldsStripTree() && !mDamaged && mComps[0]->mTargetResLevel == level;
}

void JP2KTile::ResumeStrip(JP2KCStmCache* cache, int level, const JP2KRect* strip) {
  for (IJP2KTileComponent* component : *this) {
    component->MoveDecodeDataStructs(level, strip);
    if (component->HasOutput()) component->RetakeCodeBlks(cache, mTileIndex, level);
    component->FinishCodeBlks();
  }
}

// The contributions come in the order of the stream, as the packets would bring them.
void IJP2KTileComponent::RetakeCodeBlks(JP2KCStmCache* cache, int tile, int level) {
  const ScratchArray<SlotUser> users(mNumSlots);
  for (int band = 0; band < NumBands(level); ++band) {
    mSubBands[band].ForEachCodeBlkInRegion([&](const JP2KSbPrecinct& part, int x, int y) {
      const __codeblkdecinfo__& block = mCodeBlks[part.CodeBlkIndex(x, y)];
      if (!block.slotKept) users[block.slotOffset / mSlotSize] = {&part, x, y};
    });
  }

  const LockedBuffer<float> pool(mOutputImage->GetImageBuffer());
  LogReader reader(cache, tile);
  mContributions->ForEach([&](const Contribution& entry) {
    const uint32_t slot = mCblkOffsetArray[entry.codeBlk];
    __codeblkdecinfo__& block = mCodeBlks[entry.codeBlk];
    if (slot == kNoSlot || block.slotKept) return;
    TilePartReader* at = reader.MoveTo(entry);
    if (at == nullptr) return;
    const SlotUser& user = users[slot / mSlotSize];
    block.newLength = entry.length;
    block.newPasses = entry.passes;
    DecodeCodeBlk(&block, entry.layer, at, user.part->SiteInSlot(user.x, user.y, pool.data() + slot));
  });
}
