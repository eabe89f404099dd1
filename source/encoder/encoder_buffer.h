// A large buffer of the encoder: in the paged buffer manager if that can take it, else from the host.
#pragma once

#include "buffers/buffer.h"

// Zeroed memory is an empty buffer. A copy names the same buffer, so exactly one copy may Die.
class EncoderBuffer {
 public:
  // Takes over the identifier of another EncoderBuffer.
  static EncoderBuffer Adopt(JP2KBufID_I* id);

  // `type` is kCodedDataBuffer, kHullBuffer or kCodeBlockInfoBuffer. The contents are not cleared, and a size of 0
  // leaves the buffer empty. Throws if memory runs out or the temporary stream fails.
  void Allocate(BufferTag type, int size);
  // For LockedBuffer; null while the buffer is empty.
  JP2KBufID_I* Id() const { return mId; }
  // Needs neither the paged buffer manager nor its temporary stream.
  void Die();

 private:
  JP2KBufID_I* mId;
};

// Fills `id` with a buffer of the paged buffer manager. False if the manager is not in use or has no room for it.
bool TryAllocPaged(BufferTag type, int size, JP2KBufID_I* id);
