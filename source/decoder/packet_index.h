// Where the packets of a tile-component were met in the stream, and how long their headers were.
#pragma once

#include <cstdint>

class JP2KBlkAllocator;
struct JP2KResolution;

inline constexpr int kPacketNotMet = -1;

// The packets of one precinct, which come in the order of their layers. The arrays grow as packets are met, so that a
// layer count costs no memory unless the stream has the bytes for it.
struct PacketLog {
  // Notes where the precinct's next packet starts. `numLayers` is the most that there can be.
  void Add(int64_t offset, int numLayers, JP2KBlkAllocator* allocator);
  void SetLastHeaderEnd(int64_t end) { headerLengths[count - 1] = static_cast<int>(end - offsets[count - 1]); }
  void Die(JP2KBlkAllocator* allocator);

  int64_t Offset(int layer) const { return layer < count ? offsets[layer] : kPacketNotMet; }
  int HeaderLength(int layer) const { return layer < count ? headerLengths[layer] : kPacketNotMet; }

  int64_t* offsets;
  int* headerLengths;  // With SOP and EPH; kPacketNotMet for a header that could not be read to its end.
  int count;
  int capacity;
};

// The packet index of a strip: the logs of all precincts, which its tile-parts fill one after the other.
struct JP2KPktHdrLengthInfoAtTileCompLevel {
  // For resolutions 0 to `levels`, which need only have their precinct grids. Returns 0.
  int InitJP2KPrecinctHdrLengthInfo(int levels, int layers, const JP2KResolution* resolutions,
                                    JP2KBlkAllocator* allocator);
  int Die();

  // A precinct is given by its column and row, or by its place in raster order. All of these answer null or 0 for an
  // index out of range, and until the index is complete.
  PacketLog* GetPacketLog(int level, int precinct) const;
  PacketLog* GetPacketLog(int level, int x, int y) const;

  // The library itself calls none of these. The arrays reach as far as the packets that have been met.
  const int64_t* GetPktOffsets(int level, int precinct) const;
  const int64_t* GetPktOffsets(int level, int x, int y) const;
  const int* GetPktHeaderLengths(int level, int precinct) const;
  const int* GetPktHeaderLengths(int level, int x, int y) const;
  int64_t GetPktOffset(int level, int precinct, int layer) const;
  int64_t GetPktOffset(int level, int x, int y, int layer) const;
  int GetPktHdrLength(int level, int precinct, int layer) const;
  int GetPktHdrLength(int level, int x, int y, int layer) const;

 private:
  struct Level {
    PacketLog* logs;
    int numPrecX;
    int numPrecY;
  };

  bool HasLevel(int level) const;
  bool HasLayer(int layer) const { return layer >= 0 && layer < mNumLayers; }
  // -1 outside the level's grid.
  int RasterIndex(int level, int x, int y) const;

  int mNumLayers;
  int mMaxLevel;
  Level* mLevels;
  char mTag[4];  // Written last, so it tells that the index is complete.
  JP2KBlkAllocator* mAllocator;
};
