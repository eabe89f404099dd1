// The order of a tile's packets: the five progressions and their changes (ISO/IEC 15444-1 B.12).
#pragma once

#include <cstdint>

struct JP2KResolution;
struct JP2KTile;

struct PacketId {
  int component;
  int level;
  int precinct;
  int layer;
};

// Every progression visits the packets of one resolution of one component in one of two orders, layer by layer or
// precinct by precinct, and differs from the others only in how it merges the resolutions. So each resolution has a
// cursor, and a priority queue picks the one whose turn it is. No step is spent on a position without a precinct.
//
// The cursors live in the decode trees: an iterator goes on where the last one for that tile stopped.
class PacketIterator {
 public:
  // For a tile that has its trees. The queue takes over the tile's allocator B.
  explicit PacketIterator(JP2KTile* tile);

  // Counts the packet as read, so the caller must read it. False when the progressions known so far have no more.
  bool Next(PacketId* packet);

 private:
  // One entry of a POC segment, cut down to what the tile has.
  struct Progression {
    int firstLevel;
    int levelEnd;
    int firstComponent;
    int componentEnd;
    int layerEnd;
    int order;
  };

  struct Turn {
    uint64_t key;
    int component;
    int level;

    bool operator<(const Turn& other) const { return key > other.key; }  // The smallest key is on top.
  };

  int NumProgressions() const;
  Progression ProgressionAt(int index) const;
  void BeginProgression();
  JP2KResolution& ResolutionOf(int component, int level) const;
  void Enqueue(int component, int level);
  uint64_t SortKey(int component, int level) const;
  uint64_t PositionOf(int component, int level) const;
  void Advance(JP2KResolution* resolution) const;

  JP2KTile* mTile;
  Progression mProgression{};
  Turn* mQueue;
  int mQueueSize = 0;
};

// For a tile whose progressions are replaced. The packets that it has read are not visited again.
void RestartProgressions(JP2KTile* tile);
