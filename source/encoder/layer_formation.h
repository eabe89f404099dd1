// From the lengths at which rate control cuts the code-blocks to the coding passes of each quality layer.
#pragma once

#include <cstdint>

#include "buffers/buffer.h"

class JP2KBlkAllocator;

// The code-blocks of several tile-components, numbered through in this order.
struct CodeBlockList {
  int64_t NumBlocks() const;

  JP2KBufID_I* const* records;  // For each tile-component, the buffer of its code-block records.
  const int* counts;            // And how many they are.
  int numTileComps;
};

// Gives every code-block new per-layer records from `pool`. Entry `block * numLayers + layer` of `lengths` holds the
// bytes of a code-block up to and including a layer; a layer that would add none leaves the code-block out.
void FormLayers(const CodeBlockList& blocks, const int16_t* lengths, int numLayers, JP2KBlkAllocator* pool);

// Takes the per-layer records of these code-blocks back.
void ReleaseLayerRecords(JP2KBufID_I* records, int count);
