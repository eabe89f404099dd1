// The strip iterator, and the decode of one strip.
#include "base/scope_guards.h"
#include "decoder/sample_format.h"
#include "decoder/tile.h"
#include "image/image.h"

namespace {

// Strips run from left to right, in rows from the top. Tile edges are straight, so all strips of a row are cut alike.
JP2KRect NextStrip(const IJP2KImage& image) {
  // With a region of 100 by 50 at the origin and strips of 60 by 30, the second strip has columns
  // 60 to 100. The cursor's right edge is then 100, so the third starts at column 0, row 30.
  const JP2KRect& cursor = image.mRegionCursor;
  const bool startsRow = cursor.x1 >= image.mRegion.x1;
  const int x = startsRow ? cursor.x0 : cursor.x1;
  const int y = startsRow ? cursor.y1 : image.mRegionStrip.y0;
  return Intersection({x, y, x + image.mStripWidth, y + image.mStripHeight}, image.mRegion);
}

// The tile that holds what is the top-left sample of an upright strip once that is turned.
int FindFirstTile(const IJP2KImageGeometry& geometry, const JP2KRect& strip, JP2KImageOrientation orientation) {
  // The corner is picked while upright and then turned back: after a half turn, the first tile is
  // the one at the strip's lower right on the canvas.
  const JP2KRect turned = geometry.ComputeTransformedRect(&strip, orientation);
  const JP2KRect corner{turned.x0, turned.y0, turned.x0 + 1, turned.y0 + 1};
  const JP2KRect tiles = geometry.TilesTouched(geometry.ComputeTransformedRect(&corner, orientation, kJP2KUpright));
  return geometry.GetTileNum(tiles.x0, tiles.y0);
}

// The packet headers of a tile are read for its first strip only.
bool ReadStrip(IJP2KImage& image, JP2KTile& tile, int level, const JP2KRect* strip) {
  if (!tile.CanResumeStrip(level)) return image.ReadTile(tile.mTileIndex, level, strip);
  tile.ResumeStrip(image.mCStmCache, level, strip);
  return true;
}

// The buffer is the host's.
void ClearOutput(IJP2KImageData* out) {
  if (out == nullptr) return;
  out->SetImageBuffer(nullptr);
  out->SetWidth(0);
  out->SetHeight(0);
}

}  // namespace

int IJP2KImage::DecodeImage(int level, int bits, int max, int min, IJP2KImageData* out, JP2KRect* rect) {
  ClearOutput(out);
  if (rect == nullptr) return RecordError(kJP2KInvalidArgument, {kOriginRegion, __LINE__});
  *rect = {};
  RequireDecoder();
  // The end of a region shows as kJP2KOk with an empty `*rect`, but so does a strip that has no
  // samples at this level.
  if (mRegionDecodingCompleted) return kJP2KOk;
  RequireLevel(level);
  CheckedSampleFormat(bits, max, min);
  JP2KRect strip = NextStrip(*this);
  // The strip is also empty when no strip size has been planned.
  if (IsEmpty(strip) || !mCStmCache->IsSeekable()) return RecordError(kJP2KInvalidArgument, {kOriginRegion, __LINE__});

  // This runs when the last strip throws, too. It reads the flag on leaving, after DecodeImageRoi
  // has set it.
  ScopeExit freePoolsAtTheEnd([&] {
    if (mRegionDecodingCompleted) mTiles[mLastRegionTile].FreeCachedData();
  });
  mGeometry->TransformRect(&strip, mRegionOrientation, kJP2KUpright);
  const int result = DecodeImageRoi(&strip, level, bits, max, min, out);
  const JP2KRect image = mGeometry->ResolutionBox(level, mMaxRes);
  if (result == kJP2KOk && !IsEmpty(strip)) *rect = Turned(strip, {image.x1, image.y1}, mOrientation);
  return result;
}

int IJP2KImage::DecodeImageRoi(JP2KRect* rect, int level, int bits, int max, int min, IJP2KImageData* out) {
  const int tile = FindFirstTile(*mGeometry, *rect, mRegionOrientation);
  const JP2KRect box = mGeometry->TileBox(tile);
  *rect = Intersection(*rect, box);

  // The iterator moves on whatever becomes of the strip, so that a damaged tile does not stop the region.
  mRegionStrip = mGeometry->ComputeTransformedRect(rect, mRegionOrientation);
  // Reaches from the region's corner to the strip's lower right, so it equals the region only when
  // a strip ends at both the right and the bottom edge. It takes the strip as cut to its tile;
  // otherwise the next one would leave a gap.
  mRegionCursor = {mRegion.x0, mRegion.y0, mRegionStrip.x1, mRegionStrip.y1};
  mRegionDecodingCompleted = mRegionCursor == mRegion;
  if (tile != mLastRegionTile) mTiles[std::exchange(mLastRegionTile, tile)].FreeCachedData();

  const JP2KRect delivered = mGeometry->MapRectToLowerRes(rect, mMaxRes, level);
  // A strip without samples at this level goes to DecodeTile_Roi even if it is a whole tile,
  // because that returns before it reads anything.
  if (*rect != box || IsEmpty(delivered)) return DecodeTile_Roi(tile, level, bits, max, min, rect, out);
  *rect = delivered;
  return DecodeTile(tile, level, bits, max, min, out);
}

int IJP2KImage::DecodeTile_Roi(int tile, int level, int bits, int max, int min, JP2KRect* rect, IJP2KImageData* out) {
  return out != nullptr ? DecodeTile_Roi(tile, level, bits, max, min, rect, nullptr, out)
                        : DecodeTile_Roi(tile, level, bits, max, min, rect);
}

int IJP2KImage::DecodeTile_Roi(int tile, int level, int bits, int max, int min, JP2KRect* rect,
                               IJP2KImageData* /*ignored*/, IJP2KImageData* out) {
  DecodeTile_Roi(tile, level, bits, max, min, rect);
  return IsEmpty(*rect) ? kJP2KOk : GetInterleavedColorData(bits, tile, out);
}

int IJP2KImage::DecodeTile_Roi(int tileIndex, int level, int bits, int max, int min, JP2KRect* rect) {
  const SampleFormat format = CheckedSampleFormat(bits, max, min);
  // The mapping reads the full-size rectangle before it is overwritten. From here on `strip` is
  // full-size and `*rect` counts samples of the level.
  JP2KRect strip = std::exchange(*rect, mGeometry->MapRectToLowerRes(rect, mMaxRes, level));
  JP2KTile& tile = mTiles[tileIndex];
  if (tile.CanResumeStrip(level)) {
    tile.DiscardOutputs();
  } else {
    tile.DiscardResults();
  }
  if (IsEmpty(*rect)) return kJP2KOk;

  ScopeExit discardOnFailure([&] {
    tile.FreeCachedData();
    tile.DiscardResults();
  });
  if (ReadStrip(*this, tile, level, &strip)) {
    tile.FreeCodeBlksDecodeStateInfo();
    InverseWavTransform_roi(tileIndex, level, &strip);
    // A damaged tile cannot be resumed, so its tree has no further use.
    if (!tile.CanResumeStrip(level)) tile.FreeDataStructs();
    // The order matters: FreeCachedDataIfLastBand needs this strip's area in the total, and once
    // the tile is covered it sets the first-strip flag again, which a later reset would undo. Four
    // strips of 128 by 128 cover a component of 256 by 256.
    tile.ResetFirstBandDecodedFlag();
    tile.UpdateTotalAreaDecoded(rect);
    tile.FreeCachedDataIfLastBand(level, mMaxRes);
    FinishPlanes(tileIndex, level, *rect, format);
  } else {
    // A tile that cannot be read turns grey and still gives kJP2KOk.
    FillWithMidGrey(tileIndex, *rect, format, /*honourSkipping=*/true);
  }
  discardOnFailure.Dismiss();
  return kJP2KOk;
}
