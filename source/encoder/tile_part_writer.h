// Writes the tile-parts of a range of tiles.
#pragma once

#include <cstdint>

#include "base/scope_guards.h"
#include "encoder/output.h"
#include "encoder/packet_header_set.h"
#include "jp2k/options.h"

// A tile is cut along the outermost loop of its progression: into a tile-part for each layer, resolution or component.
// One step of that loop is a round, and each tile must be given its rounds in order.
class TilePartWriter {
 public:
  // What becomes of a round for a resolution at which a tile has no samples, and therefore no packets.
  enum class EmptyRounds { kLeftOut, kWritten };

  TilePartWriter(IJP2KImage& image, int firstTile, int endTile, EmptyRounds emptyRounds);

  int NumRounds() const { return mNumRounds; }
  // Writes and flushes one tile-part, and then throws kJP2KCancelled if the host asks for that. False if it is left
  // out.
  bool WriteRound(int tile, int round);
  int64_t BytesWritten() const { return mBytesWritten; }

 private:
  struct Packet {
    const IJP2KTileComponent& tileComponent;
    int resolution;
    int layer;
    int headerLength;
  };

  template <class Visit>
  void ForEachPacket(int tile, int round, Visit visit);
  int FirstRound(int tile) const;
  int64_t MeasurePackets(int tile, int round);
  void WriteTilePartHeader(int tile, int tilePart, int numTileParts, int64_t packetBytes);
  void WritePacket(const Packet& packet, uint16_t sequenceNumber);

  IJP2KImage& mImage;
  const JP2KEncOpt& mOptions;
  const int mFirstTile;
  const EmptyRounds mEmptyRounds;
  const int mNumRounds;
  const ScratchArray<int> mWritten;
  const ScratchArray<uint16_t> mPacketCounts;  // For each tile; they wrap as Nsop does.
  PacketHeaderSet mHeaders;
  Output mOutput;
  int64_t mBytesWritten = 0;
};
