// Decoding a tile or the whole image: which tile-parts are read, and what is kept afterwards.
#include <algorithm>

#include "base/scope_guards.h"
#include "decoder/sample_format.h"
#include "decoder/tile.h"
#include "decoder/tile_part_reader.h"
#include "image/image.h"
#include "markers/tile_part_locator.h"

namespace {

[[noreturn]] void RefuseStreamPosition(int line) { ThrowError(kJP2KInvalidArgument, {kOriginImage, line}); }

// Data that ends inside an SOT segment has no further tile-part either.
bool TilePartsHaveEnded(JP2KCStmCache* cache) { return ReachedEOC(cache) || FindTileIndex(cache) < 0; }

// For a stream that can seek. A decode at full size also reads the headers that follow the last packet.
void ReadIndexedTileParts(JP2KTile& tile, JP2KCStmCache* cache, int level, const JP2KRect* strip) {
  const bool isReduced = level < tile.Image().GetMaxRes();
  for (int part = tile.mLastTilePartIndex + 1; !(isReduced && tile.mTargetLevelDone); ++part) {
    if (!FindTilePart(tile.mTileIndex, part, cache, tile.HasReadLastTilePart())) return;
    const int result = strip != nullptr
                           ? tile.DecodeTilePart_Roi(cache, level, strip)
                           : tile.DecodeTilePart(cache, tile.mLastDecodedLevel, level, /*stopAtTarget=*/true);
    ThrowIfFailed(result, {kOriginImage, __LINE__});
  }
}

// Of two tile-parts with one index the first counts, as it does in the locator.
void ReadNextTilePart(JP2KTile& tile, JP2KCStmCache* cache, int level) {
  if (FindTilePartIndex(cache) > tile.mLastTilePartIndex && tile.mOutputBits == 0) {
    ThrowIfFailed(tile.DecodeTilePart(cache, tile.mLastDecodedLevel, level), {kOriginImage, __LINE__});
    return;
  }
  TilePartReader reader(cache);
  reader.Skip(kSotSegmentSize);
  reader.SkipToEnd();
}

// For a stream that cannot seek. Where data of the tile has gone by, or may lie beyond another tile's, the samples
// would not be the right ones.
void ReadConsecutiveTileParts(JP2KTile& tile, JP2KCStmCache* cache, int level) {
  if (tile.mTilePartHdrRead && !tile.HasDecodeTrees()) RefuseStreamPosition(__LINE__);
  while (DataMgrPointsAtSOT(cache) && FindTileIndex(cache) == tile.mTileIndex) ReadNextTilePart(tile, cache, level);
  const bool isComplete = tile.HasDecodeTrees() && (tile.mTargetLevelDone || tile.HasReadLastTilePart());
  if (!isComplete && !TilePartsHaveEnded(cache)) RefuseStreamPosition(__LINE__);
}

void FinishCodeBlocks(const JP2KTile& tile) {
  for (IJP2KTileComponent* component : tile) component->FinishCodeBlks();
}

// From a tile's coefficients, if it has any, to its output images.
void DeliverTile(JP2KTile& tile, int level, const SampleFormat& format) {
  IJP2KImage& image = tile.Image();
  const JP2KRect box = AtLevel(tile.mBox, image.GetMaxRes(), level);
  if (!tile.HasDecodeTrees()) {
    image.FillWithMidGrey(tile.mTileIndex, box, format, /*honourSkipping=*/false);
    return;
  }
  const bool mayResume = image.IncrementalDecodingIsEnabled() && level < image.GetMaxRes() && tile.mResumable;
  if (!mayResume) tile.FreeDataStructs();
  image.InverseWavTransform(tile.mTileIndex, level);
  image.FinishPlanes(tile.mTileIndex, level, box, format);
}

void ReturnToFirstTilePart(IJP2KImage& image) {
  const auto wasMet = [](const JP2KTile& tile) { return tile.mTilePartHdrRead; };
  if (std::none_of(image.mTiles, image.mTiles + image.mNumTiles, wasMet) && !image.mCStmCache->IsSeekable()) return;
  if (!image.mCStmCache->IsSeekable() || image.mCStmCache->SeekToFirstSOT() < 0) RefuseStreamPosition(__LINE__);
}

}  // namespace

bool IJP2KImage::ReadTile(int tileIndex, int level, const JP2KRect* strip) {
  JP2KTile& tile = mTiles[tileIndex];
  tile.mOutputBits = 0;
  // The tree of a region's strip cannot take the packets of the whole tile.
  if (strip == nullptr && tile.HoldsStripTree()) tile.FreeDataStructs();
  CheckAndDiscardOlderWaveletData(tileIndex, strip != nullptr ? kNoLevel : level);
  mDecAllocA.ResetBlkAllocator();
  if (tile.HasDecodeTrees()) tile.Retarget(level);

  if (mCStmCache->IsSeekable()) {
    ReadIndexedTileParts(tile, mCStmCache, level, strip);
  } else {
    if (strip != nullptr) RefuseStreamPosition(__LINE__);
    ReadConsecutiveTileParts(tile, mCStmCache, level);
  }
  if (!tile.HasDecodeTrees()) {
    // A tile does not lose its data, but a stream can fail.
    if (tile.mTilePartHdrRead) RefuseStreamPosition(__LINE__);
    return false;
  }
  FinishCodeBlocks(tile);
  return true;
}

int IJP2KImage::DecodeTile(int tile, int level, int bits, int max, int min) {
  RequireDecoder();
  RequireTile(tile);
  RequireLevel(level);
  const SampleFormat format = CheckedSampleFormat(bits, max, min);

  ScopeExit discardOnFailure([&] { mTiles[tile].DiscardResults(); });
  ReadTile(tile, level, nullptr);
  DeliverTile(mTiles[tile], level, format);
  discardOnFailure.Dismiss();
  return kJP2KOk;
}

int IJP2KImage::DecodeTile(int tile, int level, int bits, int max, int min, IJP2KImageData* out) {
  return out != nullptr ? DecodeTile(tile, level, bits, max, min, nullptr, out)
                        : DecodeTile(tile, level, bits, max, min);
}

int IJP2KImage::DecodeTile(int tile, int level, int bits, int max, int min, IJP2KImageData* /*ignored*/,
                           IJP2KImageData* out) {
  if (out == nullptr) return RecordError(kJP2KInvalidArgument, {kOriginImage, __LINE__});
  DecodeTile(tile, level, bits, max, min);
  return GetInterleavedColorData(bits, tile, out);
}

int IJP2KImage::DecodeImage(int bits, int max, int min) {
  RequireDecoder();
  const SampleFormat format = CheckedSampleFormat(bits, max, min);
  ReturnToFirstTilePart(*this);
  const auto discardAll = [&] { std::for_each(mTiles, mTiles + mNumTiles, [](JP2KTile& t) { t.DiscardResults(); }); };
  const auto deliver = [&](JP2KTile& tile) {
    FinishCodeBlocks(tile);
    DeliverTile(tile, mMaxRes, format);
  };
  discardAll();
  mDecAllocA.ResetBlkAllocator();

  ScopeExit discardOnFailure(discardAll);
  while (!TilePartsHaveEnded(mCStmCache)) {
    if (!DataMgrPointsAtSOT(mCStmCache)) RefuseStreamPosition(__LINE__);
    RequireTile(FindTileIndex(mCStmCache));
    JP2KTile& tile = mTiles[FindTileIndex(mCStmCache)];
    ReadNextTilePart(tile, mCStmCache, mMaxRes);
    // Samples take less memory than coefficients.
    if (tile.mTargetLevelDone && tile.HasReadLastTilePart()) deliver(tile);
  }
  for (int tile = 0; tile < mNumTiles; ++tile) {
    if (mTiles[tile].mOutputBits == 0) deliver(mTiles[tile]);
  }
  discardOnFailure.Dismiss();
  return kJP2KOk;
}
