// Compression of tiles: the host's samples go in, and each tile-component is left with its coded code-blocks.
#include "encoder/compression.h"

#include <climits>

#include "encoder/convex_hull.h"
#include "encoder/encoder_state.h"
#include "encoder/pcrd_info.h"
#include "encoder/size_model.h"
#include "encoder/written_components.h"
#include "image/image.h"
#include "transform/wavelet_plane.h"

namespace {

// What the tile-components of a tile borrow, one after the other, while they are compressed.
struct SharedPlanes {
  // Both planes outlive the tile-components that borrow them, so one allocation serves them in
  // turn.
  Scoped<IJP2KImageData> scratch;
  Scoped<IJP2KImageData> roiMask;
};

void MakeScratch(const IJP2KImage& image, IJP2KImageData& scratch) {
  const JP2KRect largestTile = image.mGeometry->TileBox(0);
  const int size = CheckedSize(WaveletScratchSize(Width(largestTile), Height(largestTile)), sizeof(float));
  scratch.InitIJP2KImageData(Width(largestTile), Height(largestTile), sizeof(float), kJP2KFloatSamples,
                             JP2KAllocBuf(size));
}

// The mask is the region component's samples for this same tile. It replaces the previous tile's
// mask, so it has to be fetched before any component of the tile is compressed.
void FetchMask(IJP2KImage& image, int tile, IJP2KImageData& mask) {
  const int component = image.mEncOpt->roiComponent;
  const JP2KRect box = image.mGeometry->TileBox(tile);
  mask.ReplaceSamples(OwnedBuffer(image.FetchSamples(tile, component)), Width(box), Height(box),
                      image.GetBitDepths()[component]);
}

void CompressTileComponent(IJP2KTileComponent& tileComponent, SharedPlanes& shared) {
  // Set up before anything is lent, so that the tile-component lets go of the borrowed planes even
  // if Compress throws; otherwise it would keep pointers to planes that die with the caller.
  ScopeExit takeBack([&] {
    tileComponent.SetScratchPad(nullptr);
    tileComponent.SetROIMask(nullptr);
  });
  tileComponent.SetScratchPad(&shared.scratch);
  tileComponent.SetROIMask(&shared.roiMask);
  tileComponent.EmptyOutputImage();  // Where previews will go.
  // Created on first use and kept for later compressions of the same tile-component.
  if (tileComponent.GetProgData() == nullptr)
    tileComponent.SetProgData(tileComponent.GetParentImagePtr()->NewImageData());
  tileComponent.Compress();
}

template <class Visit>
void ForEachTileComponent(const IJP2KImage& image, int tile, Visit visit) {
  for (int component = 0; component < image.mNumComponents; ++component) {
    // Tile-components that do not exist are passed over, so visitors get a valid reference.
    if (IJP2KTileComponent* tileComponent = image.GetTileComponent(tile, component)) visit(*tileComponent, component);
  }
}

void FreeResults(const IJP2KImage& image, int tile) {
  ForEachTileComponent(image, tile, [](IJP2KTileComponent& tileComponent, int) { tileComponent.FreePcrdBlks(); });
}

// Adds a tile's results to the image's totals, or with a `sign` of -1 takes them out.
void CountResults(IJP2KImage& image, int tile, int sign) {
  // Summed in 64 bits so that the total can exceed INT_MAX and be caught. The test precedes every
  // write to the image, so a throw leaves the totals and the count of tiles unchanged.
  int64_t allBytes = image.mRawDataLen;
  int64_t colorBytes = image.mRawColourDataLen;
  ForEachTileComponent(image, tile, [&](const IJP2KTileComponent& tileComponent, int component) {
    const int bytes = sign * tileComponent.GetRawDatalen();
    allBytes += bytes;
    if (IsColorChannel(*image.mEncOpt, component)) colorBytes += bytes;
  });
  if (allBytes > INT_MAX) ThrowError(kJP2KOverflow, {kOriginImage, __LINE__});
  image.mRawDataLen = static_cast<int>(allBytes);
  image.mRawColourDataLen = static_cast<int>(colorBytes);
  image.mEncoderState->tilesHeld += sign;
  // Holds only while every tile has results: with 4 tiles, dropping one leaves 3 held and clears
  // the flag.
  image.mCompressed = image.mEncoderState->tilesHeld == image.mNumTiles;
}

// Calls `afterEach` for each tile-component that it has compressed. A failure leaves the tile without results.
template <class AfterEach>
void CompressOneTile(IJP2KImage& image, int tile, SharedPlanes& shared, AfterEach afterEach) {
  const JP2KEncOpt& options = *image.mEncOpt;
  // Once the headers are out, it is settled which components are written.
  const bool onlyWritten = image.mEncoderState->stage == EncoderStage::kTileByTile;
  // The source samples are released on success and on failure. Being declared first, this guard
  // runs last, after `undo` has freed any results.
  const ScopeExit releaseSources([&] {
    ForEachTileComponent(image, tile, [](IJP2KTileComponent& tileComponent, int) { tileComponent.ReleaseOrigImage(); });
  });
  ScopeExit undo([&] { FreeResults(image, tile); });

  if (options.hasROI != 0) FetchMask(image, tile, shared.roiMask);
  // The colour transform mixes components, so it has to be done for the whole tile before the
  // first component is compressed.
  image.ForwardCompTransform(tile, image.mNumComponents);
  ForEachTileComponent(image, tile, [&](IJP2KTileComponent& tileComponent, int component) {
    // Leaves the lambda, not the loop: only this component is skipped, and `afterEach` is not
    // called for it.
    if (onlyWritten && !IsWritten(options, component)) return;
    CompressTileComponent(tileComponent, shared);
    afterEach();
  });
  // Counting can throw on overflow, so it comes while `undo` is still armed; a tile that was not
  // counted must not keep its results, or the totals would no longer match.
  CountResults(image, tile, 1);
  undo.Dismiss();
}

void BeginCompression(IJP2KImage& image) {
  const EncoderStage stage = image.mEncoderState->stage;
  RequireInOrder(stage != EncoderStage::kWritten, __LINE__);
  // Tile-by-tile writing keeps its stage, because CompressOneTile relies on it to skip components
  // that are not written.
  if (stage != EncoderStage::kTileByTile) EnterStage(image, EncoderStage::kCompressing);
}

void CompressEveryTile(IJP2KImage& image) {
  SharedPlanes shared;
  MakeScratch(image, shared.scratch);
  // One step per compressed tile-component: 3 components in 4 tiles make 12 steps.
  image.JP2KInitProgress(CountCompressedComponents(*image.mEncOpt, image.mNumComponents) * image.mNumTiles);
  int steps = 0;
  // Cancelling is noticed between tile-components. The throw passes through CompressOneTile, which
  // frees what the current tile had so far.
  const auto reportStep = [&] {
    if (image.CancelTask()) {
      image.JP2KClearProgress();
      ThrowError(kJP2KCancelled, {kOriginImage, __LINE__});
    }
    image.JP2KUpdateProgress(++steps);
  };
  for (int tile = 0; tile < image.mNumTiles; ++tile) CompressOneTile(image, tile, shared, reportStep);
  image.JP2KUpdateProgress(steps);
}

}  // namespace

// Component 0 is a colour channel, and so always compressed.
bool HoldsResults(const IJP2KImage& image, int tile) { return image.TileComponent(tile, 0).GetPCRDBlks() != nullptr; }

// A tile without results is left alone, so dropping it twice does not lower the totals twice.
void DropResults(IJP2KImage& image, int tile) {
  if (!HoldsResults(image, tile)) return;
  image.mRateAllocated = false;
  image.mTransparencyCStmSize = image.mAlphaCStmSize = kSizeUnknown;
  ForEachTileComponent(image, tile, [](const IJP2KTileComponent& tileComponent, int) {
    if (IJP2KPCRDInfo* result = tileComponent.GetPCRDBlks()) result->ForgetLayers();
  });
  // The totals come down while the results still exist; freeing them first would take away what is
  // being counted.
  CountResults(image, tile, -1);
  FreeResults(image, tile);
  // The pools serve all tiles and are reset as a whole, so they must wait until no tile holds
  // results.
  if (image.mEncoderState->tilesHeld > 0) return;

  // With the last results gone, nothing points into the pools that served them.
  for (JP2KBlkAllocator* pool : {image.mPCRDInfoAllocator, image.mHullAllocator, image.mLengthsAllocator,
                                 image.mRateCtlAllocator, image.mPktHdrAllocator}) {
    if (pool != nullptr) pool->ResetBlkAllocator();
  }
  ResetGlobalLambdaExtrema();
}

void DropAllResults(IJP2KImage& image) {
  for (int tile = 0; tile < image.mNumTiles; ++tile) DropResults(image, tile);
}

// Old results go first, so the totals restart without them. Done is reached only if nothing has
// thrown, which is how `work` tells success from failure.
int IJP2KImage::CompressImage() {
  RequireUsableEncoder();
  BeginCompression(*this);
  UnfinishedWork work(*this);
  DropAllResults(*this);
  RunAndFinish([&] { CompressEveryTile(*this); }, [&] { EndPerCallProgress(*this); });
  work.Done();
  return kJP2KOk;
}

int IJP2KImage::CompressTile(int tile) {
  RequireUsableEncoder();
  RequireTile(tile);
  BeginCompression(*this);
  // Dropping the tile's old results first lets it be compressed again without being counted twice;
  // the other tiles keep theirs.
  DropResults(*this, tile);
  SharedPlanes shared;
  MakeScratch(*this, shared.scratch);
  // The empty callback means that compressing a single tile neither reports progress nor checks
  // for cancelling here.
  CompressOneTile(*this, tile, shared, [] {});
  return kJP2KOk;
}
