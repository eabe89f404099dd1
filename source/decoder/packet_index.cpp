/*
 * Records where each packet of a precinct begins and how long its header is, with one log per
 * precinct and one grid of logs per resolution level. InitJP2KPrecinctHdrLengthInfo must come
 * first: it lays out the grids and sets the tag without which the lookups return null. The logs
 * start empty and grow as packets are added. Die frees them with the allocator given at the start,
 * so Add must be passed that same one.
 */
#include "decoder/packet_index.h"

#include <algorithm>
#include <string_view>

#include "base/memory.h"
#include "decoder/decode_tree.h"
#include "jp2k/result.h"

namespace {

// A pool does not reuse what an array has outgrown, so a log grows in few, large steps.
constexpr int kFirstCapacity = 16;
constexpr int kGrowthFactor = 4;

constexpr std::string_view kCompleteTag = "init";

template <class Entry>
void Enlarge(Entry*& entries, int count, int capacity, JP2KBlkAllocator* allocator) {
  auto* larger = NewZeroed<Entry>(capacity, allocator);
  std::copy_n(entries, count, larger);
  Release(entries, allocator);
  entries = larger;
}

}  // namespace

void PacketLog::Add(int64_t offset, int numLayers, JP2KBlkAllocator* allocator) {
  if (count == capacity) {
    // A precinct has one packet for each layer, so numLayers caps the growth, and no more than
    // that may be added. For 100 layers the capacity goes 16, 64, 100.
    const int larger = std::min(std::max(kFirstCapacity, capacity * kGrowthFactor), numLayers);
    Enlarge(offsets, count, larger, allocator);
    Enlarge(headerLengths, count, larger, allocator);
    capacity = larger;
  }
  offsets[count] = offset;
  // The length stays marked this way until the end of the header is recorded.
  headerLengths[count] = kPacketNotMet;
  ++count;
}

void PacketLog::Die(JP2KBlkAllocator* allocator) {
  Release(offsets, allocator);
  Release(headerLengths, allocator);
  count = capacity = 0;
}

int JP2KPktHdrLengthInfoAtTileCompLevel::InitJP2KPrecinctHdrLengthInfo(int levels, int layers,
                                                                       const JP2KResolution* resolutions,
                                                                       JP2KBlkAllocator* allocator) {
  mNumLayers = layers;
  mMaxLevel = levels;
  mAllocator = allocator;
  mLevels = NewZeroed<Level>(levels + 1, allocator);
  for (int level = 0; level <= levels; ++level) {
    const JP2KBlk& grid = resolutions[level].mGrid;
    mLevels[level] = {NewZeroed<PacketLog>(grid.NumCells(), allocator), grid.numX, grid.numY};
  }
  // Set last, so that an index whose levels are not yet in place is not taken for a ready one.
  kCompleteTag.copy(mTag, sizeof(mTag));
  return kJP2KOk;
}

int JP2KPktHdrLengthInfoAtTileCompLevel::Die() {
  // Without levels, as after an earlier Die, the loop is passed over.
  for (int level = 0; mLevels != nullptr && level <= mMaxLevel; ++level) {
    auto& [logs, numPrecX, numPrecY] = mLevels[level];
    for (int i = 0; i < numPrecX * numPrecY; ++i) logs[i].Die(mAllocator);
    Release(logs, mAllocator);
  }
  Release(mLevels, mAllocator);
  *this = {};
  return kJP2KOk;
}

PacketLog* JP2KPktHdrLengthInfoAtTileCompLevel::GetPacketLog(int level, int precinct) const {
  if (!HasLevel(level)) return nullptr;
  const auto& [logs, numPrecX, numPrecY] = mLevels[level];
  return precinct >= 0 && precinct < numPrecX * numPrecY ? &logs[precinct] : nullptr;
}

PacketLog* JP2KPktHdrLengthInfoAtTileCompLevel::GetPacketLog(int level, int x, int y) const {
  return GetPacketLog(level, RasterIndex(level, x, y));
}

bool JP2KPktHdrLengthInfoAtTileCompLevel::HasLevel(int level) const {
  return std::string_view(mTag, sizeof(mTag)) == kCompleteTag && level >= 0 && level <= mMaxLevel;
}

int JP2KPktHdrLengthInfoAtTileCompLevel::RasterIndex(int level, int x, int y) const {
  if (!HasLevel(level)) return -1;
  const JP2KRect grid{0, 0, mLevels[level].numPrecX, mLevels[level].numPrecY};
  // Without this check a column too far would name a precinct of the next row. In a grid 5 wide
  // and 4 high, x 2 and y 3 give 17, while x 5 gives -1, which GetPacketLog turns into null.
  return PointIsInsideRect(&grid, x, y) ? y * Width(grid) + x : -1;
}
