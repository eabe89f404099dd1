/*
 * Keeps a window of bytes between the decoder and the code stream, which stands at the window's
 * end while the cursor lies somewhere within it. Fetches and short reads draw on the window and
 * Refill extends it; long reads bypass it, and seeks move just the cursor where they can. Code
 * that drops the window must also reposition the stream or be done with the unread bytes, since
 * the stream has already passed them.
 */
#include "stream/read_cache.h"

#include <algorithm>
#include <cstring>

#include "base/exception.h"
#include "base/memory.h"

namespace {

// A seek is often followed by a glance at a few bytes and another seek.
constexpr int kReadAheadAfterSeek = 1024;
// The bytes kept behind the cursor when the window slides, so that a short step back works on any stream.
constexpr int kLookBehind = 4096;

}  // namespace

int JP2KCStmCache::InitCstmCache(int fillSize, int maxSize, JP2KCodeStm* stream) {
  mMaxSize = maxSize;
  mSeekAllowed = true;
  // Clamped, because the other overload raises mMaxSize to the fill size: a fill of 300 under a
  // maximum of 200 becomes 200, and the limit stays.
  InitCstmCache(std::min(fillSize, maxSize), stream);
  return CacheIsValid() ? kJP2KOk : kJP2KEmptyStream;
}

void JP2KCStmCache::InitCstmCache(int fillSize, JP2KCodeStm* stream) {
  FreeCache();
  mStream = stream;
  mFillSize = mReadAhead = fillSize;
  mMaxSize = std::max(mMaxSize, fillSize);
  mEndReached = false;
  mBytesConsumed = 0;
  ForgetBits();
  BufferBytes(1);
}

void JP2KCStmCache::FreeCache() {
  Release(mBuffer);
  mCapacity = mFillSize = 0;
  DropWindow();
}

void JP2KCStmCache::InvalidateCache() {
  const int unread = bytesLeftInCache();
  if (unread != 0) {
    if (!mStream->IsSeekable()) return;
    // The stream is ahead of the cursor by the unread bytes. Success also clears the end mark, so
    // that refills ask the stream again.
    mEndReached = mStream->seek(kJP2KSeekCurrent, -unread) < 0;
  }
  DropWindow();
}

void JP2KCStmCache::EndDataAt(int64_t end) {
  // With the stream at 1000, 100 bytes in the window and `end` at 960, the last 40 go; with `end`
  // at 850 the window empties.
  const int64_t beyond = mStream->GetCurPos() - end;
  if (beyond > 0) {
    mEnd -= std::min<int64_t>(beyond, mEnd - mBuffer);
    mCursor = std::min(mCursor, mEnd);
  }
  mStream->EndDataAt(end);
}

void JP2KCStmCache::ChangeCacheSize(int fillSize) {
  InvalidateCache();
  mFillSize = mReadAhead = fillSize;
}

void JP2KCStmCache::SetTileInfo(int across, int down) {
  mTilesAcross = across;
  mTilesDown = down;
}

void JP2KCStmCache::DropWindow() { mCursor = mEnd = mBuffer; }

// A pipe delivers what it has, so only a read that yields nothing is the end. No read waits for more than `count`.
int JP2KCStmCache::Refill(int count) {
  if (count < 0) ThrowError(kJP2KOutOfMemory, {kOriginReadCache, __LINE__});
  // MakeRoom can provide at least mMaxSize bytes, so a count that passes here fits.
  if (count > mMaxSize) return kJP2KFetchTooLarge;
  if (mEndReached) return kNotEnoughData;
  MakeRoom(count);
  while (bytesLeftInCache() < count) {
    const auto room = static_cast<int>(mBuffer + mCapacity - mEnd);
    const int delivered = mStream->read(mEnd, std::min(room, std::max(count - bytesLeftInCache(), mReadAhead)));
    if (delivered <= 0) {
      mEndReached = true;
      return kNotEnoughData;
    }
    mEnd += delivered;
  }
  // After a seek, with a fill size of 102400, this goes 1024, 2048 and so on to 65536, then
  // 102400.
  mReadAhead = mReadAhead < mFillSize / 2 ? 2 * mReadAhead : mFillSize;
  return 0;
}

// Sees to it that `count` bytes fit between the cursor and the end of the buffer.
void JP2KCStmCache::MakeRoom(int count) {
  if (count <= mBuffer + mCapacity - mCursor) return;
  const int capacity = std::max(mCapacity, mMaxSize);
  uint8_t* buffer = capacity == mCapacity ? mBuffer : static_cast<uint8_t*>(JP2KMalloc(capacity));
  // Room for `count` comes before look-behind. With a capacity of 204800, the cursor at 200000,
  // 800 bytes unread and a count of 6000, 4096 bytes stay behind the cursor and 4896 move to the
  // front.
  const int behind = std::min({static_cast<int>(mCursor - mBuffer), kLookBehind, capacity - count});
  const int kept = behind + bytesLeftInCache();
  if (kept != 0) std::memmove(buffer, mCursor - behind, kept);
  if (buffer != mBuffer) Release(mBuffer);
  mBuffer = buffer;
  mCapacity = capacity;
  mCursor = buffer + behind;
  mEnd = buffer + kept;
}

unsigned int JP2KCStmCache::FetchBytes(unsigned int count) {
  unsigned int value = 0;
  if (count > sizeof value) return 0;
  bool ended = false;
  while (count-- > 0) value = value << 8 | Fetch1Byte_Safe(&ended);
  return value;
}

uint8_t JP2KCStmCache::ReturnByteValueFromCache_Safe(unsigned int index, bool* ended) {
  // Compared in 64 bits before the cast, so that neither the cast nor the addition overflows.
  if (int64_t{index} < mMaxSize && BufferBytes(static_cast<int>(index) + 1) == 0)
    return ReturnByteValueFromCache(index);
  *ended = true;
  return kPastTheEnd;
}

unsigned int JP2KCStmCache::Fetch1Bit() {
  if (mBitPosition == kByteUsedUp) {
    mBitSource = Fetch1Byte();
    mBitPosition = 0;
  }
  return TakeBit();
}

unsigned int JP2KCStmCache::Fetch1Bit_Safe(bool* ended) {
  return mBitPosition != kByteUsedUp || HasByte(ended) ? Fetch1Bit() : 1;
}

void JP2KCStmCache::PktHdrAlignByte() {
  bool ended = false;
  if (mBitPosition == kByteUsedUp && mBitSource == 0xFF) Fetch1Byte_Safe(&ended);
  ForgetBits();
}

// The next packet header starts afresh, whatever byte stands in front of it.
void JP2KCStmCache::ForgetBits() {
  mBitSource = 0;
  mBitPosition = kByteUsedUp;
}

int JP2KCStmCache::read(uint8_t* buffer, int count) {
  // Refill refuses more than mMaxSize, which ChangeCacheSize lets the fill size exceed.
  if (count <= std::min(mFillSize, mMaxSize)) {
    BufferBytes(count);
    return TakeFromWindow(buffer, count);
  }
  // A long block goes straight to its place.
  int total = TakeFromWindow(buffer, count);
  // A shortfall means that the window is used up, so the stream stands at the next byte wanted.
  // ReadFully moves it on, after which the old bytes would no longer lie in front of it.
  if (total < count && !mEndReached) {
    DropWindow();
    total += mStream->ReadFully(buffer + total, count - total);
    mEndReached = total < count;
  }
  return total;
}

int JP2KCStmCache::TakeFromWindow(uint8_t* buffer, int count) {
  const int taken = std::min(count, bytesLeftInCache());
  std::copy_n(mCursor, taken, buffer);
  mCursor += taken;
  return taken;
}

int JP2KCStmCache::seek(int whence, int64_t offset) {
  ForgetBits();
  if (whence == kJP2KSeekEnd) return mStream->IsSeekable() ? SeekStream(whence, offset) : kSeekUnreachable;
  if (whence != kJP2KSeekStart && whence != kJP2KSeekCurrent) return 0;

  const int64_t origin = whence == kJP2KSeekCurrent ? GetCurPos() : 0;
  if (offset < -origin || offset > INT64_MAX - origin) return kSeekFailed;
  const int64_t target = origin + offset;
  const int64_t beyondWindow = target - mStream->GetCurPos();
  // With the stream at 1000 and 300 bytes in the window, targets from 700 to 1000 only move the
  // cursor. An empty window is left to SeekStream, which can clear the end mark.
  if (CacheIsValid() && beyondWindow <= 0 && -beyondWindow <= mEnd - mBuffer) {
    mCursor = mEnd + beyondWindow;
    return 0;
  }
  if (mStream->IsSeekable()) return SeekStream(kJP2KSeekStart, target);
  if (beyondWindow < 0) return kSeekUnreachable;

  DropWindow();
  // Falling short is no error here: the seek returns 0, and the next refill reports the end.
  mEndReached = mEndReached || mStream->seek(kJP2KSeekCurrent, beyondWindow) != target;
  return 0;
}

int JP2KCStmCache::SeekStream(int whence, int64_t offset) {
  DropWindow();
  mReadAhead = std::min(kReadAheadAfterSeek, mFillSize);
  const int64_t reached = mStream->seek(whence, offset);
  mEndReached = reached < 0;
  return mEndReached ? static_cast<int>(reached) : 0;
}
