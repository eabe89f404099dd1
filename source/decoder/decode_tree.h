// The tree that leads from a tile-component's packets to its code-blocks: resolutions with their precincts, and bands
// with their parts of those precincts (ISO/IEC 15444-1 B.5 to B.7). All of it comes from allocator A.
//
// Code-blocks are numbered band by band, in a band part by part, and in a part row by row.
#pragma once

#include <cstdint>

#include "decoder/block_grid.h"
#include "decoder/code_block.h"
#include "decoder/contribution_log.h"
#include "decoder/packet_index.h"
#include "decoder/tag_tree.h"
#include "transform/band_table.h"

struct IJP2KTileComponent;
struct JP2KResolution;
struct JP2KSb;

// The packet at hand, and what it is read into.
struct Packet {
  TilePartReader* reader;
  int layer;
  __codeblkdecinfo__* blocks;  // All of the tile-component.
  float* plane;                // The coefficient plane or the slot pool; null for a packet that is not decoded.
};

// The part of one precinct in one band. One without area stays all zeros.
struct JP2KSbPrecinct {
  int InitJP2KSbPrecinct(JP2KSb* band, const JP2KRect& rect);
  int InitJP2KSbPrecinct_Roi(JP2KSb* band, const JP2KRect& rect, const JP2KRect& region);
  void Die();
  // Sets mRegionCodeBlks from the region of the band that a strip needs.
  void FindRegionCodeBlks(const JP2KRect& region);

  void SetCodeBlkStartOffset(int first) { mFirstCodeBlk = first; }
  int NumCodeBlks() const { return mCodeBlks.NumCells(); }
  int CodeBlkIndex(int x, int y) const { return mFirstCodeBlk + y * mCodeBlks.numX + x; }
  // In the coordinates of the band.
  JP2KRect GetCbBlk(int x, int y) const { return mCodeBlks.GetBlk(x, y); }
  int GetLevel() const;
  int GetOrientation() const;

  // Returns 0, or kJP2KOverflow for a length beyond the supported range, which fails the reader.
  int DecodePacketHeader(const Packet& packet);
  // For an empty packet: no code-block is included, and each stays as the earlier layers have left it.
  void PropagateCodeBlkInfo() { mFirstIncluded = kNoCodeBlk; }
  // Each takes the contributions that the header has announced.
  void DecodePrecinct(const Packet& packet);
  void DecodePrecinct_Roi(const Packet& packet);
  void KeepPrecinct(const Packet& packet);
  void SkipPrecinct(const Packet& packet);

  // Where code-block (x, y) lies: in the coefficient plane, or in its slot of the pool.
  CodeBlkSite SiteInPlane(int x, int y, float* plane) const;
  CodeBlkSite SiteInSlot(int x, int y, float* slot) const;

  tag_TagTree mInclusion;
  tag_TagTree mZeroBitPlanes;
  JP2KBlk mCodeBlks;
  JP2KSb* mBand;
  int mFirstCodeBlk;
  int mFirstIncluded;        // In the packet at hand; or kNoCodeBlk.
  JP2KRect mRegionCodeBlks;  // The range of those that a strip touches.
};

struct JP2KSb {
  // `precincts` is the grid of the band's resolution, and `stride` that of the coefficient plane.
  void InitJP2KSb(const tag_SubBand* table, int band, const JP2KBlk& precincts, int stride, int firstCodeBlk,
                  JP2KDecodeParams* params);
  // The same for a strip, which needs the `region` of the band.
  void InitJP2KSb_Roi(const tag_SubBand* table, int band, const JP2KBlk& precincts, const JP2KRect& region,
                      int firstCodeBlk, JP2KDecodeParams* params);
  void Die();

  // Points every part at the band's region of another strip.
  void FindRegionCodeBlks(const JP2KRect& region);
  // Null outside the precinct grid.
  JP2KSbPrecinct* GetPrecinct(int x, int y) const;
  // The area of a precinct in this band, which may be empty.
  JP2KRect GetPrecinctBlk(int x, int y) const { return mPrecincts.GetBlk(x, y); }

  // Calls visit(part, x, y) for every code-block, in the order of their numbers.
  template <class Visit>
  void ForEachCodeBlk(Visit visit) const {
    ForEachInRange(
        [](const JP2KSbPrecinct& part) {
          return JP2KRect{0, 0, part.mCodeBlks.numX, part.mCodeBlks.numY};
        },
        visit);
  }
  // The same for those that the strip touches.
  template <class Visit>
  void ForEachCodeBlkInRegion(Visit visit) const {
    ForEachInRange([](const JP2KSbPrecinct& part) { return part.mRegionCodeBlks; }, visit);
  }

  const tag_SubBand* mTableEntry;
  int mIndex;  // In the band table.
  JP2KDecodeParams* mParams;
  JP2KSbPrecinct* mParts;  // One for each precinct of the resolution.
  JP2KBlk mPrecincts;      // The resolution's columns and rows, on the band's rectangle and scale.
  int mStride;
  int mNumCodeBlks;
  int mFirstCodeBlk;

 private:
  void BuildParts(const tag_SubBand* table, int band, const JP2KBlk& precincts, const JP2KRect* region,
                  int firstCodeBlk, JP2KDecodeParams* params);

  template <class RangeOf, class Visit>
  void ForEachInRange(RangeOf rangeOf, Visit visit) const {
    for (int i = 0; i < mPrecincts.NumCells(); ++i) {
      const JP2KRect range = rangeOf(mParts[i]);
      for (int y = range.y0; y < range.y1; ++y) {
        for (int x = range.x0; x < range.x1; ++x) visit(mParts[i], x, y);
      }
    }
  }
};

struct JP2KPrecinct {
  // With the parts of precinct (x, y) in the bands of its resolution.
  int InitJP2KPrecinct(const JP2KResolution& resolution, int x, int y);
  // The same for a strip, whose packet index holds the log, and whose contribution log notes each packet.
  int InitJP2KPrecinct_Roi(const JP2KResolution& resolution, int x, int y);
  void Die();

  bool HasMetPacket(int layer) const { return mPackets->Offset(layer) != kPacketNotMet; }
  // By layer, as far as packets have been met.
  const int64_t* GetPacketOffsetsArray() const { return mPackets->offsets; }
  const int* GetPacketHeaderLengthsArray() const { return mPackets->headerLengths; }

  // Each reads the precinct's next packet. The result is 0; kJP2KEndOfCodestream for an empty packet;
  // kJP2KMissingMarker without an SOP or EPH that was due, which does no harm; or that of a band part's header.
  int DecodePrecinct(const Packet& packet) { return ReadPacket(packet, &JP2KSbPrecinct::DecodePrecinct); }
  int DecodePrecinct_Roi(const Packet& packet) { return ReadPacket(packet, &JP2KSbPrecinct::DecodePrecinct_Roi); }
  int KeepPrecinct(const Packet& packet) { return ReadPacket(packet, &JP2KSbPrecinct::KeepPrecinct); }
  int SkipPrecinct(const Packet& packet) { return ReadPacket(packet, &JP2KSbPrecinct::SkipPrecinct); }
  int DecodePacketHeader(const Packet& packet);

  const JP2KDecodeParams* mParams;
  JP2KSbPrecinct* mParts[kBandsPerLevel];  // Those that have area.
  int mNumParts;
  PacketLog* mPackets;  // mOwnPackets, or an entry of the packet index.
  PacketLog mOwnPackets;
  ContributionLog* mContributions;  // The tile-component's, in a strip's tree; else null.

 private:
  int ReadPacket(const Packet& packet, void (JP2KSbPrecinct::*readBody)(const Packet&));
  // With the reader at the start of the body.
  void NoteContributions(const Packet& packet) const;
};

// How far the progression in force has come in one resolution.
struct PacketCursor {
  int layersDone;  // Every precinct has had at least these.
  int precinct;
  int layer;
};

struct JP2KResolution {
  // These make mGrid, from the box of the tile-component. The second is for a strip.
  int InitJP2KResolution(int level, const JP2KRect& box, JP2KSb* bands, JP2KDecodeParams* params);
  int InitJP2KResolution_Roi(int level, const JP2KRect& box, JP2KSb* bands, IJP2KTileComponent* parent,
                             JP2KDecodeParams* params);
  // Once the bands have been set up on mGrid, and a strip has its packet index.
  void GatherPrecincts();
  // Also releases the bands.
  void Die();

  int NumBands() const { return mLevel == 0 ? 1 : kBandsPerLevel; }
  // Null unless the tree is that of a strip.
  IJP2KTileComponent* GetParentComp() const { return mParent; }
  int GetNumPrecincts() const { return mGrid.NumCells(); }
  JP2KPrecinct* GetPrecinct(int index) const { return &mPrecincts[index]; }
  JP2KPrecinct* GetPrecinct(int x, int y) const { return GetPrecinct(y * mGrid.numX + x); }

  JP2KSb* mBands;
  JP2KPrecinct* mPrecincts;
  JP2KDecodeParams* mParams;
  IJP2KTileComponent* mParent;
  int mLevel;
  JP2KBlk mGrid;  // The resolution's box, cut into precincts.
  PacketCursor mCursor;
  int64_t mNumPacketsRead;
};
