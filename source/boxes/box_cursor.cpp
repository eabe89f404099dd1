#include "boxes/box_cursor.h"

#include <algorithm>

#include "base/memory.h"
#include "base/safe_math.h"
#include "stream/read_cache.h"

namespace {

constexpr uint32_t kLengthIsExtended = 1;
constexpr uint32_t kExtendedHeaderSize = kBoxHeaderSize + 8;
constexpr int kDiscardChunkSize = 1024;

// A block for a box's contents starts at most this large, and doubles as the bytes really arrive.
constexpr uint64_t kFirstBlockSize = 256 * 1024;

bool Discard(JP2KCStmCache* cache, uint64_t count) {
  uint8_t chunk[kDiscardChunkSize];
  while (count > 0) {
    const int size = static_cast<int>(std::min<uint64_t>(count, sizeof chunk));
    if (cache->read(chunk, size) != size) return false;
    count -= size;
  }
  return true;
}

uint64_t PeekBigEndian(const JP2KCStmCache* cache, unsigned int offset, int size) {
  uint64_t value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | cache->ReturnByteValueFromCache(offset + i);
  return value;
}

}  // namespace

bool PeekBoxHeader(BoxHeader* header, JP2KCStmCache* cache) {
  if (cache->BufferBytes(kBoxHeaderSize) != 0) return false;
  header->length = PeekBigEndian(cache, 0, 4);
  header->type = static_cast<uint32_t>(PeekBigEndian(cache, 4, 4));
  header->headerLength = kBoxHeaderSize;
  if (header->length != kLengthIsExtended) return true;
  if (cache->BufferBytes(kExtendedHeaderSize) != 0) return false;
  header->length = PeekBigEndian(cache, kBoxHeaderSize, 8);
  header->headerLength = kExtendedHeaderSize;
  return true;
}

int ReadBoxHeader(uint64_t* length, uint32_t* type, uint32_t* headerLength, JP2KCStmCache* cache) {
  BoxHeader header{};
  if (!PeekBoxHeader(&header, cache)) return kJP2KBadBoxHeader;
  for (uint32_t i = 0; i < header.headerLength; ++i) cache->Fetch1Byte();
  *length = header.length;
  *type = header.type;
  *headerLength = header.headerLength;
  return header.length != 0 && header.length < header.headerLength ? kJP2KBadBoxHeader : kJP2KOk;
}

int CheckNextBoxFits(uint64_t room, JP2KCStmCache* cache) {
  BoxHeader header{};
  if (!PeekBoxHeader(&header, cache)) return kJP2KBadBox;
  return header.length == 0 || header.length > room ? kJP2KBadBox : kJP2KOk;
}

int SkipBoxContents(uint64_t length, uint32_t headerLength, JP2KCStmCache* cache) {
  return BoxCursor(length, headerLength, cache).Finish();
}

int SkipJP2KFFBoxes(uint64_t length, JP2KCStmCache* cache) {
  return ForEachSubBox(length, 0, cache, [&](const BoxHeader& header) { return SkipBox(header, cache); });
}

BoxCursor::BoxCursor(uint64_t length, uint32_t headerLength, JP2KCStmCache* cache)
    : mCache(cache), mRemaining(length - headerLength) {
  if (length < headerLength) Fail(kJP2KBadBoxLength);
}

bool BoxCursor::Claim(uint64_t count) {
  if (count > mRemaining) Fail(kJP2KBadBoxLength);
  if (Failed()) return false;
  mRemaining -= count;
  return true;
}

uint32_t BoxCursor::Field(int size) {
  if (!Claim(size)) return 0;
  if (mCache->BufferBytes(size) != 0) {
    Fail(kJP2KBadBox);
    return 0;
  }
  uint32_t value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | mCache->Fetch1Byte();
  return value;
}

void BoxCursor::Bytes(uint8_t* to, int count) {
  if (Claim(count) && mCache->read(to, count) != count) Fail(kJP2KBadBox);
}

void BoxCursor::Skip(uint64_t count) {
  if (!Claim(count)) return;
  const bool canSeek = mCache->IsSeekable() && count <= static_cast<uint64_t>(INT64_MAX);
  const bool skipped =
      canSeek ? mCache->seek(kJP2KSeekCurrent, static_cast<int64_t>(count)) >= 0 : Discard(mCache, count);
  if (!skipped) Fail(kJP2KBadBox);
}

void BoxCursor::TakeRest(uint8_t*& data, uint32_t& length) {
  if (Failed()) return;
  const uint64_t total = mRemaining;
  uint64_t filled = 0;
  do {
    const uint64_t step = std::min(total - filled, std::max(filled, kFirstBlockSize));
    const int size = CheckedSize(static_cast<int64_t>(std::min<uint64_t>(filled + step, kMaxAllocation + 1)));
    data = static_cast<uint8_t*>(filled == 0 ? JP2KMalloc(size) : JP2KRealloc(data, static_cast<int>(filled), size));
    if (mCache->read(data + filled, static_cast<int>(step)) != static_cast<int>(step)) Fail(kJP2KBadBox);
    filled += step;
  } while (filled < total && !Failed());
  mRemaining = 0;
  length = Failed() ? 0 : static_cast<uint32_t>(total);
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
