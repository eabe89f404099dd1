/*
 * Reads packet headers and bodies from one tile-part through a stream cache, within two limits:
 * the declared end in mEnd and the end of the data. Skipped bytes are only added up in mSkipped
 * until CatchUp turns them into one seek. HasPacket does this before a header's bits are read
 * straight from the cache, and Buffer does it before bytes are taken. A read that would pass mEnd
 * goes to MeetEnd, which either drops the limit or sets mFailed, and nothing here clears that
 * flag.
 */
#include "decoder/tile_part_reader.h"

#include <algorithm>
#include <utility>

#include "base/exception.h"
#include "markers/marker_reader.h"
#include "markers/markers.h"
#include "markers/tile_part_locator.h"

namespace {

unsigned int MarkerAt(const uint8_t* bytes) { return bytes[0] << 8 | bytes[1]; }

}  // namespace

TilePartReader::TilePartReader(JP2KCStmCache* cache) : mCache(cache) {
  uint32_t length = 0;
  const bool isDeclared = FindTilePartLen(cache, &length) && length != 0;
  // The length counts from the SOT marker, so the cache must still stand on it: position 1000 and
  // length 500 give an end of 1500. With kUnknownEnd, Require never trips.
  mEnd = isDeclared ? cache->GetCurPos() + length : kUnknownEnd;
}

bool TilePartReader::HasPacket() {
  CatchUp();
  if (mCache->BufferBytes(kMarkerSize) != kJP2KOk) mFailed = true;
  return !mFailed && !CheckEOTP(mCache);
}

void TilePartReader::SkipToEnd() {
  CatchUp();
  const Evidence evidence = mEnd != kUnknownEnd ? LookAtEnd() : Evidence::kGoesOn;
  if (evidence == Evidence::kEndsThere) {
    Advance(mEnd - mCache->GetCurPos());
  } else if (evidence == Evidence::kGoesOn || !JumpToEnd()) {
    FindNextSOT(mCache);
  }
}

bool TilePartReader::IsCutShort() {
  // An unknown or distant end is clamped to MaxTake, so true is certain, but false may only mean
  // that the end is too far off to check.
  const int64_t distance = std::clamp<int64_t>(mEnd - mCache->GetCurPos(), 0, MaxTake());
  return mEnd != kUnknownEnd && mCache->BufferBytes(static_cast<int>(distance)) != kJP2KOk;
}

int TilePartReader::BeginPacketHeader(bool expectSOP) {
  mCache->AlignByte();
  if (!expectSOP) return kJP2KOk;
  // The two bytes are in the window because HasPacket has buffered them.
  if (MarkerAt(mCache->Window()) != kMarkerSOP) return kJP2KMissingMarker;
  if (Buffer(kSopSegmentSize)) ReadSopMarkerSegment(mCache);
  return kJP2KOk;
}

int TilePartReader::EndPacketHeader(bool expectEPH) {
  if (mFailed) return kJP2KOk;
  mCache->PktHdrAlignByte();
  if (expectEPH && mCache->BufferBytes(kMarkerSize) != kJP2KOk) mFailed = true;
  return expectEPH && ReadEPHMarker(mCache) == 0 ? kJP2KMissingMarker : kJP2KOk;
}

int TilePartReader::Bits(int count) {
  // The first bit read is the highest: 1, 0, 1 gives 5. After a failure, three bits give 7.
  int value = 0;
  while (count-- > 0) value = 2 * value + Bit();
  return value;
}

const uint8_t* TilePartReader::Take(int count) {
  if (!Buffer(count)) return nullptr;
  const uint8_t* bytes = mCache->Window();
  Advance(count);
  return bytes;
}

void TilePartReader::Skip(int count) {
  Require(count);
  if (!mFailed) mSkipped += count;
}

bool TilePartReader::Buffer(int count) {
  CatchUp();
  Require(count);
  if (!mFailed && mCache->BufferBytes(count) != kJP2KOk) mFailed = true;
  return !mFailed;
}

void TilePartReader::MeetEnd() {
  CatchUp();
  // An end out of reach cannot be disproved, so it counts as real and fails the reader.
  if (LookAtEnd() == Evidence::kGoesOn) {
    mEnd = kUnknownEnd;
  } else {
    mFailed = true;
  }
}

// Looks without moving, so that a stream that cannot seek is read like any other.
TilePartReader::Evidence TilePartReader::LookAtEnd() {
  const int64_t distance = mEnd - mCache->GetCurPos();
  if (distance < 0) return Evidence::kGoesOn;
  if (distance + kMarkerSize > MaxTake() || mCache->BufferBytes(static_cast<int>(distance) + kMarkerSize) != kJP2KOk) {
    return Evidence::kOutOfReach;
  }
  const unsigned int marker = MarkerAt(mCache->Window() + distance);
  return marker == kMarkerSOT || marker == kMarkerEOC ? Evidence::kEndsThere : Evidence::kGoesOn;
}

// Beyond the window, a stream that can seek looks where Psot puts the end, as the tile-part index does, so that the
// bytes between are not read; where no marker stands there, the reader comes back.
bool TilePartReader::JumpToEnd() {
  if (!mCache->IsSeekable() || mEnd > mCache->FarthestPosition()) return false;
  const int64_t here = mCache->GetCurPos();
  if (mCache->seek(kJP2KSeekStart, mEnd) == 0 && mCache->BufferBytes(kMarkerSize) == kJP2KOk) {
    const unsigned int marker = MarkerAt(mCache->Window());
    if (marker == kMarkerSOT || marker == kMarkerEOC) return true;
  }
  // If the way back fails too, the position is lost and no later read could be right, hence the
  // exception.
  if (mCache->seek(kJP2KSeekStart, here) < 0) ThrowError(kJP2KInvalidArgument, {kOriginImageMap, __LINE__});
  return false;
}

// A seek does not tell whether the data has ended, so the last byte is read: skipping fails where taking would.
void TilePartReader::CatchUp() {
  if (mSkipped == 0) return;
  // Clearing mSkipped first keeps Position from counting these bytes twice. A skip of 10 seeks 9,
  // tests one byte, then passes it.
  Advance(std::exchange(mSkipped, 0) - 1);
  if (mCache->BufferBytes(1) == kJP2KOk) {
    Advance(1);
  } else {
    mFailed = true;
  }
}

void TilePartReader::Advance(int64_t distance) {
  if (distance != 0 && mCache->seek(kJP2KSeekCurrent, distance) < 0) {
    ThrowError(kJP2KInvalidArgument, {kOriginImageMap, __LINE__});
  }
}
