// Making an image an encoder, and taking it apart again.
#include <algorithm>
#include <cmath>

#include "buffers/buffer_manager.h"
#include "encoder/convex_hull.h"
#include "encoder/encoder_state.h"
#include "encoder/option_checks.h"
#include "encoder/pcrd_info.h"
#include "encoder/pools.h"
#include "encoder/size_model.h"
#include "encoder/written_components.h"
#include "image/image.h"
#include "options/options.h"

namespace {

constexpr int kMiB = 1 << 20;
constexpr int kPagedTotal = 12 * kMiB;
constexpr int kSmallestPage = 10240;
constexpr int kQualityTableSize = 101;

// The image that owns the paged buffer manager and the other process-wide state of encoding.
const IJP2KImage* gActiveEncoder = nullptr;

// Without rate allocation each buffer comes from the host.
void SetUpPagedBuffers(const JP2KEncOpt& options, void* tempStream, JP2KStreamProcsEx* procs) {
  // This comes before the early return, so the manager is set up with a size of 0 and no stream
  // even when no rate is allocated.
  bMgr.InitJP2KBufMgr(0, nullptr, nullptr);
  if (options.rateMode == kJP2KRateNone) return;

  bMgr.InitJP2KBufMgr(kPagedTotal, tempStream, procs);
  // Only the first component decides, and only a depth of exactly 16 counts: 12 bits get the
  // smaller share of coded data.
  const bool deep = options.geometry->bitDepths[0] == 16;
  bMgr.AddNewBufferType(kCodedDataBuffer, kSmallestPage, deep ? 3 * kMiB : 2 * kMiB);
  bMgr.AddNewBufferType(kHullBuffer, kSmallestPage, bMgr.InUse() ? 5 * kMiB : 10 * kMiB);
  bMgr.AddNewBufferType(kCodeBlockInfoBuffer, kSmallestPage, 2 * kMiB);
}

// Over all components, and a third more for the blocks that the edges of the bands cut.
int64_t EstimateCodeBlocksPerTile(const JP2KEncOpt& options) {
  // The shift divides by the area of a code-block. A tile of 1024 x 1024 with 3 components and
  // exponents of 6 and 6 has 3145728 >> 12 = 768 blocks, and the allowance makes that 1021.
  constexpr float kEdgeAllowance = 1.33F;
  const int64_t samples = Area(options.geometry->TileBox(0)) * options.geometry->numComponents;
  const auto blocks = static_cast<float>(samples >> (options.codeBlockWidthExp + options.codeBlockHeightExp));
  return std::llround(blocks * kEdgeAllowance);
}

// Two pools are sized by the tile-components of the whole image, the other two by the code-blocks
// of the first tile alone. For 1021 code-blocks the hull pool is given 44 * 1021 = 44924 bytes.
void MakePools(IJP2KImage& image) {
  constexpr int64_t kPCRDInfoBytesPerTileComponent = 5176;
  constexpr int64_t kImageDataBytesPerTileComponent = 560;
  constexpr int64_t kLengthBytesPerCodeBlock = 3264;
  constexpr int64_t kHullBytesPerCodeBlock = 44;
  const int64_t codeBlocks = EstimateCodeBlocksPerTile(*image.mEncOpt);
  MakePoolOnce(image.mPCRDInfoAllocator, kPCRDInfoBytesPerTileComponent * image.mNumTileComps);
  MakePoolOnce(image.mImageDataAllocator, kImageDataBytesPerTileComponent * image.mNumTileComps);
  MakePoolOnce(image.mLengthsAllocator, kLengthBytesPerCodeBlock * codeBlocks);
  MakePoolOnce(image.mHullAllocator, kHullBytesPerCodeBlock * codeBlocks);
}

// An extra channel has options of its own, because it is always coded reversibly.
void GiveOptions(IJP2KTileComponent& tileComponent, JP2KEncOpt* options, bool isColor) {
  tileComponent.SetIsAlphaChannel(!isColor);
  if (isColor) {
    tileComponent.SetEncodeOptions(options, true, false);
    return;
  }
  auto* own = NewZeroed<JP2KEncOpt>();
  // The tile-component gets the record before it is filled, so the pointer is not lost if cloning
  // throws.
  tileComponent.SetEncodeOptions(own, false, true);
  CloneEncOpt(own, options);
  // This must follow the cloning, which would otherwise bring back the image's own setting.
  own->irreversible = 0;
}

void MakeTileComponents(IJP2KImage& image) {
  for (int component = 0; component < image.mNumComponents; ++component) {
    // The region of interest gets no tile-components, so code that loops over components has to
    // expect null for it.
    if (IsRoiChannel(*image.mEncOpt, component)) continue;
    image.CreateTileComponents(component);
    for (int tile = 0; tile < image.mNumTiles; ++tile) {
      GiveOptions(image.TileComponent(tile, component), image.mEncOpt, IsColorChannel(*image.mEncOpt, component));
    }
  }
}

void MakeSampleInput(IJP2KImage& image) {
  image.mImageInput = NewZeroed<IJP2KImageInput>();
  image.mImageInput->InitIJP2KImageInput(image.mImageDataProcs, image.mGeometry,
                                         CountInterleavedChannels(*image.mEncOpt), image.mGeometry->bitDepths[0]);
}

// One run spans compression and writing, unless each call is to have its own or a search makes its length unknown.
void StartOverallProgress(IJP2KImage& image) {
  const JP2KEncOpt& options = *image.mEncOpt;
  // With 3 compressed components and 4 tiles the run has 12 steps for compression, plus those for
  // writing.
  if (options.progressPerCall != 0 || options.rateMode == kJP2KRateTargetSize) return;
  image.mQuality = options.quality;
  image.JP2KInitProgress(CountCompressedComponents(options, image.mNumComponents) * image.mNumTiles +
                         image.NumProgressionStepsInEncodeImage());
}

}  // namespace

int IJP2KImage::InitEncoderEx(JP2KEncOpt* options, void* stream, void* tempStream, JP2KStreamProcsEx* procs,
                              JP2KClientProcs* client) {
  BeginInitialisation(true, stream, tempStream, client);
  // The whole process can have one encoder at a time, because the paged buffer manager and the
  // extrema of the slopes are global. A second image is turned away until the first has died.
  if (options == nullptr || gActiveEncoder != nullptr) ThrowError(kJP2KInvalidArgument, {kOriginImage, __LINE__});
  mEncOpt = options;
  CheckEncoderOptions(*options);
  CheckSampleSource(*options, mImageDataProcs);
  CheckMetadata(*options);
  ThrowIfFailed(OpenCodeStream(procs), {kOriginImage, __LINE__});
  // This changes the host's own options. It has to come before EnterStage, which records roiMethod
  // as settled; a host that sets another method afterwards fails the later comparison.
  if (options->rateMode == kJP2KRateNone && options->hasROI != 0) options->roiMethod = kJP2KROIRateWeighting;

  // Claimed only after the checks, so an image they reject never holds the place. From here on the
  // guard gives it back on each failure up to Dismiss.
  gActiveEncoder = this;
  ScopeExit undo([&] { DieAsEncoder(); });  // A failed image must not keep other encoders out.
  SetUpPagedBuffers(*options, tempStream, procs);
  ResetGlobalLambdaExtrema();

  AdoptGeometry(options->geometry);
  MakeSampleInput(*this);
  MakePools(*this);
  MakeTileComponents(*this);
  mQualityTable = NewZeroed<int>(kQualityTableSize);
  mEncoderState = NewZeroed<EncoderState>();
  // Needs both the options and the state record allocated just above, since it copies the one into
  // the other.
  EnterStage(*this, EncoderStage::kInitialised);
  mTransparencyCStmSize = mAlphaCStmSize = kSizeUnknown;
  undo.Dismiss();

  mInitialised = true;
  StartOverallProgress(*this);
  return kJP2KOk;
}

// Also runs on a half-built encoder, through the guard in InitEncoderEx. The tile-components go
// first, while the paged buffers and pools that their hulls may lie in still exist.
void IJP2KImage::DieAsEncoder() {
  Destroy(mImageInput);
  DestroyTileComponents();
  // An image that does not own the process-wide state must leave it alone, or it would take the
  // paged buffers from the encoder at work.
  if (gActiveEncoder == this) {
    bMgr.Die();
    gActiveEncoder = nullptr;
  }
  // The pools for rate control and packet headers are not made during initialisation, but they end
  // here with the others.
  for (JP2KBlkAllocator** pool : {&mPCRDInfoAllocator, &mImageDataAllocator, &mRateCtlAllocator, &mPktHdrAllocator,
                                  &mHullAllocator, &mLengthsAllocator}) {
    Destroy(*pool);
  }
  Release(mQualityTable);
  Release(mEncoderState);
}
