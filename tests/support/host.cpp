/*
 * Backs the library's memory and stream callbacks with the heap and with byte vectors, and keeps
 * the running counts in gHost. Requests from the library pass Refuses, which applies the planned
 * failure and the cap, then NewBlock, which wraps the block in fences that Free checks. A stream
 * handle pairs a MemoryStream with a position, and the stream's settings bend the answers.
 * InstallTestHost zeroes the counts and must run before the work to be measured; Leftovers then
 * words what has not been given back.
 */
#include "support/host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(address, size)
#define ASAN_UNPOISON_MEMORY_REGION(address, size)
#endif

HostState gHost;

namespace {

// Relaxed, or every allocation would order the threads and hide their races from ThreadSanitizer.
template <class T>
T Add(std::atomic<T>& counter, long amount) {
  // Gives the value after the change. A negative amount works on the size_t counters too, as
  // unsigned arithmetic wraps round to the right result.
  return counter.fetch_add(amount, std::memory_order_relaxed) + amount;
}

}  // namespace

// Restarts the count, so n is relative to this call, and n = 0 turns failing off. Set it while no
// other thread makes host calls: only mCalls is atomic.
void Fault::FailAt(long n, bool persistent) {
  mCalls = 0;
  mFailAt = n;
  mPersistent = persistent;
}

bool Fault::Strikes() {
  // The atomic step gives each caller its own number, so without persistence exactly one call
  // fails. After FailAt(3), calls 1 and 2 pass, 3 fails and 4 passes; with persistence 4 fails as
  // well.
  const long call = Add(mCalls, 1);
  return mFailAt != 0 && (mPersistent ? call >= mFailAt : call == mFailAt);
}

namespace {

// ---- Memory ----

constexpr uint64_t kFence = 0xFE11CEFE11CEFE11;
constexpr int kPoison = 0xCD;

// Sits directly before the bytes that the library gets, so the size can be found from the block
// pointer alone.
struct BlockHeader {
  uint64_t size;
  uint64_t fence;
};

// What a JP2KBufID_I pointer really points to. The struct itself comes from new and is not
// counted; its bytes are a counted block.
struct Buffer {
  uint8_t tag;  // The library's.
  int locks;
  uint8_t* bytes;
};

BlockHeader* HeaderOf(void* block) { return static_cast<BlockHeader*>(block) - 1; }

// Under AddressSanitizer a stray access to a fence is reported where it happens; otherwise the
// macros are empty and Free finds the damage later. The header's size stays readable, since
// BufferSize and Free need it.
void PoisonFences(uint8_t* block, size_t size) {
  ASAN_POISON_MEMORY_REGION(&HeaderOf(block)->fence, sizeof kFence);
  ASAN_POISON_MEMORY_REGION(block + size, sizeof kFence);
}

uint8_t* NewBlock(size_t size) {
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size + sizeof kFence));
  if (header == nullptr) return nullptr;
  *header = {size, kFence};
  auto* block = reinterpret_cast<uint8_t*>(header + 1);
  if (gHost.poison) std::memset(block, kPoison, size);
  // Copied bytewise, because block + size need not be aligned for a uint64_t.
  std::memcpy(block + size, &kFence, sizeof kFence);
  PoisonFences(block, size);
  Add(gHost.blocks, 1);
  const size_t bytes = Add(gHost.bytes, static_cast<long>(size));
  if (bytes > gHost.peakBytes) gHost.peakBytes.store(bytes, std::memory_order_relaxed);
  return block;
}

// Strikes comes first, so a request that the cap refuses is counted too. With a cap of 100 and 90
// bytes in use, 10 more are granted and 11 refused.
bool Refuses(size_t size) { return gHost.allocation.Strikes() || gHost.bytes + size > gHost.cap; }

void* Malloc(unsigned int size) { return Refuses(size) ? nullptr : NewBlock(size); }

void Free(void* block) {
  if (block == nullptr) return;
  BlockHeader* header = HeaderOf(block);
  // Has to precede the check, which reads both fences.
  ASAN_UNPOISON_MEMORY_REGION(header, sizeof *header + header->size + sizeof kFence);
  if (header->fence != kFence ||
      std::memcmp(static_cast<uint8_t*>(block) + header->size, &kFence, sizeof kFence) != 0) {
    std::fputs("test host: a block was overrun, or is not the host's\n", stderr);
    std::abort();
  }
  header->fence = 0;
  Add(gHost.blocks, -1);
  Add(gHost.bytes, -static_cast<long>(header->size));
  std::free(header);
}

Buffer* AsBuffer(JP2KBufID_I* id) { return reinterpret_cast<Buffer*>(id); }
// Skips Refuses, so MakeBuffer neither uses up a planned failure nor meets the cap.
JP2KBufID_I* NewBuffer(size_t size) { return reinterpret_cast<JP2KBufID_I*>(new Buffer{0, 0, NewBlock(size)}); }
JP2KBufID_I* AllocBuf(unsigned int size) { return Refuses(size) ? nullptr : NewBuffer(size); }

void* LockBuf(JP2KBufID_I* id) {
  // Fails before anything is counted, so a refused lock needs no unlock.
  if (gHost.lock.Strikes()) return nullptr;
  ++AsBuffer(id)->locks;
  Add(gHost.locks, 1);
  return AsBuffer(id)->bytes;
}

void UnLockBuf(JP2KBufID_I* id) {
  if (AsBuffer(id)->locks == 0) return;
  --AsBuffer(id)->locks;
  Add(gHost.locks, -1);
}

void FreeBuf(JP2KBufID_I* id) {
  Free(AsBuffer(id)->bytes);
  delete AsBuffer(id);
}

// The count type is deduced from the table slot that the function is assigned to, so one body can
// serve both tables. Memset, Seek and Tell work the same way.
template <class Count>
void* Memcpy(void* to, const void* from, Count count) {
  return std::memcpy(to, from, count);
}

template <class Count>
void* Memset(void* to, int value, Count count) {
  return std::memset(to, value, count);
}

// ---- Streams ----

struct StreamHandle {
  // Not owned: Close deletes just the handle, so a test can still inspect the data. Handles on one
  // stream share its data, faults and call count, but each has its own position.
  MemoryStream* stream;
  size_t position;
};

MemoryStream* AsStream(void* stream) { return static_cast<MemoryStream*>(stream); }

void* Open(void* stream, JP2KStmOpenMode /*mode*/) {
  if (AsStream(stream)->open.Strikes()) return nullptr;
  Add(gHost.handles, 1);
  return new StreamHandle{AsStream(stream), 0};
}

int Close(void* handle) {
  Add(gHost.handles, -1);
  delete static_cast<StreamHandle*>(handle);
  return 0;
}

bool Exhausted(MemoryStream* stream) { return ++stream->calls > stream->callLimit; }

// The answer of a struck read or write that has done its work, and more than it can have done.
int Overclaimed(unsigned int wanted) { return static_cast<int>(std::min<unsigned int>(wanted, INT_MAX - 1)) + 1; }

int Read(void* handle, unsigned char* buffer, unsigned int wanted) {
  auto& [stream, position] = *static_cast<StreamHandle*>(handle);
  const bool struck = stream->read.Strikes();
  if (struck) stream->failedReadPosition = position;
  if (Exhausted(stream) || (struck && !stream->overclaims)) return -1;
  // Must come before the subtraction below, which would wrap for a position past the end.
  if (position >= stream->data.size()) return struck ? Overclaimed(wanted) : 0;
  // With 100 bytes, position 90, a readLimit of 4 and 20 wanted, successive reads deliver 4, 4 and
  // 2.
  const size_t count = std::min({size_t{wanted}, stream->data.size() - position, stream->readLimit});
  std::copy_n(stream->data.data() + position, count, buffer);
  position += count;
  stream->bytesRead += count;
  return struck ? Overclaimed(wanted) : static_cast<int>(count);
}

int Write(void* handle, const unsigned char* buffer, unsigned int wanted) {
  auto& [stream, position] = *static_cast<StreamHandle*>(handle);
  const bool struck = stream->write.Strikes();
  if (Exhausted(stream) || (struck && !stream->overclaims)) return -1;
  if (stream->appends) position = stream->data.size();
  // The inner min keeps the difference from wrapping. With a capacity of 10, a write of 5 at
  // position 8 stores 2, and one at 12 stores nothing.
  const size_t count = std::min(size_t{wanted}, stream->capacity - std::min(position, stream->capacity));
  if (count == 0) return struck ? Overclaimed(wanted) : 0;
  // Fills a gap left by a seek past the end with zeros, and keeps the size when overwriting in the
  // middle.
  stream->data.resize(std::max(stream->data.size(), position + count));
  std::copy_n(buffer, count, stream->data.data() + position);
  position += count;
  return struck ? Overclaimed(wanted) : static_cast<int>(count);
}

template <class Position, class Offset>
Position Seek(void* handle, int whence, Offset offset) {
  auto& [stream, position] = *static_cast<StreamHandle*>(handle);
  const size_t origin = whence == kJP2KSeekStart ? 0 : whence == kJP2KSeekEnd ? stream->data.size() : position;
  int64_t target = static_cast<int64_t>(origin) + static_cast<int>(offset);
  // Each failure returns before position is stored, so the handle stays where it was.
  if (stream->seek.Strikes() || Exhausted(stream) || !stream->seekable || target < 0) return -1;
  const auto end = static_cast<int64_t>(stream->data.size());
  if (target > end && stream->pastTheEnd == MemoryStream::PastTheEnd::kFails) return -1;
  if (target > end && stream->pastTheEnd == MemoryStream::PastTheEnd::kStops) target = end;
  position = target;
  // The skew changes the answer alone: for target 100 and a skew of 3 the handle stands at 100 and
  // reports 103.
  return static_cast<Position>(stream->seekAnswersZero ? 0 : target + stream->seekSkew);
}

template <class Position>
Position Tell(void* handle) {
  auto& [stream, position] = *static_cast<StreamHandle*>(handle);
  if (Exhausted(stream)) return -1;
  return static_cast<Position>(static_cast<int64_t>(position) + stream->tellSkew);
}

JP2KBool IsSeekable(void* stream) { return AsStream(stream)->seekable; }
JP2KBool IsReadable(void* stream) { return AsStream(stream)->readable; }
JP2KBool IsWritable(void* stream) { return AsStream(stream)->writable; }

}  // namespace

JP2KMemObjEx gMemoryProcs = {AllocBuf, LockBuf, UnLockBuf, FreeBuf, Malloc, Free, Memcpy, Memset};
JP2KMemObj gLegacyMemoryProcs = {nullptr, AllocBuf, LockBuf, UnLockBuf, FreeBuf, Malloc, Free, Memcpy, Memset};
JP2KStreamProcsEx gStreamProcs = {Open, Close, Read, Write, Seek, Tell, IsSeekable, IsReadable, IsWritable};
JP2KStreamProcs gLegacyStreamProcs = {Open, Close, Read, Write, Seek, Tell, IsSeekable, IsReadable, IsWritable};

// Call it with nothing outstanding. It zeroes the counts without releasing anything, so freeing an
// older block afterwards would take them below zero.
void InstallTestHost() {
  gHost.allocation.Disarm();
  gHost.lock.Disarm();
  gHost.cap = SIZE_MAX;
  gHost.poison = true;
  gHost.blocks = gHost.locks = gHost.handles = 0;
  gHost.bytes = gHost.peakBytes = 0;
  JP2KLibInitEx(&gMemoryProcs);
}

std::string Leftovers() {
  // Blocks are tested rather than bytes, as a block of size 0 is still held.
  if (gHost.blocks == 0 && gHost.locks == 0 && gHost.handles == 0) return {};
  return std::to_string(gHost.blocks) + " blocks of " + std::to_string(gHost.bytes) + " bytes, " +
         std::to_string(gHost.locks) + " locks, " + std::to_string(gHost.handles) + " stream handles";
}

// The caller owns the buffer, and it shows up in Leftovers until it is freed through the host's
// FreeBuf.
JP2KBufID_I* MakeBuffer(const Bytes& contents) {
  JP2KBufID_I* id = NewBuffer(contents.size());
  AsBuffer(id)->tag = 1;
  std::copy(contents.begin(), contents.end(), AsBuffer(id)->bytes);
  return id;
}

Bytes BufferContents(JP2KBufID_I* id) {
  if (id == nullptr) return {};
  uint8_t* bytes = AsBuffer(id)->bytes;
  return {bytes, bytes + HeaderOf(bytes)->size};
}

size_t BufferSize(JP2KBufID_I* id) { return id != nullptr ? HeaderOf(AsBuffer(id)->bytes)->size : 0; }

std::string ConformanceFolder() {
  const char* folder = std::getenv("JP2K_CONFORMANCE_DIR");
  return folder != nullptr ? folder : "";
}

Bytes ReadFile(const std::string& path) {
  // Opening at the end makes tellg give the file's size.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) throw std::runtime_error("cannot read " + path);
  Bytes contents(static_cast<size_t>(file.tellg()));
  file.seekg(0).read(reinterpret_cast<char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
  return contents;
}

void WriteFile(const std::string& path, const Bytes& contents) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
  // Flushing first brings out errors of buffered writes here; the destructor would swallow them.
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
}
