// Compression of tiles: the host's samples go in, and each tile-component is left with its coded code-blocks.
#include "encoder/compression.h"

#include <climits>

#include "encoder/encoder_state.h"
#include "encoder/written_components.h"
#include "image/image.h"
#include "transform/wavelet_plane.h"

namespace {

// What the tile-components of a tile borrow, one after the other, while they are compressed.
struct SharedPlanes {
  Scoped<IJP2KImageData> scratch;
  Scoped<IJP2KImageData> roiMask;
};

void MakeScratch(const IJP2KImage& image, IJP2KImageData& scratch) {
  const JP2KRect largestTile = image.mGeometry->TileBox(0);
  const int size = CheckedSize(WaveletScratchSize(Width(largestTile), Height(largestTile)), sizeof(float));
  scratch.InitIJP2KImageData(Width(largestTile), Height(largestTile), sizeof(float), kJP2KFloatSamples,
                             JP2KAllocBuf(size));
}

void FetchMask(IJP2KImage& image, int tile, IJP2KImageData& mask) {
  const int component = image.mEncOpt->roiComponent;
  const JP2KRect box = image.mGeometry->TileBox(tile);
  mask.ReplaceSamples(OwnedBuffer(image.FetchSamples(tile, component)), Width(box), Height(box),
                      image.GetBitDepths()[component]);
}

void CompressTileComponent(IJP2KTileComponent& tileComponent, SharedPlanes& shared) {
  ScopeExit takeBack([&] {
    tileComponent.SetScratchPad(nullptr);
    tileComponent.SetROIMask(nullptr);
  });
  tileComponent.SetScratchPad(&shared.scratch);
  tileComponent.SetROIMask(&shared.roiMask);
  tileComponent.EmptyOutputImage();  // Where previews will go.
  tileComponent.Compress();
}

void AddToRawLengths(IJP2KImage& image, int component, int length) {
  if (length > INT_MAX - image.mRawDataLen) ThrowError(kJP2KOverflow, {kOriginImage, __LINE__});
  image.mRawDataLen += length;
  if (IsColorChannel(*image.mEncOpt, component)) image.mRawColourDataLen += length;
}

// Calls `afterEach` for each tile-component that it has compressed.
template <class AfterEach>
void CompressNextTile(IJP2KImage& image, SharedPlanes& shared, AfterEach afterEach) {
  const JP2KEncOpt& options = *image.mEncOpt;
  EncoderState& state = *image.mEncoderState;
  const int tile = state.tilesCompressed;
  // Tile by tile, it is settled which components are written, and nothing needs totals, which could overflow.
  const bool keepsResults = state.stage != EncoderStage::kTileByTile;
  ScopeExit releaseSources([&] {
    for (int component = 0; component < image.mNumComponents; ++component) {
      if (!IsRoiChannel(options, component)) image.TileComponent(tile, component).ReleaseOrigImage();
    }
  });

  if (options.hasROI != 0) FetchMask(image, tile, shared.roiMask);
  image.ForwardCompTransform(tile, image.mNumComponents);
  for (int component = 0; component < image.mNumComponents; ++component) {
    if (keepsResults ? IsRoiChannel(options, component) : !IsWritten(options, component)) continue;
    IJP2KTileComponent& tileComponent = image.TileComponent(tile, component);
    CompressTileComponent(tileComponent, shared);
    if (keepsResults) AddToRawLengths(image, component, tileComponent.GetRawDatalen());
    afterEach();
  }
  image.mCompressed = ++state.tilesCompressed == image.mNumTiles;
}

void CompressEveryTile(IJP2KImage& image) {
  SharedPlanes shared;
  MakeScratch(image, shared.scratch);
  image.JP2KInitProgress(CountCompressedComponents(*image.mEncOpt, image.mNumComponents) * image.mNumTiles);
  int steps = 0;
  const auto reportStep = [&] {
    if (image.CancelTask()) {
      image.JP2KClearProgress();
      ThrowError(kJP2KCancelled, {kOriginImage, __LINE__});
    }
    image.JP2KUpdateProgress(++steps);
  };
  while (!image.mCompressed) CompressNextTile(image, shared, reportStep);
  image.JP2KUpdateProgress(steps);
}

}  // namespace

void CompressNextTile(IJP2KImage& image) {
  SharedPlanes shared;
  MakeScratch(image, shared.scratch);
  CompressNextTile(image, shared, [] {});
}

int IJP2KImage::CompressImage() {
  RequireUsableEncoder();
  RequireInOrder(mEncoderState->stage == EncoderStage::kInitialised, __LINE__);
  EnterStage(*this, EncoderStage::kCompressing);
  UnfinishedWork work(*this);
  RunAndFinish([&] { CompressEveryTile(*this); }, [&] { EndPerCallProgress(*this); });
  work.Done();
  return kJP2KOk;
}

int IJP2KImage::CompressTile(int tile) {
  RequireUsableEncoder();
  RequireTile(tile);
  RequireInOrder(tile == mEncoderState->tilesCompressed, __LINE__);
  // Once the headers are out, a tile that is compressed must also be written.
  RequireInOrder(mEncoderState->stage != EncoderStage::kTileByTile, __LINE__);
  EnterStage(*this, EncoderStage::kCompressing);
  UnfinishedWork work(*this);
  CompressNextTile(*this);
  work.Done();
  return kJP2KOk;
}
