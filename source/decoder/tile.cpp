// The life of a tile, and the walk over the packets of its tile-parts.
#include "decoder/tile.h"

#include "base/memory.h"
#include "decoder/decode_tree.h"
#include "decoder/packet_iterator.h"
#include "decoder/tile_part_reader.h"
#include "image/image.h"

void JP2KTile::InitJP2KTile(int tileIndex, int x0, int x1, int y0, int y1, JP2KDecodeParams* params, int numComponents,
                            IJP2KTileComponent** components) {
  *this = {};
  mComps = components;
  mNumComps = numComponents;
  mTileIndex = tileIndex;
  mTileParams = params;
  mBox = mCodedBox = {x0, y0, x1, y1};
  mLastDecodedLevel = kNoLevel;
  // With -1, tile-part 0 is the next one in order, and HasReadLastTilePart stays false until a
  // header has been read.
  mLastTilePartIndex = mTPsot = mTNsot = -1;
}

void JP2KTile::FreeDataStructs() {
  for (IJP2KTileComponent* component : *this) component->FreeDataStructs();
  // ReadHdrAndInit then checks the next header against the main header's defaults, and refuses any
  // tile-part but the first.
  mLastTilePartIndex = -1;
  mTargetLevelDone = false;
}

void JP2KTile::DiscardResults() {
  FreeDataStructs();
  DiscardOutputs();
}

void JP2KTile::DiscardOutputs() {
  for (IJP2KTileComponent* component : *this) {
    if (component->HasOutput()) component->GetOutputImage()->FreeImageBuffer();
    ReleaseImageData(component->mLowerResImage);
  }
  // The lower-resolution images are gone, so nothing can build on them and the next decode has to
  // begin at level 0.
  mLastDecodedLevel = kNoLevel;
  mOutputBits = 0;
}

void JP2KTile::Die() {
  FreeDataStructs();
  Release(mComps);
  mNumComps = 0;
}

void JP2KTile::Retarget(int level) {
  for (IJP2KTileComponent* component : *this) component->ModifyDecodeDataStructs(mLastDecodedLevel, level);
  // The packets of the finer levels may all have been read by now, and then no further tile-part
  // is needed.
  mTargetLevelDone = CountMissingPackets({mLastDecodedLevel, level, nullptr, false}) == 0;
}

int JP2KTile::DecodeTilePart(JP2KCStmCache* cache, int prevLevel, int level) {
  return DecodeTilePart(cache, prevLevel, level, /*stopAtTarget=*/false);
}

int JP2KTile::DecodeTilePart(JP2KCStmCache* cache, int prevLevel, int level, bool stopAtTarget) {
  return ReadTilePart(cache, {prevLevel, level, nullptr, stopAtTarget});
}

int JP2KTile::DecodeTilePart_Roi(JP2KCStmCache* cache, int level, const JP2KRect* strip) {
  return ReadTilePart(cache, {kNoLevel, level, strip, /*stopAtTarget=*/true});
}

int JP2KTile::ReadTilePart(JP2KCStmCache* cache, const Request& request) {
  mTilePartHdrRead = true;
  TilePartReader reader(cache);
  if (ReadHeaderUnlessCut(cache, &reader)) {
    // The packet iterator indexes every component's resolutions up to the image's highest, so a
    // component with fewer levels must be turned away before the packets are read.
    if (!HasTheImagesLevels()) return kJP2KNotSupported;
    BuildMissingTrees(request);
    NoteTilePart();
    ReadPackets(&reader, request);
  }
  if (!request.stopAtTarget) reader.SkipToEnd();
  return kJP2KOk;
}

// A file that is cut inside the header of a later tile-part still has the earlier ones to show.
bool JP2KTile::ReadHeaderUnlessCut(JP2KCStmCache* cache, TilePartReader* reader) {
  try {
    ReadHdrAndInit(cache);
    return true;
  } catch (const IJP2KException& error) {
    // Without trees, no earlier tile-part has left anything to show, so the error goes on to the
    // caller.
    if (error.code != kJP2KBadHeader || !HasDecodeTrees() || !reader->IsCutShort()) throw;
    // The exception came before ReadHdrAndInit could set the index, so the cut tile-part is
    // counted here. The two flags then end the reading: no more packets are looked for, and what
    // has been decoded counts as complete.
    ++mLastTilePartIndex;
    mDamaged = mTargetLevelDone = true;
    return false;
  }
}

bool JP2KTile::HasTheImagesLevels() const {
  for (const IJP2KTileComponent* component : *this) {
    if (component->GetDecodeParams()->coding->levels != Image().GetMaxRes()) return false;
  }
  return true;
}

void JP2KTile::BuildMissingTrees(const Request& request) {
  // The pool starts over with every decode, so a tree that may outlast this one cannot come from it: that of
  // incremental decoding, or that of a strip.
  const bool mayOutlast = Image().IncrementalDecodingIsEnabled() || request.strip != nullptr;
  JP2KBlkAllocator* allocator = mayOutlast ? nullptr : mTileParams->allocatorA;
  for (IJP2KTileComponent* component : *this) {
    // A tree from an earlier tile-part holds the packets read so far and must stay. Later
    // tile-parts get here with a tree missing when MakeWayForCodingChanges has freed it.
    if (component->HasDecodeTree()) continue;
    component->GetDecodeParams()->allocatorA = allocator;
    if (request.strip != nullptr) {
      component->InitDecodeDataStructs(request.level, request.strip);
    } else {
      component->InitDecodeDataStructs(request.level);
    }
  }
}

void JP2KTile::NoteTilePart() {
  for (IJP2KTileComponent* component : *this) {
    if (component->mContributions != nullptr) component->mContributions->tilePart = mLastTilePartIndex;
  }
}

// Packets still to come for the levels above `prevLevel` up to `level`. Two levels of 4 and 12
// precincts with 5 layers have 80 packets; if 30 were read, 50 are missing. A damaged tile has
// none, as nothing more can be read from it.
int64_t JP2KTile::CountMissingPackets(const Request& request) const {
  if (mDamaged) return 0;
  int64_t count = 0;
  for (const IJP2KTileComponent* component : *this) {
    for (int level = request.prevLevel + 1; level <= request.level && request.Wants(*component); ++level) {
      count += int64_t{component->GetNumPrecincts(level)} * mTileParams->coding->layers;
      count -= component->mResolutions[level].mNumPacketsRead;
    }
  }
  return count;
}

void JP2KTile::ReadPackets(TilePartReader* reader, const Request& request) {
  int64_t missing = CountMissingPackets(request);
  PacketIterator packets(this);
  PacketId packet{};
  // Next has to be the last condition: it counts the packet as read and moves the cursor, so it
  // may run only when the packet is there and will be read.
  while (!mDamaged && (missing > 0 || !request.stopAtTarget) && reader->HasPacket() && packets.Next(&packet)) {
    if (ReadPacket(packet, reader, request)) --missing;
  }
  if (reader->Failed()) mDamaged = true;
  mTargetLevelDone = mDamaged || missing == 0;
  // Decoding goes on only at the start of a tile-part, so packets left over in this one would be
  // lost to a later decode.
  if (request.stopAtTarget && mResumable && reader->HasPacket()) mResumable = false;
}

// Returns whether the packet was one of those needed.
bool JP2KTile::ReadPacket(const PacketId& packet, TilePartReader* reader, const Request& request) {
  IJP2KTileComponent& component = *mComps[packet.component];
  const bool isFiner = packet.level > request.level;
  // With `prevLevel` 1 and `level` 3, packets of levels 2 and 3 are decoded, those of 0 and 1 are
  // skipped, and those of 4 and up are kept or skipped.
  const bool isNeeded = !isFiner && packet.level > request.prevLevel && request.Wants(component);
  if (isNeeded && request.strip != nullptr) {
    component.DecodePacket_Roi(packet.precinct, packet.level, packet.layer, reader);
  } else if (isNeeded) {
    component.DecodePacket(packet.precinct, packet.level, packet.layer, reader);
  } else if (isFiner && !request.stopAtTarget && Image().IncrementalDecodingIsEnabled()) {
    // A stream that is read straight through will not bring these bytes again.
    component.KeepPacket(packet.precinct, packet.level, packet.layer, reader);
  } else {
    // Even an unwanted packet has to go through the reader, since the next one starts where it
    // ends.
    component.SkipPacket(packet.precinct, packet.level, packet.layer, reader);
    // Skipping a coarser packet loses nothing that a later, finer decode would need, but skipping
    // a finer one does.
    if (isFiner) mResumable = false;
  }
  return isNeeded;
}
