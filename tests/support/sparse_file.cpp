/*
 * Serves the library's stream callbacks from a SparseFile without storing its zeros. Open makes a
 * handle with a position of its own, which Read, Seek and Tell use until Close frees it, while the
 * read budget and the farthest seek live in the file and are shared by its handles. The legacy
 * callbacks move through the same SeekTo and differ in how they answer for a position that an int
 * can't hold.
 */
#include "support/sparse_file.h"

#include <algorithm>
#include <cstring>

namespace {

struct SparseHandle {
  SparseFile* file;
  uint64_t position;
};

SparseHandle& HandleOf(void* handle) { return *static_cast<SparseHandle*>(handle); }

void* Open(void* file, JP2KStmOpenMode /*mode*/) {
  gHost.handles += 1;
  return new SparseHandle{static_cast<SparseFile*>(file), 0};
}

int Close(void* handle) {
  gHost.handles -= 1;
  delete static_cast<SparseHandle*>(handle);
  return 0;
}

int Read(void* handle, unsigned char* buffer, unsigned int wanted) {
  auto& [file, position] = HandleOf(handle);
  // The budget is checked before the read, not against its size, so the read that crosses it still
  // succeeds and the next one fails.
  if (file->bytesRead >= file->readBudget) return -1;
  // The inner min keeps the unsigned difference from wrapping when a seek has gone past the end;
  // the count is then 0.
  const uint64_t count = std::min<uint64_t>(wanted, file->size - std::min(position, file->size));
  std::memset(buffer, 0, count);
  // The runs that overlap [position, position + count), beginning with the last that starts at or before it.
  auto run = file->runs.upper_bound(position);
  if (run != file->runs.begin()) --run;
  for (; run != file->runs.end() && run->first < position + count; ++run) {
    // With position 100, count 50 and a run of 20 bytes at 90, the run's last 10 bytes go to the
    // front of the buffer.
    const uint64_t from = std::max(position, run->first);
    const uint64_t to = std::min(position + count, run->first + run->second.size());
    if (from < to) std::memcpy(buffer + (from - position), run->second.data() + (from - run->first), to - from);
  }
  position += count;
  file->bytesRead += count;
  return static_cast<int>(count);
}

int Write(void* /*handle*/, const unsigned char* /*buffer*/, unsigned int /*count*/) { return -1; }

// Returns the position reached, or -1.
int64_t SeekTo(SparseHandle& handle, int whence, int offset) {
  SparseFile& file = *handle.file;
  const uint64_t origin = whence == kJP2KSeekStart ? 0 : whence == kJP2KSeekEnd ? file.size : handle.position;
  const int64_t target = static_cast<int64_t>(origin) + offset;
  if (target < 0) return -1;
  // Recorded before the checks below, so a seek that fails or stops at the end still counts in
  // full.
  file.farthestSought = std::max(file.farthestSought, static_cast<uint64_t>(target));
  if (static_cast<uint64_t>(target) > file.size) {
    if (file.pastTheEnd == MemoryStream::PastTheEnd::kFails) return -1;
    if (file.pastTheEnd == MemoryStream::PastTheEnd::kStops) return static_cast<int64_t>(handle.position = file.size);
  }
  return static_cast<int64_t>(handle.position = static_cast<uint64_t>(target));
}

int64_t Seek(void* handle, int whence, int offset) { return SeekTo(HandleOf(handle), whence, offset); }
int64_t Tell(void* handle) { return static_cast<int64_t>(HandleOf(handle).position); }

int LegacyAnswer(const SparseFile& file, uint64_t position) {
  if (position <= INT32_MAX) return static_cast<int>(position);
  // 2^31 becomes a negative answer, but 2^32 + 5 becomes 5, which looks like a success.
  return file.legacyPositions == SparseFile::LegacyPositions::kCut ? static_cast<int>(static_cast<uint32_t>(position))
                                                                   : -1;
}

int LegacySeek(void* handle, int whence, unsigned int offset) {
  SparseHandle& sparse = HandleOf(handle);
  const uint64_t before = sparse.position;
  const int64_t reached = SeekTo(sparse, whence, static_cast<int>(offset));
  if (reached < 0) return -1;
  const int answer = LegacyAnswer(*sparse.file, static_cast<uint64_t>(reached));
  // SeekTo has already moved the handle, so a refused seek must put it back. With kCut the move
  // stands, even when the answer is negative.
  if (answer < 0 && sparse.file->legacyPositions == SparseFile::LegacyPositions::kRefused) sparse.position = before;
  return answer;
}

int LegacyTell(void* handle) { return LegacyAnswer(*HandleOf(handle).file, HandleOf(handle).position); }

JP2KBool Yes(void* /*file*/) { return 1; }
JP2KBool No(void* /*file*/) { return 0; }

}  // namespace

void SparseFile::Put(uint64_t offset, const Bytes& bytes) {
  runs[offset] = bytes;
  size = std::max(size, offset + bytes.size());
}

JP2KStreamProcsEx gSparseProcs = {Open, Close, Read, Write, Seek, Tell, Yes, Yes, No};
JP2KStreamProcs gLegacySparseProcs = {Open, Close, Read, Write, LegacySeek, LegacyTell, Yes, Yes, No};
