/*
 * Sends each operation on a buffer to its owner, the host's callbacks or bMgr, by the tag in the
 * identifier's first byte. A host buffer must therefore be marked before it is first locked or
 * freed.
 */
#include "buffers/buffer.h"

#include <algorithm>

#include "base/exception.h"
#include "base/host_memory.h"
#include "base/safe_math.h"
#include "buffers/buffer_manager.h"

namespace {

// A host's identifier need be neither as large nor as aligned as the record, so the tag is reached as a plain byte.
uint8_t& Tag(JP2KBufID_I* id) { return *reinterpret_cast<uint8_t*>(id); }

}  // namespace

JP2KBufID_I* JP2KAllocBuf(unsigned int size) {
  // A size of 0 asks for one byte, and one above kMaxAllocation fails without asking the host.
  JP2KBufID_I* id = size <= kMaxAllocation ? HostMemoryToAllocate().AllocBuf(std::max(size, 1U)) : nullptr;
  if (id == nullptr) ThrowError(kJP2KOutOfMemory, kSiteAllocBufRefused);
  return MarkAsHostBuffer(id);
}

void* JP2KLockBuf(JP2KBufID_I* id, bool readOnly) {
  if (id == nullptr || Tag(id) == kNoBuffer || Tag(id) > kLastPagedBufferTag) return nullptr;
  // Paged buffers of one type share a window, so a pointer into it holds only until a buffer in
  // another fragment of that type is locked or allocated.
  return Tag(id) == kHostBuffer ? cliMemObjEx->LockBuf(id) : bMgr.LockBuf(id, readOnly);
}

void JP2KUnLockBuf(JP2KBufID_I* id) {
  if (id == nullptr) return;
  if (Tag(id) == kHostBuffer) {
    cliMemObjEx->UnLockBuf(id);
  } else {
    bMgr.UnLockBuf(id);
  }
}

void JP2KFreeBuf(JP2KBufID_I* id) {
  if (id == nullptr) return;
  if (Tag(id) == kHostBuffer) {
    cliMemObjEx->FreeBuf(id);
  } else {
    bMgr.FreeBuf(id);
  }
}

JP2KBufID_I* JP2KAllocCdataBuf(int size, JP2KBufID_I* id) { return bMgr.AllocBuf(kCodedDataBuffer, size, id); }
JP2KBufID_I* JP2KAllocHulldataBuf(int size, JP2KBufID_I* id) { return bMgr.AllocBuf(kHullBuffer, size, id); }
JP2KBufID_I* JP2KAllocCbInfoBuf(int size, JP2KBufID_I* id) { return bMgr.AllocBuf(kCodeBlockInfoBuffer, size, id); }
bool JP2KBufMgrIsInUse() { return bMgr.InUse(); }

JP2KBufID_I* MarkAsHostBuffer(JP2KBufID_I* id) {
  if (id != nullptr) Tag(id) = kHostBuffer;
  return id;
}

void* LockOrThrow(JP2KBufID_I* id, bool readOnly) {
  void* bytes = JP2KLockBuf(id, readOnly);
  // A null identifier is no error and gives null.
  if (bytes == nullptr && id != nullptr) ThrowError(kJP2KOutOfMemory, {kOriginMemory, __LINE__});
  return bytes;
}
