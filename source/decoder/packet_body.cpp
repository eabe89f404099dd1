// Packet bodies: the contributions of the included code-blocks, in the order of the header (ISO/IEC 15444-1 B.9).
#include "buffers/buffer.h"
#include "decoder/decode_tree.h"
#include "decoder/tile_part_reader.h"
#include "image/tile_component.h"
#include "jp2k/result.h"

namespace {

// Calls take(block, x, y) until the data ends.
template <class Take>
void ForEachIncluded(const JP2KSbPrecinct& part, const Packet& packet, Take take) {
  // The links, set by the packet header, are indices into packet.blocks. Their order matters,
  // because each call of take() consumes the bytes of its own block. Once the reader fails, the
  // remaining blocks are left alone.
  for (int i = part.mFirstIncluded; i != kNoCodeBlk && !packet.reader->Failed(); i = packet.blocks[i].nextIncluded) {
    // Splits a raster index: with 4 blocks to a row and the first at 20, block 26 is at place 6,
    // so x is 2 and y is 1.
    const int place = i - part.mFirstCodeBlk;
    take(&packet.blocks[i], place % part.mCodeBlks.numX, place / part.mCodeBlks.numX);
  }
}

}  // namespace

void JP2KSbPrecinct::DecodePrecinct(const Packet& packet) {
  ForEachIncluded(*this, packet, [&](__codeblkdecinfo__* block, int x, int y) {
    DecodeCodeBlk(block, packet.layer, packet.reader, SiteInPlane(x, y, packet.plane));
  });
}

void JP2KSbPrecinct::DecodePrecinct_Roi(const Packet& packet) {
  ForEachIncluded(*this, packet, [&](__codeblkdecinfo__* block, int x, int y) {
    // Skipping still has to move the reader on, because the next contribution starts where this
    // one ends.
    if (block->slotKept || !PointIsInsideRect(&mRegionCodeBlks, x, y)) {
      SkipCodeBlk(block, packet.reader);
    } else {
      // Here packet.plane is a pool, in which the block's own samples start at slotOffset.
      DecodeCodeBlk(block, packet.layer, packet.reader, SiteInSlot(x, y, packet.plane + block->slotOffset));
    }
  });
}

void JP2KSbPrecinct::KeepPrecinct(const Packet& packet) {
  ForEachIncluded(*this, packet,
                  [&](__codeblkdecinfo__* block, int, int) { KeepCodeBlk(block, packet.layer, packet.reader); });
}

void JP2KSbPrecinct::SkipPrecinct(const Packet& packet) {
  ForEachIncluded(*this, packet, [&](__codeblkdecinfo__* block, int, int) { SkipCodeBlk(block, packet.reader); });
}

// The header goes first, since it builds the lists that readBody walks and brings the reader to
// the first contribution. Its result is returned even where the bodies are read.
int JP2KPrecinct::ReadPacket(const Packet& packet, void (JP2KSbPrecinct::*readBody)(const Packet&)) {
  const int result = DecodePacketHeader(packet);
  if (packet.reader->Failed()) return result;
  // Must precede the bodies, which move the reader away from the position that the offsets are
  // counted from.
  if (mContributions != nullptr) NoteContributions(packet);
  for (int i = 0; i < mNumParts; ++i) {
    JP2KSbPrecinct& part = *mParts[i];
    (part.*readBody)(packet);
  }
  return result;
}

// The body holds the contributions in the order of the header.
void JP2KPrecinct::NoteContributions(const Packet& packet) const {
  // Offsets are running sums: lengths of 30, 0 and 12 from position 1000 are noted at 1000, 1030
  // and 1030.
  int64_t offset = packet.reader->Position();
  for (int i = 0; i < mNumParts; ++i) {
    for (int index = mParts[i]->mFirstIncluded; index != kNoCodeBlk; index = packet.blocks[index].nextIncluded) {
      const __codeblkdecinfo__& block = packet.blocks[index];
      mContributions->Add(offset, index, block.newLength, packet.layer, block.newPasses);
      offset += block.newLength;
    }
  }
}

// What goes wrong in a packet shows in the reader, so these four always return 0.

int IJP2KTileComponent::DecodePacket(int precinct, int level, int layer, TilePartReader* reader) {
  // The plane stays locked until the packet has been read.
  const LockedBuffer<float> plane(mOutputImage->GetImageBuffer());
  mResolutions[level].GetPrecinct(precinct)->DecodePrecinct({reader, layer, mCodeBlks, plane.data()});
  return kJP2KOk;
}

int IJP2KTileComponent::DecodePacket_Roi(int precinct, int level, int layer, TilePartReader* reader) {
  const LockedBuffer<float> pool(mOutputImage->GetImageBuffer());
  mResolutions[level].GetPrecinct(precinct)->DecodePrecinct_Roi({reader, layer, mCodeBlks, pool.data()});
  return kJP2KOk;
}

int IJP2KTileComponent::KeepPacket(int precinct, int level, int layer, TilePartReader* reader) {
  // Keeping and skipping write no samples, so no plane is locked or passed.
  mResolutions[level].GetPrecinct(precinct)->KeepPrecinct({reader, layer, mCodeBlks, nullptr});
  return kJP2KOk;
}

int IJP2KTileComponent::SkipPacket(int precinct, int level, int layer, TilePartReader* reader) {
  mResolutions[level].GetPrecinct(precinct)->SkipPrecinct({reader, layer, mCodeBlks, nullptr});
  return kJP2KOk;
}

// Runs FinishCodeBlk on the blocks that IsUnfinished still reports, in the bands that the target
// resolution level needs. Without an output plane there is nothing to do.
void IJP2KTileComponent::FinishCodeBlks() {
  if (!HasOutput()) return;
  const LockedBuffer<float> plane(mOutputImage->GetImageBuffer());
  for (int band = 0; band < NumBands(mTargetResLevel); ++band) {
    mSubBands[band].ForEachCodeBlk([&](const JP2KSbPrecinct& part, int x, int y) {
      __codeblkdecinfo__* block = &mCodeBlks[part.CodeBlkIndex(x, y)];
      if (!IsUnfinished(*block)) return;
      // The samples must be addressed as they were during decoding: by slot, as in
      // DecodePrecinct_Roi, or by position in the plane, as in DecodePrecinct.
      FinishCodeBlk(block, mSbRects != nullptr ? part.SiteInSlot(x, y, plane.data() + block->slotOffset)
                                               : part.SiteInPlane(x, y, plane.data()));
    });
  }
}
