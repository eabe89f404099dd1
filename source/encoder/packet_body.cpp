/*
 * Measures packet bodies and copies them together from the coded data of the code-blocks. The data
 * of a tile-component lie block after block in record order, and each block's data run through all
 * its layers. GeneratePacketBody therefore finds a share by adding the lengths of the blocks
 * before it and the passes of earlier layers. The same contribution lengths serve the length
 * functions, so measured and copied sizes agree.
 */
#include "encoder/packet_body.h"

#include <algorithm>
#include <numeric>

#include "base/memory.h"
#include "encoder/code_block_encoder.h"
#include "jp2k/result.h"

namespace {

constexpr uint8_t kCleanupPass = 2;

// The bytes of a code-block that the layers before this one have taken.
int OffsetOfLayer(const __codeblkencinfo__& record, int layer) {
  // The layer's pointer must point into the record's own passLengths array. If that holds 0, 6, 5,
  // 8 and the layer starts at entry 3, the offset is 0 + 6 + 5 = 11.
  return std::accumulate(static_cast<const uint16_t*>(record.passLengths), record.layers[layer].passLengths, 0);
}

}  // namespace

int SetCodeBlkInfo_Lossless(__codeblkencinfo__* records, int count, int layers, JP2KBlkAllocator* pool) {
  for (int index = 0; index < count; ++index) {
    __codeblkencinfo__& record = records[index];
    // The old records go back to the allocator they came from, before both fields are overwritten.
    Release(record.layers, record.layerAllocator);
    record.layerAllocator = pool;
    record.layers = NewZeroed<CodeBlkLayerInfo>(layers, pool);
    // A block without bit-planes keeps its zeroed records, which leave it out of every layer.
    if (record.numPlanes == 0) continue;
    // Pass lengths may be absent here; the null is passed on without adding to it.
    const uint16_t* firstPass = record.passLengths != nullptr ? record.passLengths + 1 : nullptr;
    record.layers[0] = {firstPass, 1, static_cast<uint8_t>(NumCodingPasses(record.numPlanes)), kCleanupPass};
  }
  return kJP2KOk;
}

int FindFirstIncludedLayer(const __codeblkencinfo__* record, int layers) {
  if (record->numPlanes == 0) return layers;
  int layer = 0;
  while (layer < layers && record->layers[layer].included == 0) ++layer;
  return layer;
}

int FindContributionLength(const __codeblkencinfo__& record, int layer, bool whole) {
  if (whole) return layer == 0 ? record.length : 0;
  const CodeBlkLayerInfo& share = record.layers[layer];
  return share.included != 0 ? std::accumulate(share.passLengths, share.passLengths + share.numPasses, 0) : 0;
}

int FindPacketBodyLength(int /*resolution*/, int layer, int first, int end, const __codeblkencinfo__* records,
                         bool whole) {
  int length = 0;
  for (int index = first; index < end; ++index) length += FindContributionLength(records[index], layer, whole);
  return length;
}

int FindLayeredBitStreamLength(const __codeblkencinfo__* records, int count, int layers, int* layerLengths,
                               bool whole) {
  for (int layer = 0; layer < layers; ++layer) {
    const int length = FindPacketBodyLength(0, layer, 0, count, records, whole);
    layerLengths[layer] = whole && layer > 0 ? 0 : layerLengths[layer] + length;
  }
  return kJP2KOk;
}

// Layer 0 with `whole` counts the full length of each block, so this sum is the start of the block
// at `index`.
int FindResOffsetInEncStream(const __codeblkencinfo__* records, int index) {
  return FindPacketBodyLength(0, 0, 0, index, records, /*whole=*/true);
}

int GeneratePacketBody(int /*resolution*/, int layer, int first, int end, const __codeblkencinfo__* records,
                       const unsigned char* data, unsigned char* out, bool whole) {
  int offset = FindResOffsetInEncStream(records, first);
  for (int index = first; index < end; ++index) {
    const __codeblkencinfo__& record = records[index];
    const int length = FindContributionLength(record, layer, whole);
    // copy_n returns the end of what it wrote, so the next block's share follows without a gap.
    if (length > 0) out = std::copy_n(data + offset + (whole ? 0 : OffsetOfLayer(record, layer)), length, out);
    // Advances by the whole block even if this layer took a part or nothing, because the data of
    // its other layers lie in between.
    offset += record.length;
  }
  return kJP2KOk;
}
