// One tile of a decoder: its tile-components, and how far the reading of its tile-parts has come.
#pragma once

#include <cstdint>

#include "decoder/decode_params.h"
#include "image/tile_component.h"

class JP2KCStmCache;
class TilePartReader;
struct PacketId;

inline constexpr int kNoLevel = -1;

struct JP2KTile {
  // Takes over the array `components`.
  void InitJP2KTile(int tileIndex, int x0, int x1, int y0, int y1, JP2KDecodeParams* params, int numComponents,
                    IJP2KTileComponent** components);
  // Releases the decode trees. The output images and what incremental decoding keeps stay.
  void FreeDataStructs();
  // Releases those too, so that the next decode starts from nothing.
  void DiscardResults();
  // Releases only the output images and what incremental decoding keeps.
  void DiscardOutputs();
  void Die();

  IJP2KTileComponent** begin() const { return mComps; }
  IJP2KTileComponent** end() const { return mComps + mNumComps; }
  IJP2KImage& Image() const { return *mComps[0]->GetParentImagePtr(); }
  bool HasDecodeTrees() const { return mComps[0]->HasDecodeTree(); }
  bool HoldsStripTree() const { return HasDecodeTrees() && mComps[0]->GetSbRects() != nullptr; }
  // By TNsot, which a stream need not give.
  bool HasReadLastTilePart() const { return mTPsot + 1 == mTNsot; }

  // Reads a tile-part header, from SOT through SOD, and applies it; the first one starts the tile afresh. Returns 0.
  int ReadHdrAndInit(JP2KCStmCache* cache);

  // Each reads the tile-part at the cursor, and decodes its packets above `prevLevel` and up to `level`. The result is
  // 0, or kJP2KNotSupported unless all components have the image's number of levels. A damaged packet ends the tile's
  // data.
  //
  // For a stream that is read straight through: this leaves the cursor behind the tile-part.
  int DecodeTilePart(JP2KCStmCache* cache, int prevLevel, int level);
  // With `stopAtTarget`, reading ends as soon as no packet up to `level` is missing.
  int DecodeTilePart(JP2KCStmCache* cache, int prevLevel, int level, bool stopAtTarget);
  // The same for the code-blocks of a strip, in the components that have an output image.
  int DecodeTilePart_Roi(JP2KCStmCache* cache, int level, const JP2KRect* strip);

  // Points the kept trees at a finer level.
  void Retarget(int level);

  // Region decoding (region/): each runs the tile-components' operation on all of them.
  void UpdateMaxNumCodeblksInOptimalTileRegion(const JP2KRect* rect, int level);
  void FreeCodeBlksDecodeStateInfo();
  void ResetFirstBandDecodedFlag();
  void UpdateTotalAreaDecoded(const JP2KRect* rect);
  void FreeCachedData();
  void FreeCachedDataIfLastBand(int level, int maxRes);
  // A strip's tree, read without damage, serves the tile's later strips at its level, whose packet headers would say
  // the same again. The second decodes such a strip.
  bool CanResumeStrip(int level) const;
  void ResumeStrip(JP2KCStmCache* cache, int level, const JP2KRect* strip);

  IJP2KTileComponent** mComps;
  int mNumComps;
  int mTileIndex;
  JP2KDecodeParams* mTileParams;
  JP2KRect mBox;
  JP2KRect mCodedBox;  // As SIZ has it, before a common sub-sampling factor is divided out.

  int mLastDecodedLevel;  // Of the lower-resolution images that incremental decoding keeps; or kNoLevel.
  int mOutputBits;        // The depth of the finished output images; 0 while there are none.
  bool mTilePartHdrRead;  // The reading of a tile-part has begun, now or in an earlier decode.

  // The state of one reading of the tile-parts.
  int mLastTilePartIndex;  // -1 before the first.
  int mTPsot;
  int mTNsot;
  int mProgression;       // Which of the POC entries is in force.
  bool mTargetLevelDone;  // No packet that the decode needs is still to come.
  bool mDamaged;          // Nothing after a damaged packet can be understood.
  bool mResumable;        // No finer packet has been lost, so a later decode can go on with the next tile-part.

 private:
  struct Request {
    int prevLevel;
    int level;
    const JP2KRect* strip;
    bool stopAtTarget;

    bool Wants(const IJP2KTileComponent& component) const { return strip == nullptr || component.HasOutput(); }
  };

  void StartAfresh();
  void ApplyDefaultSegments(const __JP2KTileComponentHdr__& header);
  void MakeWayForCodingChanges(const __JP2KTileComponentHdr__& header);
  void ApplyProgressions(const __progressionorderparams__& progressions);

  int ReadTilePart(JP2KCStmCache* cache, const Request& request);
  bool ReadHeaderUnlessCut(JP2KCStmCache* cache, TilePartReader* reader);
  bool HasTheImagesLevels() const;
  void BuildMissingTrees(const Request& request);
  void NoteTilePart();
  int64_t CountMissingPackets(const Request& request) const;
  void ReadPackets(TilePartReader* reader, const Request& request);
  bool ReadPacket(const PacketId& packet, TilePartReader* reader, const Request& request);
};
