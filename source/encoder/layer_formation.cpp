/*
 * Divides the coding passes of each code-block among the quality layers. FormLayers first releases
 * the old layer records of all blocks, then allocates new ones and lets DealOutPasses walk once
 * through a block's passes, carrying on in each layer where the last one stopped.
 */
#include "encoder/layer_formation.h"

#include <numeric>

#include "base/memory.h"
#include "encoder/code_block_encoder.h"

namespace {

constexpr int kPassesPerPlane = 3;
constexpr int kCleanupPassType = 2;  // The first pass of a code-block is one.

// A layer takes whole passes until it reaches its length. With passes of 6, 5, 8 and 9 bytes and
// lengths 10, 10 and 25, layer 0 takes two passes (11 bytes), layer 1 adds nothing as 10 <= 11,
// and layer 2 takes the other two.
void DealOutPasses(__codeblkencinfo__& record, const int16_t* lengths, int numLayers) {
  const uint16_t* passLengths = record.passLengths + 1;
  const int numPasses = NumCodingPasses(record.numPlanes);
  int pass = 0;
  int bytes = 0;
  for (int layer = 0; layer < numLayers && pass < numPasses; ++layer) {
    if (lengths[layer] <= bytes) continue;
    const int first = pass;
    // The passes that follow at no cost in bytes come along.
    while (pass < numPasses && (bytes < lengths[layer] || passLengths[pass] == 0)) bytes += passLengths[pass++];
    record.layers[layer] = {passLengths + first, true, static_cast<uint8_t>(pass - first),
                            static_cast<uint8_t>((kCleanupPassType + first) % kPassesPerPlane)};
  }
}

}  // namespace

int64_t CodeBlockList::NumBlocks() const { return std::accumulate(counts, counts + numTileComps, int64_t{0}); }

void ReleaseLayerRecords(JP2KBufID_I* records, int count) {
  const LockedBuffer<__codeblkencinfo__> locked(records);
  for (int block = 0; block < count; ++block) Release(locked[block].layers, locked[block].layerAllocator);
}

void FormLayers(const CodeBlockList& blocks, const int16_t* lengths, int numLayers, JP2KBlkAllocator* pool) {
  // A pool uses its memory again only once all of it has come back.
  for (int entry = 0; entry < blocks.numTileComps; ++entry) {
    ReleaseLayerRecords(blocks.records[entry], blocks.counts[entry]);
  }
  for (int entry = 0; entry < blocks.numTileComps; ++entry) {
    const LockedBuffer<__codeblkencinfo__> records(blocks.records[entry]);
    // `lengths` moves on for blocks without bit-planes too, as they have entries like the others.
    for (int block = 0; block < blocks.counts[entry]; ++block, lengths += numLayers) {
      __codeblkencinfo__& record = records[block];
      record.layerAllocator = pool;
      record.layers = NewZeroed<CodeBlkLayerInfo>(numLayers, pool);
      if (record.numPlanes > 0) DealOutPasses(record, lengths, numLayers);
    }
  }
}
