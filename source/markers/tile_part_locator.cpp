#include "markers/tile_part_locator.h"

#include <algorithm>

#include "base/exception.h"
#include "base/scope_guards.h"
#include "markers/segment.h"

namespace {

constexpr int kRunsToTheEnd = 0;
constexpr int kLostPosition = -1;
constexpr int kBeyondReach = -2;

// The end of the data counts as EOC.
unsigned int NextMarker(JP2KCStmCache* cache) {
  return cache->BufferBytes(kMarkerSize) == 0 ? PeekMarker(cache) : kMarkerEOC;
}

int PeekSotField(JP2KCStmCache* cache, int offset, int size) {
  if (cache->BufferBytes(kSotSegmentSize) != 0) return -1;
  uint32_t value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | cache->ReturnByteValueFromCache(offset + i);
  return static_cast<int>(value);
}

void BufferTilePart(JP2KCStmCache* cache, int length) {
  cache->BufferBytes(std::clamp(length, 0, cache->MaxCacheSize()));
}

// Moves from an SOT to the end of its tile-part, and returns its true length, kRunsToTheEnd, kLostPosition or
// kBeyondReach. What lies beyond the positions that the stream can reach, as the legacy stream procedures cannot reach
// beyond 2 GiB, is not looked for: a declared end there is kBeyondReach without reading toward it, and so is a search
// that would go there.
int MeasureTilePart(JP2KCStmCache* cache, int declaredLength) {
  if (declaredLength == kRunsToTheEnd) return kRunsToTheEnd;
  const int64_t start = cache->GetBaseStmCurPos();
  if (declaredLength >= kSotSegmentSize) {
    const int reached = cache->seek(kJP2KSeekCurrent, declaredLength);
    if (reached == kSeekUnreachable) return kBeyondReach;
    if (reached == 0 && cache->BufferBytes(kMarkerSize) == 0 && CheckEOTP(cache)) return declaredLength;
  }

  // The search begins behind the segment, whose fields may look like markers.
  if (cache->seek(kJP2KSeekStart, start + kSotSegmentSize) < 0) return kLostPosition;
  if (!FindNextSOT(cache, cache->FarthestPosition())) {
    return cache->GetBaseStmCurPos() > cache->FarthestPosition() ? kBeyondReach : kRunsToTheEnd;
  }
  return static_cast<int>(std::min<int64_t>(cache->GetBaseStmCurPos() - start, INT32_MAX));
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
    const int declaredLength = FindTilePartLen(cache);
    if (tile < 0 || tile >= numTiles || declaredLength < 0) break;

    const int length = MeasureTilePart(cache, declaredLength);
    if (length == kLostPosition) return kJP2KInvalidArgument;
    mEndsShort = length == kBeyondReach;
    AddNode(tile, tilePart, mEndsShort ? kRunsToTheEnd : length, offset);
    if (length == kRunsToTheEnd || mEndsShort) break;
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

int JP2KTPLoc::AddNode(int tile, int tilePart, int length, int64_t offset) {
  if (tile < 0 || tile >= mNumTiles) return kJP2KInvalidArgument;
  Node** link = &mHeads[tile];
  while (*link != nullptr && (*link)->tilePart < tilePart) link = &(*link)->next;
  if (*link != nullptr && (*link)->tilePart == tilePart) return kJP2KOk;

  Node* node = NewZeroed<Node>(1, mAllocator);
  *node = {tilePart, length, offset, *link};
  *link = node;
  return kJP2KOk;
}

int JP2KTPLoc::GetTPInfo(int tile, int tilePart, int* length, int64_t* offset) const {
  *length = -1;
  *offset = -1;
  if (tile < 0 || tile >= mNumTiles) return kJP2KInvalidArgument;
  const Node* node = mHeads[tile];
  while (node != nullptr && node->tilePart < tilePart) node = node->next;
  if (node == nullptr || node->tilePart != tilePart) return kJP2KInvalidArgument;
  *length = node->length;
  *offset = node->offset;
  return kJP2KOk;
}

int JP2KTPLoc::GetTPLen(int tile, int tilePart, int* length) const {
  int64_t offset = 0;
  return GetTPInfo(tile, tilePart, length, &offset);
}

int JP2KTPLoc::GetTPOffset(int tile, int tilePart, int64_t* offset) const {
  int length = 0;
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

  int length = 0;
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

int FindTilePartLen(JP2KCStmCache* cache) { return PeekSotField(cache, kPsotOffset, kPsotSize); }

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
  BufferTilePart(cache, FindTilePartLen(cache));
  return true;
}

bool FindNextSOT(JP2KCStmCache* cache, int64_t farthest) {
  while (!CheckEOTP(cache) && cache->GetCurPos() <= farthest) cache->Fetch1Byte();
  return cache->GetCurPos() <= farthest && DataMgrPointsAtSOT(cache);
}
