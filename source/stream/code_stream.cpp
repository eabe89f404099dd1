#include "stream/code_stream.h"

#include <algorithm>
#include <utility>

#include "jp2k/result.h"
#include "stream/legacy_stream.h"

namespace {

constexpr int kTransferFailed = -1;

// A seekable stream gathers small writes in a buffer of fixed size; the buffer of any other starts small and grows.
constexpr int kGatherBufferSize = 65536;
constexpr int kLargestGatheredWrite = 32768;
constexpr int kGrowingBufferSize = 10240;

constexpr int kSkipBufferSize = 4096;
constexpr int64_t kLongestHostSeek = INT32_MAX;

}  // namespace

int JP2KCodeStm::InitJP2KCodeStm(uint64_t totalLength, int lengthUnknown, void* stream, JP2KStreamProcsEx* procs,
                                 JP2KStmOpenMode mode, int bufferWrites) {
  if (procs == nullptr || stream == nullptr) return kJP2KInvalidArgument;
  *this = {};
  mTotalLength = totalLength;
  mLengthUnknown = lengthUnknown;
  mStream = stream;
  mProcs = procs;
  mMode = mode;
  mBufferWrites = bufferWrites != 0;
  mDataEnd = INT64_MAX;
  mFarthestPosition = FarthestPositionOf(procs);

  const bool readable = IsReadable();
  const bool writable = IsWritable();
  mReadOnly = readable && !writable;
  mWriteOnly = writable && !readable;
  if ((mode == kJP2KOpenRead && !readable) || (mode == kJP2KOpenWrite && !writable)) return kJP2KInvalidArgument;

  mHandle = procs->OpenStm(stream, mode);
  return mHandle != nullptr ? kJP2KOk : kJP2KInvalidArgument;
}

void JP2KCodeStm::Die() {
  // The handle is forgotten first, so that a host that throws is not asked to close it twice.
  if (void* handle = std::exchange(mHandle, nullptr)) mProcs->CloseStm(handle);
  mPending.FreeDataMgr();
  mCursor = 0;
}

// The data ends where a read first failed, even if the host would deliver more later: a decoder that went on would
// mix what it made of the cut data with what lies behind the gap.
int JP2KCodeStm::read(uint8_t* buffer, int count) {
  if (mHandle == nullptr || mPositionLost || count < 0) return kTransferFailed;
  const int64_t end = mReadFailed ? std::min(mReadEnd, mDataEnd) : mDataEnd;
  count = static_cast<int>(std::clamp<int64_t>(end - mPosition, 0, count));
  if (count == 0) return 0;
  const int result = mProcs->Read(mHandle, buffer, count);
  // More bytes than were asked for cannot have arrived, so such an answer is a failure too.
  if (result >= 0 && result <= count) {
    mPosition += result;
    return result;
  }
  if (!mReadFailed) {
    mReadFailed = true;
    mReadEnd = mPosition;
  }
  return kTransferFailed;
}

int JP2KCodeStm::ReadFully(uint8_t* buffer, int count) {
  int total = 0;
  while (total < count) {
    const int result = read(buffer + total, count - total);
    if (result <= 0) break;
    total += result;
  }
  return total;
}

int JP2KCodeStm::write(const uint8_t* buffer, int count) {
  if (mWriteFailed || count < 0) return kTransferFailed;
  if (count == 0) return 0;

  bool buffered = mBufferWrites;
  const bool fits = mPending.GetBytesEncoded() != 0 && int64_t{mCursor} + count <= kGatherBufferSize;
  if (buffered && !fits && IsSeekable()) {
    flushWriteBuffer();
    if (mWriteFailed) return kTransferFailed;
    buffered = count <= kLargestGatheredWrite;
  }
  const int result = buffered ? WriteToBuffer(buffer, count) : WriteToHost(buffer, count);
  if (result > 0) mPosition += result;
  return result;
}

int JP2KCodeStm::flushWriteBuffer() {
  const unsigned int bytesAhead = mPending.GetBytesEncoded() - mCursor;
  const int result = EmptyWriteBuffer();
  // After a seek back within the buffer, the host now stands beyond the position.
  if (bytesAhead != 0) {
    if (IsSeekable()) {
      SeekHost(mPosition);
    } else {
      mPosition += bytesAhead;
    }
  }
  return result;
}

int JP2KCodeStm::WriteToHost(const uint8_t* buffer, int count) {
  const int result = mWriteFailed ? kTransferFailed : mProcs->Write(mHandle, buffer, count);
  if (result == count) return count;
  mWriteFailed = true;
  return result >= 0 && result < count ? result : kTransferFailed;
}

int JP2KCodeStm::WriteToBuffer(const uint8_t* buffer, int count) {
  if (mPending.GetDataBuffer() == nullptr) mPending.InitDataMgr(IsSeekable() ? kGatherBufferSize : kGrowingBufferSize);
  const int overwritten = std::min(count, static_cast<int>(mPending.GetBytesEncoded() - mCursor));
  mPending.SendBuffer(buffer + overwritten, count - overwritten);
  std::copy_n(buffer, overwritten, mPending.GetDataBuffer() + mCursor);
  mCursor += count;
  return count;
}

int JP2KCodeStm::EmptyWriteBuffer() {
  const auto count = static_cast<int>(mPending.GetBytesEncoded());
  mPending.SetBytesEncoded(0);
  mCursor = 0;
  return count == 0 ? 0 : WriteToHost(mPending.GetDataBuffer(), count);
}

int64_t JP2KCodeStm::seek(int whence, int64_t offset) {
  if (whence == kJP2KSeekEnd) {
    EmptyWriteBuffer();
    return AdoptHostPosition(SeekHostEnd(static_cast<int>(offset)));
  }
  if (whence != kJP2KSeekStart && whence != kJP2KSeekCurrent) return mPosition;

  const int64_t origin = whence == kJP2KSeekCurrent ? mPosition : 0;
  if (offset < -origin || offset > INT64_MAX - origin) return kSeekFailed;
  const int64_t target = origin + offset;
  if (SeekInWriteBuffer(target)) return target;
  if (IsSeekable()) {
    EmptyWriteBuffer();
    return SeekHost(target);
  }
  const bool canSkip = whence == kJP2KSeekCurrent && (offset == 0 || (offset > 0 && mMode == kJP2KOpenRead));
  return canSkip ? SkipForward(offset) : kSeekUnreachable;
}

// Only what has been written counts as inside, so that a flush never hands the host anything else.
bool JP2KCodeStm::SeekInWriteBuffer(int64_t target) {
  const int64_t filled = mPending.GetBytesEncoded();
  const int64_t index = target - (mPosition - mCursor);
  if (filled == 0 || index < 0 || index > filled) return false;
  mCursor = static_cast<unsigned int>(index);
  mPosition = target;
  return true;
}

void JP2KCodeStm::EndDataAt(int64_t end) {
  mDataEnd = std::min(mDataEnd, std::max<int64_t>(end, 0));
  mPosition = std::min(mPosition, mDataEnd);
}

// The host's offset has 32 bits, so a far target is reached in several steps. An answer other than the position asked
// for counts as a failure: the bytes read next would be taken for others, and a search for tile-parts could go round in
// circles. Only a reader's seek beyond the end of the data may fall short, as a cut file makes it do. Beyond the known
// end the host is not asked, since every read there delivers nothing.
int64_t JP2KCodeStm::SeekHost(int64_t target) {
  if (mMode == kJP2KOpenRead && target >= mDataEnd) return AdoptHostPosition(target);
  if (target > mFarthestPosition) return SeekBeyondPositions(target);
  int whence = kJP2KSeekStart;
  int64_t reached = 0;
  for (;;) {
    const int64_t step = std::min(target - reached, kLongestHostSeek);
    const int64_t answer = mProcs->Seek(mHandle, whence, static_cast<int>(step));
    if (answer != reached + step) return AdoptHostPosition(EndsShortOf(target, answer) ? target : kSeekFailed);
    reached += step;
    if (reached == target) return AdoptHostPosition(reached);
    whence = kJP2KSeekCurrent;
  }
}

// Beyond the positions that the host can carry, both a seek and the end that it tells would be taken for others, as a
// host over a file of more than 4 GiB whose positions are cut to 32 bits tells an end short of the target. Only a
// reader that finds no byte at the farthest position, or a host that stops or fails short of it, can be sure that the
// data ends before it, and then where the host says. A stream whose data goes on fails at once, having read one byte.
int64_t JP2KCodeStm::SeekBeyondPositions(int64_t target) {
  if (mMode == kJP2KOpenRead) {
    const int64_t answer = mProcs->Seek(mHandle, kJP2KSeekStart, static_cast<int>(mFarthestPosition));
    uint8_t byte = 0;
    const bool endsBefore = answer != mFarthestPosition || mProcs->Read(mHandle, &byte, 1) == 0;
    if (endsBefore && EndsShortOf(target, answer == mFarthestPosition ? kSeekFailed : answer)) {
      return AdoptHostPosition(target);
    }
  }
  AdoptHostPosition(kSeekFailed);
  return kSeekUnreachable;
}

// Where the end lies only the host knows, so its two answers must agree.
int64_t JP2KCodeStm::SeekHostEnd(int offset) {
  const int64_t reached = mProcs->Seek(mHandle, kJP2KSeekEnd, offset);
  return reached >= 0 && mProcs->TellStmPosition(mHandle) == reached ? reached : kSeekFailed;
}

// Whether a reader's seek that the host failed (`answer` < 0) or stopped at `answer` went beyond the end of the data.
// A host that stops at the end must have stopped there, so an answer of 0 from a host over fseek still fails.
bool JP2KCodeStm::EndsShortOf(int64_t target, int64_t answer) {
  if (mMode != kJP2KOpenRead) return false;
  const int64_t end = SeekHostEnd(0);
  if (end < 0 || end >= target || (answer >= 0 && answer != end)) return false;
  mDataEnd = std::min(mDataEnd, end);
  return true;
}

int64_t JP2KCodeStm::AdoptHostPosition(int64_t position) {
  mPositionLost = position < 0;
  if (!mPositionLost) return mPosition = position;
  if (mMode == kJP2KOpenWrite) mWriteFailed = true;
  return kSeekFailed;
}

int64_t JP2KCodeStm::SkipForward(int64_t distance) {
  uint8_t scratch[kSkipBufferSize];
  while (distance > 0) {
    const int result = read(scratch, static_cast<int>(std::min<int64_t>(distance, sizeof scratch)));
    if (result <= 0) break;
    distance -= result;
  }
  return mPosition;
}

int64_t JP2KCodeStm::TellPos() const { return IsSeekable() ? mProcs->TellStmPosition(mHandle) : -1; }
