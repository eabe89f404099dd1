#include "boxes/box_cursor.h"

#include <algorithm>

#include "base/memory.h"
#include "stream/read_cache.h"

namespace {

constexpr uint32_t kLengthIsExtended = 1;
constexpr int kExtendedLengthSize = 8;
constexpr int kDiscardChunkSize = 1024;

// A block for a box's contents starts at most this large, and doubles as the bytes really arrive.
constexpr int kFirstBlockSize = 256 * 1024;

bool Discard(JP2KCStmCache* cache, uint32_t count) {
  uint8_t chunk[kDiscardChunkSize];
  while (count > 0) {
    const int size = static_cast<int>(std::min<uint32_t>(count, sizeof chunk));
    if (cache->read(chunk, size) != size) return false;
    count -= size;
  }
  return true;
}

}  // namespace

int ReadBoxHeader(uint32_t* length, uint32_t* type, uint32_t* headerLength, JP2KCStmCache* cache) {
  if (cache->BufferBytes(kBoxHeaderSize) != 0) return kJP2KBadBoxHeader;
  *length = cache->FetchBytes(4);
  *type = cache->FetchBytes(4);
  *headerLength = kBoxHeaderSize;
  if (*length == kLengthIsExtended) {
    if (cache->BufferBytes(kExtendedLengthSize) != 0) return kJP2KBadBoxHeader;
    cache->FetchBytes(4);
    *length = cache->FetchBytes(4);
    *headerLength += kExtendedLengthSize;
  }
  return *length != 0 && *length < *headerLength ? kJP2KBadBoxHeader : kJP2KOk;
}

int SkipBoxContents(uint32_t length, uint32_t headerLength, JP2KCStmCache* cache) {
  return BoxCursor(length, headerLength, cache).Finish();
}

int SkipJP2KFFBoxes(uint32_t length, JP2KCStmCache* cache) {
  uint64_t skipped = 0;
  const int result = ForEachSubBox(length, 0, cache, [&](const BoxHeader& header) {
    skipped += header.length;
    return SkipBox(header, cache);
  });
  return result == kJP2KOk && skipped > length ? kJP2KBadBox : result;
}

BoxCursor::BoxCursor(uint32_t length, uint32_t headerLength, JP2KCStmCache* cache)
    : mCache(cache), mRemaining(length - headerLength) {
  if (length < headerLength) Fail(kJP2KBadBoxLength);
}

bool BoxCursor::Claim(uint32_t count) {
  if (count > mRemaining) Fail(kJP2KBadBoxLength);
  if (Failed()) return false;
  mRemaining -= count;
  return true;
}

uint32_t BoxCursor::Field(int size) {
  if (mCache->BufferBytes(size) != 0) Fail(kJP2KBadBoxLength);
  if (!Claim(size)) return 0;
  uint32_t value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | mCache->Fetch1Byte();
  return value;
}

void BoxCursor::Bytes(uint8_t* to, int count) {
  if (Claim(count) && mCache->read(to, count) != count) Fail(kJP2KBadBoxLength);
}

void BoxCursor::Skip(uint32_t count) {
  if (!Claim(count)) return;
  const bool skipped = mCache->IsSeekable() ? mCache->seek(kJP2KSeekCurrent, count) >= 0 : Discard(mCache, count);
  if (!skipped) Fail(kJP2KBadBoxLength);
}

void BoxCursor::TakeRest(uint8_t*& data, uint32_t& length) {
  if (Failed()) return;
  const int total = CheckedSize(mRemaining);
  int filled = 0;
  do {
    const int step = std::min(total - filled, std::max(filled, kFirstBlockSize));
    data = static_cast<uint8_t*>(filled == 0 ? JP2KMalloc(step) : JP2KRealloc(data, filled, filled + step));
    if (mCache->read(data + filled, step) != step) Fail(kJP2KShortRead);
    filled += step;
  } while (filled < total && !Failed());
  mRemaining = 0;
  length = Failed() ? 0 : total;
}

int BoxCursor::Fail(int result) {
  if (!Failed()) mResult = result;
  mRemaining = 0;
  return mResult;
}

int BoxCursor::Finish() {
  Skip(mRemaining);
  return mResult;
}
