/*
 * Writes tile-parts round by round, where a round fixes one value of the progression's outermost
 * loop. WriteRound walks the packets of a round twice through ForEachPacket: first to add up their
 * lengths, then, once the header with the total has gone out, to write them. Both walks must
 * therefore visit the same packets with the same lengths. The packet counts last between calls, so
 * the numbering runs on through a tile's rounds.
 */
#include "encoder/tile_part_writer.h"

#include "encoder/written_components.h"
#include "image/image.h"

namespace {

// The values that one loop of the progression takes within a tile-part.
struct LoopRange {
  int first;
  int end;
};

// The outermost loop ignores `count`, so the caller must keep `round` below it. In round 2 of 5
// layers in LRCP, the layers run over 2 alone, the resolutions and components over all their
// values.
LoopRange RangeInRound(bool isOutermost, int round, int count) {
  return isOutermost ? LoopRange{round, round + 1} : LoopRange{0, count};
}

}  // namespace

TilePartWriter::TilePartWriter(IJP2KImage& image, int firstTile, int endTile, EmptyRounds emptyRounds)
    : mImage(image),
      mOptions(*image.mEncOpt),
      mFirstTile(firstTile),
      mEmptyRounds(emptyRounds),
      mNumRounds(TilePartsPerTile(mOptions, image.mNumComponents, mOptions.progressionOrder)),
      mWritten(ListWrittenComponents(mOptions, image.mNumComponents)),
      mPacketCounts(endTile - firstTile),
      mHeaders(image, firstTile, endTile),
      mOutput(*image.mCodeStm) {}

// With one precinct for each resolution and the outermost loop held still, LRCP, RLCP and CPRL all nest alike.
template <class Visit>
void TilePartWriter::ForEachPacket(int tile, int round, Visit visit) {
  const int order = mOptions.progressionOrder;
  const LoopRange resolutions = RangeInRound(order == kJP2KOrderRLCP, round, mOptions.levels + 1);
  const LoopRange layers = RangeInRound(order == kJP2KOrderLRCP, round, mOptions.layers);
  const LoopRange components = RangeInRound(order == kJP2KOrderCPRL, round, mWritten.size());
  for (int resolution = resolutions.first; resolution < resolutions.end; ++resolution) {
    for (int layer = layers.first; layer < layers.end; ++layer) {
      for (int index = components.first; index < components.end; ++index) {
        const IJP2KTileComponent& tileComponent = mHeaders.Build(tile, mWritten[index], resolution);
        // A length of 0 means that there is no packet at all; even a packet without data has a
        // header.
        const int headerLength = tileComponent.GetPktHdrLengths(resolution)[layer];
        if (headerLength > 0) visit(Packet{tileComponent, resolution, layer, headerLength});
      }
    }
  }
}

// The resolutions without samples are always the lowest ones.
int TilePartWriter::FirstRound(int tile) const {
  if (mOptions.progressionOrder != kJP2KOrderRLCP || mEmptyRounds == EmptyRounds::kWritten) return 0;
  const JP2KRect box = mImage.mGeometry->TileBox(tile);
  // Ends at the full resolution at the latest, provided that the tile has samples. With 5 levels
  // and columns from 1 up to but not including 3, rounding up leaves nothing at reductions of 5 to
  // 2, so resolution 4 is the first.
  int resolution = 0;
  while (IsEmpty(Reduced(box, mOptions.levels - resolution))) ++resolution;
  return resolution;
}

int64_t TilePartWriter::MeasurePackets(int tile, int round) {
  const int markerBytes = (mOptions.useSOP != 0 ? kSopSegmentSize : 0) + (mOptions.useEPH != 0 ? kMarkerSize : 0);
  int64_t total = 0;
  ForEachPacket(tile, round, [&](const Packet& packet) {
    total += markerBytes + packet.headerLength;
    total += packet.tileComponent.PacketBodyLength(packet.resolution, packet.layer);
  });
  return total;
}

// Psot is known beforehand, so the stream never has to seek back or hold a whole tile-part.
void TilePartWriter::WriteTilePartHeader(int tile, int tilePart, int numTileParts, int64_t packetBytes) {
  int length = 0;
  unsigned char* block = mImage.CreateTilePartHeader(tile, tilePart, numTileParts, &length);
  const auto header = ScratchArray<uint8_t>::Adopt(block, length);
  // Psot covers the header as well as the packets: 14 and 1000 bytes give 1014. It is written in
  // place of the block's own field, and BytesWritten counts it all before the packets are out.
  const int tilePartLength = ReportableLength(length + packetBytes);
  mOutput.Write(header.data(), kPsotOffset);
  mOutput.Write32(tilePartLength);
  mOutput.Write(header.data() + kTPsotOffset, length - kTPsotOffset);
  mBytesWritten += tilePartLength;
}

void TilePartWriter::WritePacket(const Packet& packet, uint16_t sequenceNumber) {
  const IJP2KTileComponent& tileComponent = packet.tileComponent;
  int length = 0;
  unsigned char* block =
      tileComponent.CreatePacket(packet.resolution, packet.layer, tileComponent.GetPktHdrs(packet.resolution),
                                 tileComponent.GetPktHdrLengths(packet.resolution), &length, /*pool=*/nullptr);
  const auto bytes = ScratchArray<uint8_t>::Adopt(block, length);
  if (mOptions.useSOP != 0) {
    mOutput.Write16(kMarkerSOP);
    mOutput.Write16(kSopSegmentSize - kMarkerSize);
    mOutput.Write16(sequenceNumber);
  }
  // The block holds the packet's header and body back to back, and EPH belongs between them, hence
  // two writes.
  mOutput.Write(bytes.data(), packet.headerLength);
  if (mOptions.useEPH != 0) mOutput.Write16(kMarkerEPH);
  mOutput.Write(bytes.data() + packet.headerLength, length - packet.headerLength);
}

bool TilePartWriter::WriteRound(int tile, int round) {
  const int firstRound = FirstRound(tile);
  if (round < firstRound) return false;

  // Tile-parts are numbered without the rounds left out: if the first 2 of 6 are, round 2 becomes
  // tile-part 0 of 4.
  WriteTilePartHeader(tile, round - firstRound, mNumRounds - firstRound, MeasurePackets(tile, round));
  uint16_t& packetCount = mPacketCounts[tile - mFirstTile];
  ForEachPacket(tile, round, [&](const Packet& packet) { WritePacket(packet, packetCount++); });
  mOutput.Flush();
  if (mImage.CancelTask()) ThrowError(kJP2KCancelled, {kOriginImage, __LINE__});
  return true;
}
