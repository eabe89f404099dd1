// The decoder's only way to its input: a window of bytes read ahead from the code stream.
#pragma once

#include <cstdint>

#include "base/compiler.h"
#include "stream/code_stream.h"

class JP2KTPLoc;

// The sizes that a decoder gives to InitCstmCache.
inline constexpr int kCacheFillSize = 102400;
inline constexpr int kCacheMaxSize = 204800;

// What BufferBytes answers when the data ends too early.
inline constexpr int kNotEnoughData = -1;

// How much is read ahead varies, so only BufferBytes promises bytes to the unchecked fetches. A read error ends the
// data. So does a seek that the host fails, until another one succeeds.
class JP2KCStmCache {
 public:
  // Allocates the window and fills it. Returns 0, or kJP2KEmptyStream.
  int InitCstmCache(int fillSize, int maxSize, JP2KCodeStm* stream);
  // Starts over with a window of `fillSize` bytes from where `stream` stands.
  void InitCstmCache(int fillSize, JP2KCodeStm* stream);
  // Frees the window; the code stream and the locator belong to the image.
  void FreeCache();
  void Die() { FreeCache(); }

  // Makes `count` bytes available at the cursor. Returns 0; kNotEnoughData, having buffered all that is left; or
  // kJP2KFetchTooLarge above MaxCacheSize.
  int BufferBytes(int count) { return count >= 0 && count <= bytesLeftInCache() ? 0 : Refill(count); }
  // Gives up the window and moves the stream back to the cursor. A stream that cannot seek keeps its window.
  void InvalidateCache();

  // The _Safe forms refill as needed. Past the end of the data they set *ended, which they never clear, and deliver
  // ones.
  uint8_t Fetch1Byte() {
    ++mBytesConsumed;
    return *mCursor++;
  }
  uint8_t Fetch1Byte_Safe(bool* ended) { return HasByte(ended) ? Fetch1Byte() : kPastTheEnd; }
  // One to four bytes, big-endian, with 0xFF for each past the end. Any other count gives 0.
  unsigned int FetchBytes(unsigned int count);
  // The byte `index` places after the cursor, which is not taken.
  uint8_t ReturnByteValueFromCache(unsigned int index) const { return mCursor[index]; }
  uint8_t ReturnByteValueFromCache_Safe(unsigned int index, bool* ended);
  // The bytes from the cursor on. They stay in place until the next refill or seek.
  const uint8_t* Window() const { return mCursor; }

  unsigned int Fetch1Bit();
  unsigned int Fetch1Bit_Safe(bool* ended);
  void AlignByte() { mBitPosition = kByteUsedUp; }
  bool AtByteBoundary() const { return mBitPosition == kByteUsedUp; }

  // Skips the stuffed bit after 0xFF (ISO/IEC 15444-1 B.10.1).
  unsigned int Fetch1PktHdrBit_Safe(bool* ended) {
    if (mBitPosition == kByteUsedUp) {
      if (!HasByte(ended)) return 1;
      mBitPosition = mBitSource == 0xFF ? 1 : 0;
      mBitSource = Fetch1Byte();
    }
    return TakeBit();
  }
  // Ends a packet header, taking the byte that follows a final 0xFF.
  void PktHdrAlignByte();

  // Returns the bytes delivered: fewer than `count` only where the data ends.
  int read(uint8_t* buffer, int count);
  // Returns 0, kSeekUnreachable or kSeekFailed. A target inside the window costs nothing, and one ahead can be reached
  // on any stream, but for one beyond the positions that a seekable stream's host can carry, where the data goes on
  // that far. A target beyond the data leaves the cache at its end.
  int seek(int whence, int64_t offset);
  int64_t GetCurPos() const { return mStream->GetCurPos() - bytesLeftInCache(); }
  int64_t GetBaseStmCurPos() const { return GetCurPos(); }

  void MarkSOCPos() { mSOCPosition = GetCurPos(); }
  void MarkFirstSOTPos() { mFirstSOTPosition = GetCurPos(); }
  int SeekToSOC() { return seek(kJP2KSeekStart, mSOCPosition); }
  // The data ends at `end` at the latest, as the codestream ends with the box that holds it. Bytes beyond it leave
  // the window.
  void EndDataAt(int64_t end);
  int SeekToFirstSOT() { return seek(kJP2KSeekStart, mFirstSOTPosition); }

  // The flag changes only what IsSeekable answers.
  bool IsSeekable() const { return mSeekAllowed && mStream->IsSeekable(); }
  int64_t FarthestPosition() const { return mStream->FarthestPosition(); }
  void SetSeekableFlag(bool allowed) { mSeekAllowed = allowed; }
  void ResetSeekableFlag() { mSeekAllowed = false; }

  void SetTileInfo(int across, int down);
  void AsignTPLoc(JP2KTPLoc* locator) { mLocator = locator; }
  JP2KTPLoc* GetTPLoc() const { return mLocator; }
  // Moves to a tile-part's SOT marker, building the locator on first need. Defined with the locator.
  bool FindTilePart(int tile, int tilePart, bool tileIsWhole);

  // Whether no byte is left, which may take a refill to find out.
  bool ReachedEndOfFile() { return BufferBytes(1) != 0; }
  bool ReachedEndOfCache() const { return mCursor == mEnd; }
  int bytesLeftInCache() const { return static_cast<int>(mEnd - mCursor); }
  bool CacheIsValid() const { return mEnd != mBuffer; }

  int CurrentCacheSize() const { return mFillSize; }
  int MaxCacheSize() const { return mMaxSize; }
  void ChangeCacheSize(int fillSize);
  void ChangeMaxCacheSize(int maxSize) { mMaxSize = maxSize; }
  // Counts the bytes that the byte and bit fetches have taken.
  unsigned int GetBytesDecoded() const { return mBytesConsumed; }
  void ResetBytesDecoded() { mBytesConsumed = 0; }

 private:
  static constexpr uint8_t kByteUsedUp = 8;
  static constexpr uint8_t kPastTheEnd = 0xFF;

  bool HasByte(bool* ended) {
    if (JP2K_LIKELY(mCursor != mEnd) || Refill(1) == 0) return true;
    *ended = true;
    return false;
  }
  unsigned int TakeBit() { return mBitSource >> (7 - mBitPosition++) & 1; }
  void ForgetBits();

  int Refill(int count);
  void MakeRoom(int count);
  void DropWindow();
  int TakeFromWindow(uint8_t* buffer, int count);
  int SeekStream(int whence, int64_t offset);

  int mMaxSize;
  int mFillSize;   // The most that a refill reads ahead.
  int mReadAhead;  // What the next refill reads ahead: little after a seek, and more with each refill.
  bool mEndReached;
  // [mBuffer, mEnd) are the bytes that lie in front of the stream's position.
  uint8_t* mBuffer;
  int mCapacity;
  uint8_t* mCursor;
  uint8_t* mEnd;
  uint8_t mBitSource;    // The byte that bits are being taken from.
  uint8_t mBitPosition;  // Of its next bit, from the most significant; or kByteUsedUp.
  unsigned int mBytesConsumed;
  JP2KCodeStm* mStream;
  JP2KTPLoc* mLocator;
  int mTilesAcross;
  int mTilesDown;
  bool mSeekAllowed;
  int64_t mSOCPosition;
  int64_t mFirstSOTPosition;
};
