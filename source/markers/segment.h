// A cursor over the parameters of one marker segment.
#pragma once

#include <cstdint>

#include "markers/markers.h"
#include "stream/read_cache.h"

// The two bytes under the cache's cursor, which must be buffered.
inline unsigned int PeekMarker(JP2KCStmCache* cache) {
  return cache->ReturnByteValueFromCache(0) << 8 | cache->ReturnByteValueFromCache(1);
}

// Never reads beyond the segment: a field that is not there reads as 0, and the segment is then no longer intact.
class Segment {
 public:
  // Takes the length field, which follows the marker, and buffers the parameters.
  explicit Segment(JP2KCStmCache* cache)
      : mCache(cache),
        mLength(static_cast<int>(cache->FetchBytes(kSegmentLengthSize))),
        mRemaining(mLength - kSegmentLengthSize),
        mIntact(mRemaining >= 0 && cache->BufferBytes(mRemaining) == 0) {
    if (!mIntact) mRemaining = 0;
  }

  // The value of the length field, which counts itself.
  int Length() const { return mLength; }
  int Remaining() const { return mRemaining; }
  bool IsIntact() const { return mIntact; }

  uint8_t Byte() {
    if (mRemaining == 0) {
      mIntact = false;
      return 0;
    }
    --mRemaining;
    return mCache->Fetch1Byte();
  }
  // A big-endian field of up to four bytes.
  uint32_t Field(int size) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | Byte();
    return value;
  }
  uint16_t Word() { return static_cast<uint16_t>(Field(2)); }
  uint32_t Long() { return Field(4); }
  uint16_t ComponentIndex(int numComponents) { return static_cast<uint16_t>(Field(ComponentIndexSize(numComponents))); }

  void SkipRest() {
    mCache->seek(kJP2KSeekCurrent, mRemaining);
    mRemaining = 0;
  }

 private:
  JP2KCStmCache* mCache;
  int mLength;
  int mRemaining;
  bool mIntact;
};
