#include "buffers/buffer_manager.h"

#include <cstring>

#include "base/scope_guards.h"
#include "jp2k/result.h"

JP2KBufMgr bMgr;

namespace {

// An identifier has one byte for the fragment's index.
constexpr int kMaxFragments = 256;
constexpr int64_t kNeverWritten = -1;
// The current index of a window that holds no fragment.
constexpr int kNoFragment = -1;

template <class Node>
Node* LastOf(Node* node) {
  while (node != nullptr && node->next != nullptr) node = node->next;
  return node;
}

template <class Node>
void Append(Node*& first, Node* node) {
  node->previous = LastOf(first);
  (node->previous != nullptr ? node->previous->next : first) = node;
}

int Room(const JP2KBufMgr::Fragment& fragment) { return fragment.size - fragment.used; }

// A digest that any change of one word alters, and almost any other change too, at about the speed of a copy: for
// each of eight lanes of 64-bit words, which the compiler takes together, a sum and a sum of sums, as in Fletcher's
// checksum. The records that the encoder pages hold pointers, so a page must come back as it went out, or not at all.
uint64_t Checksum(const uint8_t* bytes, int count) {
  constexpr int kLanes = 8;
  constexpr int kStride = kLanes * sizeof(uint64_t);
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15;  // Odd, so that each step of the digest loses nothing.
  uint64_t sums[kLanes] = {};
  uint64_t sumsOfSums[kLanes] = {};
  int offset = 0;
  for (; offset + kStride <= count; offset += kStride) {
    for (int lane = 0; lane < kLanes; ++lane) {
      uint64_t word = 0;
      std::memcpy(&word, bytes + offset + lane * sizeof word, sizeof word);
      sums[lane] += word;
      sumsOfSums[lane] += sums[lane];
    }
  }
  uint64_t digest = static_cast<uint64_t>(count);
  const auto take = [&](uint64_t value) { digest = (digest ^ value) * kMultiplier; };
  for (int lane = 0; lane < kLanes; ++lane) {
    take(sums[lane]);
    take(sumsOfSums[lane]);
  }
  for (; offset < count; ++offset) take(bytes[offset]);
  return digest;
}

bool OpenStream(JP2KCodeStm*& codeStream, void* stream, JP2KStreamProcsEx* procs, JP2KStmOpenMode mode) {
  codeStream = NewZeroed<JP2KCodeStm>();
  return codeStream->InitJP2KCodeStm(0, true, stream, procs, mode, false) == kJP2KOk;
}

}  // namespace

int JP2KBufMgr::InitJP2KBufMgr(int total, void* tempStream, JP2KStreamProcsEx* procs) {
  mTotal = total;
  mInUse = false;
  if (tempStream == nullptr || procs == nullptr) return kJP2KOk;

  // Whatever an encoder that was never destroyed has left is not touched: its streams may be gone.
  *this = {};
  mTotal = total;
  mInUse = OpenStreams(tempStream, procs) && total != 0;
  if (!mInUse) CloseStreams();
  return kJP2KOk;
}

// Both handles are asked for, the writer first, whether or not the first is had.
bool JP2KBufMgr::OpenStreams(void* tempStream, JP2KStreamProcsEx* procs) {
  const bool writerOpened = OpenStream(mWriteStream, tempStream, procs, kJP2KOpenWrite);
  const bool readerOpened = OpenStream(mReadStream, tempStream, procs, kJP2KOpenRead);
  return writerOpened && readerOpened && mReadStream->IsSeekable();
}

void JP2KBufMgr::CloseStreams() {
  Destroy(mReadStream);
  Destroy(mWriteStream);
}

void JP2KBufMgr::Die() {
  while (mFirstType != nullptr) RemoveBufferType(mFirstType->type);
  CloseStreams();
  mInUse = mStreamFailed = false;
}

// ---- Buffer types ----

int JP2KBufMgr::AddNewBufferType(int type, int minSize, int maxSize) {
  if (maxSize > mTotal || maxSize < minSize || int64_t{TotalMaxAllowed()} + maxSize > mTotal) {
    return kJP2KInvalidArgument;
  }
  ScratchArray<BufferType> bufferType(1);
  *bufferType.data() = {type, minSize, maxSize, NewZeroed<FragmentList>(), nullptr, nullptr};
  Append(mFirstType, bufferType.release());
  return kJP2KOk;
}

void JP2KBufMgr::RemoveBufferType(int type) {
  BufferType* bufferType = GetBufferType(type);
  if (bufferType == nullptr) return;
  (bufferType->previous != nullptr ? bufferType->previous->next : mFirstType) = bufferType->next;
  if (bufferType->next != nullptr) bufferType->next->previous = bufferType->previous;
  FreeBufferType(bufferType);
  Release(bufferType);
}

void JP2KBufMgr::FreeBufferType(BufferType* bufferType) {
  if (bufferType == nullptr || bufferType->fragments == nullptr) return;
  FragmentList* list = bufferType->fragments;
  while (Fragment* fragment = list->first) {
    list->first = fragment->next;
    Release(fragment);
  }
  Release(list->window);
  Release(bufferType->fragments);
}

int JP2KBufMgr::TotalMaxAllowed() const {
  int sum = 0;
  for (const BufferType* each = mFirstType; each != nullptr; each = each->next) sum += each->maxSize;
  return sum;
}

int JP2KBufMgr::ChangeMaxBufSize(int total) {
  mTotal = total;
  return kJP2KOk;
}

int JP2KBufMgr::ChangeMaxBufSize(int type, int maxSize) {
  BufferType* bufferType = GetBufferType(type);
  const int others = TotalMaxAllowed() - (bufferType != nullptr ? bufferType->maxSize : 0);
  if (int64_t{others} + maxSize > mTotal) return kJP2KBufferLimit;
  if (bufferType != nullptr && bufferType->fragments->window == nullptr) bufferType->maxSize = maxSize;
  return kJP2KOk;
}

JP2KBufMgr::BufferType* JP2KBufMgr::GetBufferType(int type) const {
  BufferType* bufferType = mFirstType;
  while (bufferType != nullptr && bufferType->type != type) bufferType = bufferType->next;
  return bufferType;
}

JP2KBufMgr::BufferType* JP2KBufMgr::GetLastBufType() const { return LastOf(mFirstType); }

JP2KBufMgr::FragmentList* JP2KBufMgr::GetFragList(int type) const {
  const BufferType* bufferType = GetBufferType(type);
  return bufferType != nullptr ? bufferType->fragments : nullptr;
}

JP2KBufMgr::Fragment* JP2KBufMgr::GetLastFragment(int type) const { return LastOf(GetFirstFragment(type)); }

JP2KBufMgr::Fragment* JP2KBufMgr::GetFragment(int type, int index) const {
  const FragmentList* list = GetFragList(type);
  Fragment* fragment = list != nullptr ? list->first : nullptr;
  while (fragment != nullptr && fragment->index < index) fragment = fragment->next;
  return fragment;
}

// ---- Buffers ----

JP2KBufID_I* JP2KBufMgr::AllocBuf(int type, int size, JP2KBufID_I* id) {
  const BufferType* bufferType = GetBufferType(type);
  if (id == nullptr || bufferType == nullptr || size < 0 || size > bufferType->maxSize || mStreamFailed) return nullptr;
  FragmentList* list = bufferType->fragments;
  if (list->window == nullptr) {
    list->window = static_cast<uint8_t*>(JP2KMalloc(bufferType->maxSize));
    list->windowSize = bufferType->maxSize;
  }

  Fragment* fragment = FragmentWithRoom(list, size);
  if (fragment == nullptr && list->numFragments == kMaxFragments) id->tag = kNoBuffer;
  if (fragment == nullptr || ActivateFragment(list, fragment, false) != kJP2KOk) return nullptr;
  id->tag = static_cast<uint8_t>(type);
  id->fragment = static_cast<uint8_t>(fragment->index);
  id->offset = fragment->used;
  fragment->used += size;
  return id;
}

// The current fragment if the buffer leaves room in it, else the first one that takes the buffer, else a new one.
JP2KBufMgr::Fragment* JP2KBufMgr::FragmentWithRoom(FragmentList* list, int size) {
  if (list->current != nullptr && size < Room(*list->current)) return list->current;
  for (Fragment* fragment = list->first; fragment != nullptr; fragment = fragment->next) {
    if (size <= Room(*fragment)) return fragment;
  }
  if (list->numFragments >= (mInUse ? kMaxFragments : 1)) return nullptr;
  AddNewFragment(list);
  return LastOf(list->first);
}

uint8_t* JP2KBufMgr::LockBuf(const JP2KBufID_I* id, bool readOnly) {
  FragmentList* list = GetFragList(id->tag);
  if (list == nullptr || mStreamFailed) return nullptr;
  const bool isCurrent = list->current != nullptr && list->current->index == id->fragment;
  Fragment* fragment = isCurrent ? list->current : GetFragment(id->tag, id->fragment);
  if (fragment == nullptr || ActivateFragment(list, fragment, readOnly) != kJP2KOk) return nullptr;
  return list->window + id->offset;
}

// ---- Paging ----

int JP2KBufMgr::AddNewFragment(FragmentList* list) {
  auto* fragment = NewZeroed<Fragment>();
  fragment->size = list->windowSize;
  fragment->index = list->numFragments++;
  fragment->streamPosition = kNeverWritten;
  Append(list->first, fragment);
  return kJP2KOk;
}

int JP2KBufMgr::CacheFragment(FragmentList* list) {
  if (list->current == nullptr || list->readOnly) return kJP2KOk;
  if (!WriteWindow(*list)) return RecordStreamFailure();
  list->current = nullptr;
  list->currentIndex = kNoFragment;
  return kJP2KOk;
}

int JP2KBufMgr::ActivateFragment(FragmentList* list, Fragment* fragment, bool readOnly) {
  if (fragment == list->current) {
    list->readOnly = list->readOnly && readOnly;
    return kJP2KOk;
  }
  if (const int result = CacheFragment(list); result != kJP2KOk) return result;
  const bool hasCopy = fragment->streamPosition != kNeverWritten;
  if (hasCopy && !ReadWindow(*list, *fragment)) return RecordStreamFailure();
  list->current = fragment;
  list->currentIndex = fragment->index;
  list->readOnly = readOnly && hasCopy;
  return kJP2KOk;
}

// A fragment's first copy goes to the end of the stream, and later ones overwrite it.
bool JP2KBufMgr::WriteWindow(const FragmentList& list) {
  if (mWriteStream == nullptr) return false;
  Fragment& fragment = *list.current;
  fragment.checksum = Checksum(list.window, fragment.used);
  if (fragment.streamPosition == kNeverWritten) {
    // What the unused part holds is nothing for the host to keep.
    JP2KMemset(list.window + fragment.used, 0, Room(fragment));
    const int64_t end = mWriteStream->seek(kJP2KSeekEnd, 0);
    if (end < 0) return false;
    fragment.streamPosition = end;
  } else if (mWriteStream->seek(kJP2KSeekStart, fragment.streamPosition) < 0) {
    return false;
  }
  return mWriteStream->write(list.window, list.windowSize) == list.windowSize && mWriteStream->flushWriteBuffer() >= 0;
}

// The visit to the end, and the question where that is, which the code stream asks with it, make a host that buffers
// its reads notice what the other handle has written since. A host that gives back other bytes, such as a file opened
// for appending, which puts each later copy at the end and gives back the first, fails as a broken stream does.
bool JP2KBufMgr::ReadWindow(const FragmentList& list, const Fragment& fragment) {
  if (mReadStream->seek(kJP2KSeekStart, fragment.streamPosition) < 0 || mReadStream->seek(kJP2KSeekEnd, 0) < 0) {
    return false;
  }
  return mReadStream->seek(kJP2KSeekStart, fragment.streamPosition) >= 0 &&
         mReadStream->ReadFully(list.window, list.windowSize) == list.windowSize &&
         Checksum(list.window, fragment.used) == fragment.checksum;
}

int JP2KBufMgr::RecordStreamFailure() {
  mStreamFailed = true;
  return kJP2KInvalidArgument;
}
