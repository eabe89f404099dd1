// Large buffers, which are held as identifiers and locked to be used. They belong to the host or, while an encoder
// runs, to the paged buffer manager.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "jp2k/library.h"

// The first byte of an identifier: who owns the buffer and, for the paged buffer manager, of which type it is.
enum BufferTag : uint8_t {
  kNoBuffer = 0,
  kHostBuffer = 1,
  kCodedDataBuffer = 2,
  kHullBuffer = 5,
  kCodeBlockInfoBuffer = 6,
  kLastPagedBufferTag = 7,
};

// An identifier as the paged buffer manager fills it. Of the host's identifiers only the first byte may be touched.
struct JP2KBufID_I {
  uint8_t tag;
  uint8_t fragment;
  int offset;
};

// The contents are not cleared. Throws kJP2KOutOfMemory.
JP2KBufID_I* JP2KAllocBuf(unsigned int size);
// Null for a null or unknown identifier, and if the owner cannot produce the bytes.
void* JP2KLockBuf(JP2KBufID_I* id, bool readOnly);
void JP2KUnLockBuf(JP2KBufID_I* id);
void JP2KFreeBuf(JP2KBufID_I* id);

// Buffers of the paged buffer manager. They fill the caller's identifier and return it, or null if there is no room.
JP2KBufID_I* JP2KAllocCdataBuf(int size, JP2KBufID_I* id);
JP2KBufID_I* JP2KAllocHulldataBuf(int size, JP2KBufID_I* id);
JP2KBufID_I* JP2KAllocCbInfoBuf(int size, JP2KBufID_I* id);
bool JP2KBufMgrIsInUse();

// Tags an identifier that came out of a host callback, and returns it. Null passes through.
JP2KBufID_I* MarkAsHostBuffer(JP2KBufID_I* id);
// JP2KLockBuf that throws kJP2KOutOfMemory instead of answering null for a buffer.
void* LockOrThrow(JP2KBufID_I* id, bool readOnly);

// Owns a buffer until it is released to a longer-lived owner.
class OwnedBuffer {
 public:
  OwnedBuffer() = default;
  explicit OwnedBuffer(JP2KBufID_I* id) : mId(id) {}
  OwnedBuffer(OwnedBuffer&& other) noexcept : mId(other.release()) {}
  OwnedBuffer& operator=(OwnedBuffer&& other) noexcept {
    std::swap(mId, other.mId);
    return *this;
  }
  ~OwnedBuffer() { JP2KFreeBuf(mId); }

  JP2KBufID_I* get() const { return mId; }
  JP2KBufID_I* release() { return std::exchange(mId, nullptr); }

 private:
  JP2KBufID_I* mId = nullptr;
};

// Keeps a buffer locked for a scope: read-only if T is const. A null identifier gives null data.
template <class T>
class LockedBuffer {
 public:
  explicit LockedBuffer(JP2KBufID_I* id) : mId(id), mData(static_cast<T*>(LockOrThrow(id, std::is_const_v<T>))) {}
  LockedBuffer(const LockedBuffer&) = delete;
  LockedBuffer& operator=(const LockedBuffer&) = delete;
  ~LockedBuffer() { JP2KUnLockBuf(mId); }

  T* data() const { return mData; }
  T& operator[](ptrdiff_t index) const { return mData[index]; }

 private:
  JP2KBufID_I* mId;
  T* mData;
};
