// One opened host stream, with 64-bit positions and an optional write buffer.
#pragma once

#include <cstdint>

#include "jp2k/callbacks.h"
#include "stream/bit_writer.h"

// The negative results of a seek.
// The stream cannot seek and does not hold the target in memory, or the host's positions cannot carry the target and
// the data goes on as far as they do.
inline constexpr int kSeekUnreachable = -4;
inline constexpr int kSeekFailed = -8;  // The target is negative, or the host failed or misreported the position.

// After the host has failed a seek its position is unknown, so reads fail until another seek succeeds. Once output has
// been lost, nothing more is written. A reader's data ends where a read first failed, where a seek found the end of
// the host's data short of its target, or where EndDataAt puts it, whichever comes first: reads there deliver nothing.
class JP2KCodeStm {
 public:
  // Opens the stream; kJP2KInvalidArgument if that cannot be done in this mode. With `bufferWrites`, a stream that
  // cannot seek keeps all output in memory until it is flushed, so that it can still be patched.
  int InitJP2KCodeStm(uint64_t totalLength, int lengthUnknown, void* stream, JP2KStreamProcsEx* procs,
                      JP2KStmOpenMode mode, int bufferWrites);
  // Closes the stream, if it was opened. Bytes that were not flushed are dropped.
  void Die();

  // One host call, which may deliver fewer bytes than there are. Negative on error, which includes a host's answer of
  // more than `count`.
  int read(uint8_t* buffer, int count);
  // Reads until it has `count` bytes or the data ends, which an error also does. Returns the bytes read.
  int ReadFully(uint8_t* buffer, int count);

  // Returns the bytes accepted, or a negative value. A buffered write that fails later shows in WriteFailed.
  int write(const uint8_t* buffer, int count);
  // Returns the host's result; 0 if nothing was waiting.
  int flushWriteBuffer();
  // Whether any output has been lost since the stream was opened, to a short or failed write or a failed seek.
  bool WriteFailed() const { return mWriteFailed; }

  // `whence` is a kJP2KSeek value. Returns the new position, kSeekUnreachable or kSeekFailed. A reader that cannot seek
  // skips forward for kJP2KSeekCurrent, and stops short at the end of the data. The host's seek fails too where it
  // answers with another position than the one asked for, or at the end with one that its tell contradicts; but a
  // reader's seek beyond the end of the data reaches its target wherever the host stops at the end or refuses to go
  // further, as long as the host's seek to the end and its tell agree that the end lies short of the target. A target
  // beyond FarthestPosition is never sent to the host: a reader reaches it only where the data ends short of that
  // position, and else the seek fails with kSeekUnreachable.
  int64_t seek(int whence, int64_t offset);
  // The farthest position that the host's procedures can carry: 2^31 - 1 for the legacy ones.
  int64_t FarthestPosition() const { return mFarthestPosition; }
  // The data ends at `end` at the latest. A position beyond it moves back to it, since nothing was read there.
  void EndDataAt(int64_t end);
  // The logical position, buffered bytes included.
  int64_t GetCurPos() const { return mPosition; }
  // The host's position; -1 if the stream cannot seek.
  int64_t TellPos() const;

  bool IsSeekable() const { return mProcs->StmIsSeekable(mStream) != 0; }
  bool IsReadable() const { return mProcs->StmIsReadable(mStream) != 0; }
  bool IsWritable() const { return mProcs->StmIsWritable(mStream) != 0; }

  uint64_t GetTotalLength() const { return mTotalLength; }
  int StmLengthUnknown() const { return mLengthUnknown; }
  int ReadOnly() const { return mReadOnly; }
  int WriteOnly() const { return mWriteOnly; }
  JP2KStmOpenMode GetOpenMode() const { return mMode; }
  JP2KStreamProcsEx* GetStmProcs() const { return mProcs; }
  void* GetStmBase() const { return mStream; }

 private:
  int WriteToHost(const uint8_t* buffer, int count);
  int WriteToBuffer(const uint8_t* buffer, int count);
  int EmptyWriteBuffer();
  bool SeekInWriteBuffer(int64_t target);
  int64_t SeekHost(int64_t target);
  int64_t SeekHostEnd(int offset);
  int64_t SeekBeyondPositions(int64_t target);
  bool EndsShortOf(int64_t target, int64_t answer);
  int64_t AdoptHostPosition(int64_t position);
  int64_t SkipForward(int64_t distance);

  uint64_t mTotalLength;
  int mLengthUnknown;
  int mReadOnly;
  int mWriteOnly;
  void* mStream;
  void* mHandle;
  JP2KStmOpenMode mMode;
  JP2KStreamProcsEx* mProcs;
  int64_t mPosition;
  bool mBufferWrites;
  JP2KEncDataMgr mPending;  // The write buffer. Its first byte belongs at mPosition - mCursor.
  unsigned int mCursor;
  bool mPositionLost;
  bool mWriteFailed;
  bool mReadFailed;  // Then the data ends at mReadEnd.
  int64_t mReadEnd;
  int64_t mDataEnd;  // Where the host's data or the codestream's box ends, so far as is known.
  int64_t mFarthestPosition;
};
