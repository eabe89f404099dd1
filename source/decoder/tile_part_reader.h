// The bits and bytes of one tile-part's packets. No read passes the end of the tile-part or of the data.
#pragma once

#include <cstdint>

#include "stream/read_cache.h"

// Between packets a tile-part ends at a marker. Inside one it ends where Psot says, if a marker stands there too;
// otherwise Psot is wrong, and is ignored. The first read that finds too little data fails the reader for good.
class TilePartReader {
 public:
  // With the cache on an SOT marker. The caller goes on to read the tile-part's header.
  explicit TilePartReader(JP2KCStmCache* cache);

  int64_t Position() const { return mCache->GetCurPos() + mSkipped; }
  bool Failed() const { return mFailed; }
  // For a packet that cannot be made sense of.
  void Fail() { mFailed = true; }
  bool HasPacket();
  // Moves on to the next SOT or EOC marker.
  void SkipToEnd();
  // Whether the data is seen to end before the tile-part does.
  bool IsCutShort();

  // Around the bits of a packet header, after HasPacket. Both return 0, or kJP2KMissingMarker if the marker is not
  // there.
  int BeginPacketHeader(bool expectSOP);
  int EndPacketHeader(bool expectEPH);

  // After a failure every bit is 1.
  bool Bit() {
    if (mCache->AtByteBoundary()) Require(1);
    return mFailed || mCache->Fetch1PktHdrBit_Safe(&mFailed) != 0;
  }
  int Bits(int count);

  int MaxTake() const { return mCache->MaxCacheSize(); }
  // The next bytes, at most MaxTake, which stay in place until the next call; null after a failure.
  const uint8_t* Take(int count);
  // Skips in a row cost one seek.
  void Skip(int count);

 private:
  static constexpr int64_t kUnknownEnd = INT64_MAX;

  enum class Evidence { kEndsThere, kGoesOn, kOutOfReach };

  void Require(int count) {
    if (JP2K_UNLIKELY(Position() + count > mEnd)) MeetEnd();
  }
  bool Buffer(int count);
  void MeetEnd();
  Evidence LookAtEnd();
  bool JumpToEnd();
  void CatchUp();
  void Advance(int64_t distance);

  JP2KCStmCache* mCache;
  int64_t mEnd;
  int64_t mSkipped = 0;  // Bytes that the cache has yet to pass.
  bool mFailed = false;
};
