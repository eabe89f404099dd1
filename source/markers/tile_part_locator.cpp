#include "markers/tile_part_locator.h"

#include <algorithm>

#include "base/exception.h"
#include "base/scope_guards.h"
#include "markers/segment.h"

namespace {

constexpr uint32_t kRunsToTheEnd = 0;  // A Psot.

// What the walk learns of a tile-part.
enum class Extent { kMeasured, kRunsToTheEnd, kLostPosition, kBeyondReach };

// The end of the data counts as EOC.
unsigned int NextMarker(JP2KCStmCache* cache) {
  return cache->BufferBytes(kMarkerSize) == 0 ? PeekMarker(cache) : kMarkerEOC;
}

bool PeekSotField(JP2KCStmCache* cache, int offset, int size, uint32_t* value) {
  if (cache->BufferBytes(kSotSegmentSize) != 0) return false;
  *value = 0;
  for (int i = 0; i < size; ++i) *value = *value << 8 | cache->ReturnByteValueFromCache(offset + i);
  return true;
}

// For the narrow fields, whose values an int holds with -1 to spare.
int PeekSotField(JP2KCStmCache* cache, int offset, int size) {
  uint32_t value = 0;
  return PeekSotField(cache, offset, size, &value) ? static_cast<int>(value) : -1;
}

void BufferTilePart(JP2KCStmCache* cache, uint32_t length) {
  cache->BufferBytes(static_cast<int>(std::min(length, static_cast<uint32_t>(cache->MaxCacheSize()))));
}

// Moves from an SOT to the end of its tile-part, and sets `length` to its true length where it is kMeasured. What lies
// beyond the positions that the stream can reach, as the legacy stream procedures cannot reach beyond 2 GiB, is not
// looked for: a declared end there is kBeyondReach without reading toward it, and so is a search that would go there.
// A search that finds the next SOT farther than any Psot can say keeps the largest length that one can: only the
// buffering of the tile-part goes by it.
Extent MeasureTilePart(JP2KCStmCache* cache, uint32_t declaredLength, uint32_t* length) {
  if (declaredLength == kRunsToTheEnd) return Extent::kRunsToTheEnd;
  const int64_t start = cache->GetBaseStmCurPos();
  if (declaredLength >= kSotSegmentSize) {
    const int reached = cache->seek(kJP2KSeekCurrent, declaredLength);
    if (reached == kSeekUnreachable) return Extent::kBeyondReach;
    if (reached == 0 && cache->BufferBytes(kMarkerSize) == 0 && CheckEOTP(cache)) {
      *length = declaredLength;
      return Extent::kMeasured;
    }
  }

  // The search begins behind the segment, whose fields may look like markers.
  if (cache->seek(kJP2KSeekStart, start + kSotSegmentSize) < 0) return Extent::kLostPosition;
  if (!FindNextSOT(cache, cache->FarthestPosition())) {
    return cache->GetBaseStmCurPos() > cache->FarthestPosition() ? Extent::kBeyondReach : Extent::kRunsToTheEnd;
  }
  *length = static_cast<uint32_t>(std::min<int64_t>(cache->GetBaseStmCurPos() - start, UINT32_MAX));
  return Extent::kMeasured;
}

}  // namespace

int JP2KTPLoc::InitJP2KTPLoc(int numTiles, JP2KCStmCache* cache, JP2KBlkAllocator* allocator) {
  mAllocator = allocator;
  mEndsShort = false;
  mHeads = NewZeroed<Node*>(numTiles, allocator);
  mNumTiles = numTiles;
  if (cache->IsSeekable() && cache->SeekToFirstSOT() < 0) return kJP2KInvalidArgument;

  while (DataMgrPointsAtSOT(cache)) {
    const int64_t offset = cache->GetBaseStmCurPos();
    const int tile = FindTileIndex(cache);
    const int tilePart = FindTilePartIndex(cache);
    uint32_t declaredLength = 0;
    if (tile < 0 || tile >= numTiles || !FindTilePartLen(cache, &declaredLength)) break;

    uint32_t length = kRunsToTheEnd;
    const Extent extent = MeasureTilePart(cache, declaredLength, &length);
    if (extent == Extent::kLostPosition) return kJP2KInvalidArgument;
    mEndsShort = extent == Extent::kBeyondReach;
    AddNode(tile, tilePart, length, offset);
    if (extent != Extent::kMeasured) break;
  }
  return cache->SeekToFirstSOT() < 0 ? kJP2KInvalidArgument : kJP2KOk;
}

int JP2KTPLoc::Die() {
  for (int tile = 0; tile < mNumTiles; ++tile) {
    while (Node* node = mHeads[tile]) {
      mHeads[tile] = node->next;
      Release(node, mAllocator);
    }
  }
  Release(mHeads, mAllocator);
  mNumTiles = 0;
  return kJP2KOk;
}

int JP2KTPLoc::AddNode(int tile, int tilePart, uint32_t length, int64_t offset) {
  if (tile < 0 || tile >= mNumTiles) return kJP2KInvalidArgument;
  Node** link = &mHeads[tile];
  while (*link != nullptr && (*link)->tilePart < tilePart) link = &(*link)->next;
  if (*link != nullptr && (*link)->tilePart == tilePart) return kJP2KOk;

  Node* node = NewZeroed<Node>(1, mAllocator);
  *node = {tilePart, length, offset, *link};
  *link = node;
  return kJP2KOk;
}

int JP2KTPLoc::GetTPInfo(int tile, int tilePart, uint32_t* length, int64_t* offset) const {
  *length = 0;
  *offset = -1;
  if (tile < 0 || tile >= mNumTiles) return kJP2KInvalidArgument;
  const Node* node = mHeads[tile];
  while (node != nullptr && node->tilePart < tilePart) node = node->next;
  if (node == nullptr || node->tilePart != tilePart) return kJP2KInvalidArgument;
  *length = node->length;
  *offset = node->offset;
  return kJP2KOk;
}

int JP2KTPLoc::GetTPLen(int tile, int tilePart, uint32_t* length) const {
  int64_t offset = 0;
  return GetTPInfo(tile, tilePart, length, &offset);
}

int JP2KTPLoc::GetTPOffset(int tile, int tilePart, int64_t* offset) const {
  uint32_t length = 0;
  return GetTPInfo(tile, tilePart, &length, offset);
}

bool JP2KCStmCache::FindTilePart(int tile, int tilePart, bool tileIsWhole) {
  if (mLocator == nullptr) {
    if (!IsSeekable()) return false;
    // Half an index would make later calls take tile-parts for missing.
    ScopeExit discard([&] { Destroy(mLocator); });
    AsignTPLoc(NewZeroed<JP2KTPLoc>());
    ThrowIfFailed(mLocator->InitJP2KTPLoc(mTilesAcross * mTilesDown, this, nullptr), {kOriginReadCache, __LINE__});
    discard.Dismiss();
  }

  uint32_t length = 0;
  int64_t offset = 0;
  if (mLocator->GetTPInfo(tile, tilePart, &length, &offset) != kJP2KOk) {
    if (mLocator->EndsShort() && !tileIsWhole) ThrowError(kJP2KInvalidArgument, {kOriginReadCache, __LINE__});
    return false;
  }
  if (seek(kJP2KSeekStart, offset) < 0) ThrowError(kJP2KInvalidArgument, {kOriginReadCache, __LINE__});
  BufferTilePart(this, length);
  return true;
}

int FindTileIndex(JP2KCStmCache* cache) { return PeekSotField(cache, kIsotOffset, 2); }

int FindTilePartIndex(JP2KCStmCache* cache) { return PeekSotField(cache, kTPsotOffset, 1); }

bool FindTilePartLen(JP2KCStmCache* cache, uint32_t* length) {
  return PeekSotField(cache, kPsotOffset, kPsotSize, length);
}

bool DataMgrPointsAtSOT(JP2KCStmCache* cache) { return NextMarker(cache) == kMarkerSOT; }

bool ReachedEOC(JP2KCStmCache* cache) { return NextMarker(cache) == kMarkerEOC; }

bool CheckEOTP(JP2KCStmCache* cache) {
  const unsigned int marker = NextMarker(cache);
  return marker == kMarkerSOT || marker == kMarkerEOC;
}

bool FindTilePart(int tile, int tilePart, JP2KCStmCache* cache, bool tileIsWhole) {
  const bool isThere =
      DataMgrPointsAtSOT(cache) && FindTileIndex(cache) == tile && FindTilePartIndex(cache) == tilePart;
  if (!isThere) return cache->FindTilePart(tile, tilePart, tileIsWhole);
  uint32_t length = 0;
  FindTilePartLen(cache, &length);
  BufferTilePart(cache, length);
  return true;
}

bool FindNextSOT(JP2KCStmCache* cache, int64_t farthest) {
  while (!CheckEOTP(cache) && cache->GetCurPos() <= farthest) cache->Fetch1Byte();
  return cache->GetCurPos() <= farthest && DataMgrPointsAtSOT(cache);
}
