// Where the packets of a strip's tile-component put the bytes of each code-block, so that a later strip of the tile
// takes them without reading a packet header again.
#pragma once

#include <cstdint>

// One code-block's part of one packet. 20 bytes, as the strip planning reckons a layer of a code-block.
struct Contribution {
  int64_t Offset() const { return static_cast<int64_t>(uint64_t{offsetHigh} << 32 | offsetLow); }

  uint32_t offsetLow;  // The position of the bytes, in halves, which keep the entry small.
  uint32_t offsetHigh;
  int codeBlk;
  int length;
  uint16_t layer;
  uint8_t passes;
  uint8_t tilePart;
};

// In the order in which the packets were read, which is that of the stream within each tile-part. Chunks of plain
// memory hold it, because it lives from strip to strip.
struct ContributionLog {
  void Add(int64_t offset, int codeBlk, int length, int layer, int passes);
  void Die();

  // Calls visit(entry) for each entry, in order.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (const Chunk* chunk = first; chunk != nullptr; chunk = chunk->next) {
      for (int i = 0; i < chunk->count; ++i) visit(chunk->entries[i]);
    }
  }

  static constexpr int kChunkSize = 512;
  struct Chunk {
    Contribution entries[kChunkSize];
    Chunk* next;
    int count;
  };

  Chunk* first;
  Chunk* last;
  int tilePart;  // The index of the tile-part whose packets are being read.
};
