/*
 * Hands out a tile's packets one at a time in stream order, by merging the cursors of its
 * resolutions through a heap. Next pops the resolution with the smallest key, reports the packet
 * at its cursor, moves the cursor and pushes the resolution back under a new key. When the heap
 * runs dry, the next progression fills it again. Cursors and progression number live in the tile,
 * so a new iterator can rebuild the heap from them.
 */
#include "decoder/packet_iterator.h"

#include <algorithm>

#include "base/memory.h"
#include "decoder/decode_tree.h"
#include "decoder/tile.h"
#include "image/image.h"

namespace {

// Layers, components and canvas coordinates all fit this many bits.
constexpr int kKeyFieldBits = 16;

// The major field goes above `minorFields` fields of 16 bits: Joined(2, 5) is 2 << 16 | 5 =
// 131077. A minor that is itself a row and a column needs 2, or the row would run into the major.
constexpr uint64_t Joined(uint64_t major, uint64_t minor, int minorFields = 1) {
  return major << (minorFields * kKeyFieldBits) | minor;
}

// Where a precinct is met on the canvas: at its corner, or at the tile's edge if it begins outside the tile.
uint64_t CanvasCoordinate(int cell, int exponent, int subSampling, int tileEdge) {
  // Widened before the shift, so that it is not done in an int. Cell 3, exponent 8 and
  // sub-sampling 2 give 3 * 256 * 2 = 1536.
  return std::max<int64_t>(tileEdge, (int64_t{cell} << exponent) * subSampling);
}

}  // namespace

PacketIterator::PacketIterator(JP2KTile* tile) : mTile(tile) {
  JP2KBlkAllocator* pool = tile->mTileParams->allocatorB;
  // This gives up whatever the pool held, so an older iterator of the same tile must not be used
  // any more. One slot per component and level is enough, as each has at most one turn queued.
  pool->ResetBlkAllocator();
  mQueue = NewZeroed<Turn>(int64_t{tile->mNumComps} * (tile->Image().GetMaxRes() + 1), pool);
  BeginProgression();
}

bool PacketIterator::Next(PacketId* packet) {
  while (mTile->mProgression < NumProgressions()) {
    if (mQueueSize == 0) {
      ++mTile->mProgression;
      BeginProgression();
      continue;
    }
    std::pop_heap(mQueue, mQueue + mQueueSize);
    const Turn turn = mQueue[--mQueueSize];
    JP2KResolution& resolution = ResolutionOf(turn.component, turn.level);
    *packet = {turn.component, turn.level, resolution.mCursor.precinct, resolution.mCursor.layer};
    // The cursor moves first, because Enqueue computes the new key from it. No cursor moves while
    // its turn is queued, so the keys in the heap stay true.
    Advance(&resolution);
    Enqueue(turn.component, turn.level);

    // An earlier progression that was broken off may have had the packet already.
    if (!resolution.GetPrecinct(packet->precinct)->HasMetPacket(packet->layer)) {
      // JP2KTile::CountMissingPackets subtracts this number, so a packet may count only once,
      // however many progressions visit it.
      ++resolution.mNumPacketsRead;
      return true;
    }
  }
  return false;
}

int PacketIterator::NumProgressions() const {
  const __progressionorderparams__* table = mTile->mTileParams->progressions;
  return table != nullptr ? table->count : 1;
}

PacketIterator::Progression PacketIterator::ProgressionAt(int index) const {
  const __codingparams__& coding = *mTile->mTileParams->coding;
  const __progressionorderparams__* table = mTile->mTileParams->progressions;
  const int numLevels = mTile->Image().GetMaxRes() + 1;
  if (table == nullptr) return {0, numLevels, 0, mTile->mNumComps, coding.layers, coding.progressionOrder};
  // An entry may reach beyond the tile: a resolution end of 33 becomes 6 where there are 6
  // resolutions.
  return {table->resolutionStarts[index],
          std::min<int>(table->resolutionEnds[index], numLevels),
          table->componentStarts[index],
          std::min<int>(table->componentEnds[index], mTile->mNumComps),
          std::min<int>(table->layerEnds[index], coding.layers),
          table->orders[index]};
}

void PacketIterator::BeginProgression() {
  // Past the last entry the queue stays empty and Next returns false. If the table grows later, a
  // new iterator begins with the first added entry.
  if (mTile->mProgression >= NumProgressions()) return;
  mProgression = ProgressionAt(mTile->mProgression);
  for (int component = mProgression.firstComponent; component < mProgression.componentEnd; ++component) {
    for (int level = mProgression.firstLevel; level < mProgression.levelEnd; ++level) Enqueue(component, level);
  }
}

JP2KResolution& PacketIterator::ResolutionOf(int component, int level) const {
  return mTile->mComps[component]->mResolutions[level];
}

void PacketIterator::Enqueue(int component, int level) {
  const JP2KResolution& resolution = ResolutionOf(component, level);
  // A resolution whose layers are done stays out until a progression with a higher layer end lets
  // it in again.
  if (resolution.GetNumPrecincts() == 0 || resolution.mCursor.layersDone >= mProgression.layerEnd) return;
  mQueue[mQueueSize++] = {SortKey(component, level), component, level};
  std::push_heap(mQueue, mQueue + mQueueSize);
}

// The loop variables of B.12.1 from the outermost on, but for those that a cursor orders by itself.
uint64_t PacketIterator::SortKey(int component, int level) const {
  const int layer = ResolutionOf(component, level).mCursor.layer;
  switch (mProgression.order) {
    case kJP2KOrderLRCP: return Joined(Joined(layer, level), component);
    case kJP2KOrderRLCP: return Joined(Joined(level, layer), component);
    case kJP2KOrderRPCL: return Joined(Joined(level, PositionOf(component, level), 2), component);
    case kJP2KOrderPCRL: return Joined(Joined(PositionOf(component, level), component), level);
    default: return Joined(Joined(component, PositionOf(component, level), 2), level);
  }
}

// Row and column of the cursor's precinct, on the canvas that the encoder ordered it by.
uint64_t PacketIterator::PositionOf(int component, int level) const {
  const JP2KResolution& resolution = ResolutionOf(component, level);
  const JP2KBlk& grid = resolution.mGrid;
  const __sizparams__& siz = *mTile->Image().GetMainHdr()->siz;
  const int reduction = mTile->Image().GetMaxRes() - level;
  const int column = grid.firstColumn + resolution.mCursor.precinct % grid.numX;
  const int row = grid.firstRow + resolution.mCursor.precinct / grid.numX;
  return Joined(CanvasCoordinate(row, grid.yExp + reduction, siz.YRsiz[component], mTile->mCodedBox.y0),
                CanvasCoordinate(column, grid.xExp + reduction, siz.XRsiz[component], mTile->mCodedBox.x0));
}

void PacketIterator::Advance(JP2KResolution* resolution) const {
  PacketCursor& cursor = resolution->mCursor;
  const bool layerByLayer = mProgression.order == kJP2KOrderLRCP || mProgression.order == kJP2KOrderRLCP;
  // Layer by layer, one pass over the precincts covers a single layer; otherwise each precinct
  // takes all remaining layers at once. With 2 precincts and 3 layers, the first way visits
  // (precinct 0, layer 0), (1, 0), (0, 1), and the second (0, 0), (0, 1), (0, 2), (1, 0).
  const int layerEnd = layerByLayer ? cursor.layersDone + 1 : mProgression.layerEnd;
  if (++cursor.layer < layerEnd) return;
  if (++cursor.precinct == resolution->GetNumPrecincts()) {
    cursor.precinct = 0;
    cursor.layersDone = layerEnd;
  }
  cursor.layer = cursor.layersDone;
}

void RestartProgressions(JP2KTile* tile) {
  tile->mProgression = 0;
  for (const IJP2KTileComponent* component : *tile) {
    for (int level = 0; component->HasDecodeTree() && level <= tile->Image().GetMaxRes(); ++level) {
      PacketCursor& cursor = component->mResolutions[level].mCursor;
      // A pass that was broken off starts over at precinct 0, and Next passes over the packets it
      // had already met.
      cursor = {cursor.layersDone, 0, cursor.layersDone};
    }
  }
}
