// Packet headers (ISO/IEC 15444-1 B.10).
#include <algorithm>

#include "base/memory.h"
#include "base/numeric.h"
#include "decoder/block_runs.h"
#include "decoder/coding_passes.h"
#include "decoder/decode_tree.h"
#include "decoder/tile_part_reader.h"
#include "jp2k/result.h"

namespace {

constexpr int kMaxLengthBits = 30;

// Table B.4: a field that is all ones leads on to the next, except for the last.
int ReadNumPasses(TilePartReader* reader) {
  int numPasses = 1;
  for (const int bits : {1, 1, 2, 5, 7}) {
    const int value = reader->Bits(bits);
    numPasses += value;
    if (value != (1 << bits) - 1) break;
  }
  return numPasses;
}

// B.10.4. A code-block that has not yet been included is in the tag tree.
bool ReadFirstInclusion(tag_TagTree* tree, int x, int y, const Packet& packet) {
  while (!GetIsDecodedFlag(x, y, tree)) {
    if (GetCurrValue(x, y, tree) > packet.layer) return false;
    UpdateTagTree(tree, packet.reader->Bit(), x, y);
  }
  return true;
}

// B.10.5.
void ReadBitPlanes(JP2KSbPrecinct* part, int x, int y, __codeblkdecinfo__* block, TilePartReader* reader) {
  tag_TagTree* tree = &part->mZeroBitPlanes;
  while (!GetIsDecodedFlag(x, y, tree)) UpdateTagTree(tree, reader->Bit(), x, y);

  const JP2KDecodeParams& params = *part->mBand->mParams;
  const int bitPlanes = MagnitudePlanesOf(params, part->mBand->mIndex) + params.roiShift - GetCurrValue(x, y, tree);
  if (bitPlanes < 1 || bitPlanes > kMaxDecodedBitPlanes) return;
  block->bitPlanes = static_cast<uint8_t>(bitPlanes);
  if (HasSeveralSegments(*params.coding)) {
    block->passLengths = NewZeroed<int>(PassesOfBitPlanes(bitPlanes), params.allocatorA);
  }
}

// B.10.7: one length for each piece of a segment. False if they lie beyond the supported range.
bool ReadLengths(__codeblkdecinfo__* block, const __codingparams__& coding, TilePartReader* reader) {
  while (block->lblock <= kMaxLengthBits && reader->Bit()) ++block->lblock;

  int64_t total = 0;
  for (int first = FindNumPassesBeforeLayer(block); first < block->numPasses;) {
    int last = HasSeveralSegments(coding) ? first : block->numPasses - 1;
    while (last + 1 < block->numPasses && !EndsSegment(coding, last)) ++last;
    const int bits = block->lblock + LeftMostOne(last - first + 1) - 1;
    if (bits > kMaxLengthBits) return false;
    const int length = reader->Bits(bits);
    if (block->passLengths != nullptr && block->bitPlanes != 0) block->passLengths[last] = length;
    total += length;
    first = last + 1;
  }
  block->newLength = static_cast<int>(std::min(total, kMaxAllocation));
  return total <= kMaxAllocation;
}

// What follows the inclusion of a code-block. False if the header makes no sense, or has ended.
bool ReadContribution(JP2KSbPrecinct* part, int x, int y, __codeblkdecinfo__* block, TilePartReader* reader) {
  if (block->numPasses == 0) ReadBitPlanes(part, x, y, block, reader);
  block->newPasses = static_cast<uint8_t>(ReadNumPasses(reader));
  if (reader->Failed()) return false;
  block->numPasses += block->newPasses;
  if (block->numPasses > PassesOfBitPlanes(block->bitPlanes)) block->bitPlanes = 0;
  return ReadLengths(block, *part->mBand->mParams->coding, reader) && !reader->Failed();
}

int NextMultiple(int value, int exponent) { return ((value >> exponent) + 1) << exponent; }

}  // namespace

// One bit of the inclusion tree can leave out a whole square of code-blocks. The walk jumps over such squares, across
// and down, so that a header costs what its bits do and not what the precinct holds.
int JP2KSbPrecinct::DecodePacketHeader(const Packet& packet) {
  int* link = &mFirstIncluded;
  *link = kNoCodeBlk;
  for (int y = 0, nextRow = 0; y < mCodeBlks.numY; y = nextRow) {
    nextRow = mCodeBlks.numY;
    for (int x = 0; x < mCodeBlks.numX;) {
      __codeblkdecinfo__* block = &packet.blocks[CodeBlkIndex(x, y)];
      const bool isNew = block->numPasses == 0;
      int squareExp = 0;
      if (isNew ? ReadFirstInclusion(&mInclusion, x, y, packet) : packet.reader->Bit()) {
        if (!ReadContribution(this, x, y, block, packet.reader)) {
          packet.reader->Fail();
          return kJP2KOverflow;
        }
        *link = CodeBlkIndex(x, y);
        link = &block->nextIncluded;
        *link = kNoCodeBlk;
      } else if (isNew) {
        squareExp = FindOpenLevel(x, y, &mInclusion);
      }
      nextRow = std::min(nextRow, NextMultiple(y, squareExp));
      x = NextMultiple(x, squareExp);
    }
  }
  return kJP2KOk;
}

int JP2KPrecinct::DecodePacketHeader(const Packet& packet) {
  TilePartReader* reader = packet.reader;
  mPackets->Add(reader->Position(), mParams->coding->layers, mParams->allocatorA);

  const int start = reader->BeginPacketHeader(mParams->coding->useSOP);
  int result = kJP2KOk;
  if (reader->Bit()) {
    for (int i = 0; i < mNumParts && result == kJP2KOk; ++i) result = mParts[i]->DecodePacketHeader(packet);
  } else {
    for (int i = 0; i < mNumParts; ++i) mParts[i]->PropagateCodeBlkInfo();
    result = kJP2KEndOfCodestream;
  }
  const int end = reader->EndPacketHeader(mParams->coding->useEPH);
  if (!reader->Failed()) mPackets->SetLastHeaderEnd(reader->Position());
  if (result != kJP2KOk) return result;
  return start != kJP2KOk ? start : end;
}
