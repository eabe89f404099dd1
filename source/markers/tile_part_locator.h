// Finds tile-parts: by looking at what stands under the cache's cursor, or through an index of the whole codestream.
#pragma once

#include <cstdint>

class JP2KBlkAllocator;
class JP2KCStmCache;

// The index. JP2KCStmCache::FindTilePart builds one on first need and attaches it to the cache; the cache's owner
// destroys it.
class JP2KTPLoc {
 public:
  // Walks the SOT segments, corrects wrong lengths, and leaves the cache at the first SOT. An SOT that makes no sense
  // ends the walk quietly; a stream that fails to seek gives kJP2KInvalidArgument. So does one that fails to reach a
  // tile-part's end, except where that lies beyond the positions that the stream can reach: the walk ends there, short.
  // A null allocator means the host.
  int InitJP2KTPLoc(int numTiles, JP2KCStmCache* cache, JP2KBlkAllocator* allocator);
  int Die();

  // A length of 0 says that the tile-part runs to the end of the codestream. `offset` is the position of its SOT.
  // Of two tile-parts with the same index the first counts.
  int AddNode(int tile, int tilePart, uint32_t length, int64_t offset);

  // For an unknown tile-part the result is kJP2KInvalidArgument, the length 0 and the offset -1.
  int GetTPInfo(int tile, int tilePart, uint32_t* length, int64_t* offset) const;
  int GetTPLen(int tile, int tilePart, uint32_t* length) const;
  int GetTPOffset(int tile, int tilePart, int64_t* offset) const;
  // Whether the walk ended at a tile-part that goes on beyond the stream's reach, so that tile-parts beyond it are
  // unknown.
  bool EndsShort() const { return mEndsShort; }

 private:
  struct Node {
    int tilePart;
    uint32_t length;  // As Psot: 0 for a tile-part that runs to the end.
    int64_t offset;
    Node* next;
  };

  Node** mHeads;  // For each tile, a list in ascending order of tile-parts.
  int mNumTiles;
  JP2KBlkAllocator* mAllocator;
  bool mEndsShort;
};

// Isot and TPsot of the SOT segment that the cursor is taken to stand on; -1 if the data ends inside it.
int FindTileIndex(JP2KCStmCache* cache);
int FindTilePartIndex(JP2KCStmCache* cache);
// Its Psot, which has 32 bits without a sign (ISO/IEC 15444-1 A.4.2); false if the data ends inside the segment.
bool FindTilePartLen(JP2KCStmCache* cache, uint32_t* length);

// What the cursor stands on. The end of the data counts as EOC, and a tile-part ends at SOT or EOC.
bool DataMgrPointsAtSOT(JP2KCStmCache* cache);
bool ReachedEOC(JP2KCStmCache* cache);
bool CheckEOTP(JP2KCStmCache* cache);

// Puts the cursor on the SOT of a tile-part. Without seeking, it is found only if the cursor is there already.
// False means that the codestream lacks it: a failure of memory or of a seek throws, and so does a tile-part that may
// lie beyond the stream's reach, unless `tileIsWhole` says that the tile has had its last tile-part, by its count.
bool FindTilePart(int tile, int tilePart, JP2KCStmCache* cache, bool tileIsWhole = false);
// Moves forward, if need be, to the next SOT marker; false at EOC or at the end of the data, and beyond `farthest`.
bool FindNextSOT(JP2KCStmCache* cache, int64_t farthest = INT64_MAX);
