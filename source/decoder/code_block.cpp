/*
 * Carries a code-block's bytes from the packet reader to its samples. DecodeCodeBlk picks the
 * route: a block that comes whole in the last layer is decoded straight from the reader's memory,
 * while others gather in the leftover buffer, from which early runs may take whole bit-planes and
 * FinishCodeBlk takes the rest. The pending and decoded pass counts tell whether a block is
 * unfinished, so both endings set them back to zero.
 */
#include "decoder/code_block.h"

#include <algorithm>
#include <cstddef>

#include "base/memory.h"
#include "decoder/block_runs.h"
#include "decoder/coding_passes.h"
#include "decoder/tile_part_reader.h"
#include "jp2k/result.h"

namespace {

constexpr int kInitialLblock = 3;

void ReserveLeftover(__codeblkdecinfo__* block, int length) {
  // The leading zero takes one byte besides `length`, so an equal capacity is already too small. A
  // length of 100 asks for 151 bytes, and 0 still asks for 1.
  if (length < block->leftoverCapacity) return;
  const int capacity = CheckedSum(length, length / 2 + 1);
  block->leftover = static_cast<uint8_t*>(JP2KRealloc(block->leftover, block->leftoverCapacity, capacity));
  block->leftoverCapacity = capacity;
}

// Piece by piece, so that a length costs no more memory than the bytes that really follow it.
bool AppendContribution(__codeblkdecinfo__* block, TilePartReader* reader) {
  int length = block->leftoverLength;
  int missing = block->newLength;
  do {
    const int count = std::min(missing, reader->MaxTake());
    const uint8_t* bytes = reader->Take(count);
    if (reader->Failed()) return false;
    ReserveLeftover(block, CheckedSum(length, count));
    std::copy_n(bytes, count, LeftoverBytes(*block) + length);
    length += count;
    missing -= count;
  } while (missing > 0);
  // Set only once all pieces are in, so a failed read leaves the earlier bytes and their count as
  // they were.
  block->leftoverLength = length;
  return true;
}

void DropLeftover(__codeblkdecinfo__* block, int count) {
  if (count == 0) return;
  uint8_t* bytes = LeftoverBytes(*block);
  std::copy(bytes + count, bytes + block->leftoverLength, bytes);
  block->leftoverLength -= count;
}

void ForgetCodedData(__codeblkdecinfo__* block) {
  FreeResumeState(block);
  Release(block->leftover);
  block->leftoverLength = block->leftoverCapacity = 0;
  block->pendingPasses = block->decodedPasses = 0;
}

// The usual case: one packet brings the whole code-block, which is decoded where it lies in the read cache.
void DecodeFromCache(__codeblkdecinfo__* block, TilePartReader* reader, const CodeBlkSite& site) {
  const uint8_t* bytes = reader->Take(block->newLength);
  if (reader->Failed()) return;
  // DecodeLastRun works on the pending passes, so they are set just for the call. Left standing,
  // they would make FinishCodeBlk decode again, from a leftover buffer that was not filled.
  block->pendingPasses = block->newPasses;
  DecodeLastRun(block, site, bytes, block->newLength);
  block->pendingPasses = 0;
}

void ClearSamples(const CodeBlkSite& site) {
  for (ptrdiff_t y = 0; y < site.height; ++y) std::fill_n(site.samples + y * site.stride, site.width, 0.0F);
}

}  // namespace

void InitializeCodeBlkDecInfo(__codeblkdecinfo__* block) { block->lblock = kInitialLblock; }

void GiveSlot(__codeblkdecinfo__* block, int slotOffset, bool slotKept) {
  block->slotOffset = slotOffset;
  block->slotKept = slotKept;
  if (slotKept) return;
  ForgetCodedData(block);
  block->waitsForAllBytes = false;
  block->lastLayer = block->lastLayerPasses = 0;
}

void FreeCodeBlkDecInfo(__codeblkdecinfo__* block, JP2KBlkAllocator* allocator) {
  FreeCodeBlkDecInfo(block, allocator, /*keepLayers=*/false);
}

void FreeCodeBlkDecInfo(__codeblkdecinfo__* block, JP2KBlkAllocator* allocator, bool keepLayers) {
  // KeepCodeBlk allocates this buffer before it counts a pass, and a resume state comes later
  // still, so without the buffer there is no coded data to forget.
  if (block->leftover != nullptr) ForgetCodedData(block);
  if (!keepLayers) Release(block->passLengths, allocator);
}

int DecodeCodeBlk(__codeblkdecinfo__* block, int layer, TilePartReader* reader, const CodeBlkSite& site) {
  const __codingparams__* coding = site.params->coding;
  const bool isLastLayer = layer == coding->layers - 1;
  if (block->bitPlanes == 0) {
    SkipCodeBlk(block, reader);
  } else if (isLastLayer && !IsUnfinished(*block) && block->newLength <= reader->MaxTake()) {
    DecodeFromCache(block, reader, site);
  } else {
    // Must come before KeepCodeBlk, since it adds the new passes itself and looks at the previous
    // layer's record: 4 pending and 3 new make 7 available, but would make 10 afterwards.
    const int numPasses = FindNumPasses(block, coding, layer);
    KeepCodeBlk(block, layer, reader);
    if (isLastLayer) {
      FinishCodeBlk(block, site);
    } else if (numPasses > 0 && !reader->Failed()) {
      DropLeftover(block, DecodeEarlyRun(block, site, numPasses));
    }
  }
  return kJP2KOk;
}

void KeepCodeBlk(__codeblkdecinfo__* block, int layer, TilePartReader* reader) {
  if (block->bitPlanes == 0) {
    SkipCodeBlk(block, reader);
  } else if (AppendContribution(block, reader)) {
    block->pendingPasses += block->newPasses;
    block->lastLayerPasses = block->newPasses;
    block->lastLayer = static_cast<uint16_t>(layer);
  }
}

void SkipCodeBlk(const __codeblkdecinfo__* block, TilePartReader* reader) { reader->Skip(block->newLength); }

void FinishCodeBlk(__codeblkdecinfo__* block, const CodeBlkSite& site) {
  if (!IsUnfinished(*block)) return;
  if (block->bitPlanes == 0) {
    ClearSamples(site);  // A later layer has shown that the early runs were of a code-block that cannot be decoded.
  } else {
    // Needed even when early runs have left no pass pending, because the shift of a region of
    // interest is undone only here.
    DecodeLastRun(block, site, LeftoverBytes(*block), block->leftoverLength);
  }
  ForgetCodedData(block);
}
