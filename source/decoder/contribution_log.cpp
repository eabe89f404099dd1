/*
 * Appends entries to a linked list of fixed-size chunks, and frees the list again.
 */
#include "decoder/contribution_log.h"

#include "base/memory.h"

// Four fields of 4 bytes, one of 2 and two of 1. An undivided offset with 8-byte alignment would
// round this up to 24.
static_assert(sizeof(Contribution) == 20, "the strip planning reckons 20 bytes for each layer of a code-block");

void ContributionLog::Add(int64_t offset, int codeBlk, int length, int layer, int passes) {
  if (last == nullptr || last->count == kChunkSize) {
    // Zeroed memory gives the chunk a count of 0 and a null `next`, which ends the list for
    // ForEach.
    Chunk* chunk = NewZeroed<Chunk>();
    (last == nullptr ? first : last->next) = chunk;
    last = chunk;
  }
  const auto position = static_cast<uint64_t>(offset);
  last->entries[last->count++] = {static_cast<uint32_t>(position),
                                  static_cast<uint32_t>(position >> 32),
                                  codeBlk,
                                  length,
                                  static_cast<uint16_t>(layer),
                                  static_cast<uint8_t>(passes),
                                  static_cast<uint8_t>(tilePart)};
}

void ContributionLog::Die() {
  while (first != nullptr) {
    Chunk* next = first->next;
    Release(first);
    first = next;
  }
  // Otherwise the next Add would touch a released chunk.
  last = nullptr;
}
