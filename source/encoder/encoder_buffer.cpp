/*
 * Chooses between paged and host memory for the encoder's buffers, and falls back to the host when
 * paging is off or full.
 */
#include "encoder/encoder_buffer.h"

#include "base/exception.h"
#include "base/scope_guards.h"
#include "buffers/buffer_manager.h"

namespace {

JP2KBufID_I* AllocPaged(BufferTag type, int size, JP2KBufID_I* id) {
  if (type == kCodedDataBuffer) return JP2KAllocCdataBuf(size, id);
  return type == kHullBuffer ? JP2KAllocHulldataBuf(size, id) : JP2KAllocCbInfoBuf(size, id);
}

}  // namespace

bool TryAllocPaged(BufferTag type, int size, JP2KBufID_I* id) {
  if (!JP2KBufMgrIsInUse()) return false;
  if (AllocPaged(type, size, id) != nullptr) return true;
  // Pages that were written earlier are lost, so other memory would not help.
  if (bMgr.StreamFailed()) ThrowError(kJP2KOutOfMemory, {kOriginLibrary, __LINE__});
  return false;
}

EncoderBuffer EncoderBuffer::Adopt(JP2KBufID_I* id) {
  EncoderBuffer buffer{};
  buffer.mId = id;
  return buffer;
}

void EncoderBuffer::Allocate(BufferTag type, int size) {
  Die();
  if (size == 0) return;
  // The identifier is filled in on the stack, so a paged buffer needs a copy that outlives this
  // call.
  JP2KBufID_I paged{};
  mId = TryAllocPaged(type, size, &paged) ? NewCopy(&paged, 1) : JP2KAllocBuf(size);
}

void EncoderBuffer::Die() {
  // The exchange leaves null for the Release below; for a paged buffer only the identifier is
  // released, and its pages stay with the manager.
  if (mId != nullptr && mId->tag == kHostBuffer) JP2KFreeBuf(std::exchange(mId, nullptr));
  Release(mId);
}
