// The driver of rate control: it cuts the colour channels to the targets, and keeps the other channels whole.
#include <algorithm>
#include <utility>

#include "encoder/code_block_encoder.h"
#include "encoder/layer_formation.h"
#include "encoder/packet_body.h"
#include "encoder/pcrd_info.h"
#include "encoder/pools.h"
#include "encoder/rate_search.h"
#include "encoder/written_components.h"
#include "image/image.h"

namespace {

// What an error in each output of the component transform adds to the errors of the three colours.
constexpr float kIrreversibleVisualWeights[kWeightedComponents] = {3.9172F, 2.13847F, 2.13847F};
constexpr float kReversibleVisualWeights[kWeightedComponents] = {3.0F, 0.6875F, 0.6875F};

// What the pools are expected to hold.
constexpr int kPoolBytesPerLayerRecord = 34;
constexpr int kPoolBytesPerTileComponent = 80;

// The code-blocks of the colour channels, tile after tile.
class ColorBlocks {
 public:
  explicit ColorBlocks(const IJP2KImage& image)
      : mRecords(int64_t{image.mNumTiles} * CountColorChannels(*image.mEncOpt)), mCounts(mRecords.size()) {
    const int numColors = CountColorChannels(*image.mEncOpt);
    for (int entry = 0; entry < mRecords.size(); ++entry) {
      const IJP2KPCRDInfo& result = *image.TileComponent(entry / numColors, entry % numColors).GetPCRDBlks();
      mRecords[entry] = result.records;
      mCounts[entry] = result.numRecords;
    }
  }

  CodeBlockList List() const { return {mRecords.data(), mCounts.data(), mRecords.size()}; }

 private:
  ScratchArray<JP2KBufID_I*> mRecords;
  ScratchArray<int> mCounts;
};

// Visits the components from `first` up to `end` but for the mask, in the order in which they were compressed.
template <class Visit>
void ForEachTileComponent(const IJP2KImage& image, int first, int end, Visit visit) {
  for (int tile = 0; tile < image.mNumTiles; ++tile) {
    for (int component = first; component < end; ++component) {
      if (!IsRoiChannel(*image.mEncOpt, component)) visit(image.TileComponent(tile, component));
    }
  }
}

// An importance of 1 to 100 gives a weight of 1 to 256.
float RegionWeight(const JP2KEncOpt& options) {
  constexpr float kWeightPerImportance = 2.5757575F;
  constexpr float kWeightOffset = 1.5757576F;
  if (options.hasROI == 0 || options.roiMethod != kJP2KROIRateWeighting) return 1;
  return std::max(1.0F, static_cast<float>(options.roiImportance) * kWeightPerImportance - kWeightOffset);
}

JP2KBlkAllocator* LayerRecordPool(IJP2KImage& image, const CodeBlockList& blocks, int numLayers) {
  return MakePoolOnce(image.mRateCtlAllocator, blocks.NumBlocks() * kPoolBytesPerLayerRecord * numLayers);
}

// The last layer of a search takes every pass. Unless that is wanted, one more layer follows those that are written.
int SearchForBytes(IJP2KImage& image, const CodeBlockList& blocks, const int* targets) {
  const JP2KEncOpt& options = *image.mEncOpt;
  const bool dropsPasses = options.keepEverything == 0 && targets[options.layers - 1] < image.mRawColourDataLen;
  const int numLayers = options.layers + (dropsPasses ? 1 : 0);
  return PCRDOptimize_comp(blocks.records, blocks.counts, blocks.numTileComps, numLayers, RegionWeight(options),
                           targets, image.mProgress, LayerRecordPool(image, blocks, numLayers));
}

int SearchForPSNR(IJP2KImage& image, const CodeBlockList& blocks) {
  constexpr int kNumLayers = 2;  // The second takes what the first leaves, and is not written.
  const JP2KEncOpt& options = *image.mEncOpt;
  const float targets[kNumLayers] = {options.targetPSNR, kPerfectPSNR};
  const int compCounts[kWeightedComponents] = {image.mNumTiles, image.mNumTiles, image.mNumTiles};
  const int64_t numSamples = CountColorChannels(options) * Area(image.mGeometry->ImageBox());
  const float* visualWeights = options.irreversible != 0 ? kIrreversibleVisualWeights : kReversibleVisualWeights;
  return PCRDOptimize_comp(blocks.records, blocks.counts, blocks.numTileComps, kNumLayers, RegionWeight(options),
                           targets, numSamples, image.GetBitDepths()[0], compCounts, visualWeights,
                           image.EncodesWithComponentTransform(), image.mProgress,
                           LayerRecordPool(image, blocks, kNumLayers));
}

void AddUpColorLayers(IJP2KImage& image) {
  const int numColors = CountColorChannels(*image.mEncOpt);
  const int layers = image.mEncOpt->layers;
  JP2KBlkAllocator* pool =
      MakePoolOnce(image.mPktHdrAllocator, int64_t{image.mNumTileComps} * kPoolBytesPerTileComponent);
  ForEachTileComponent(image, 0, numColors, [](IJP2KTileComponent& part) { part.GetPCRDBlks()->FreeLayerTotals(); });
  ForEachTileComponent(image, 0, numColors, [&](IJP2KTileComponent& part) {
    IJP2KPCRDInfo& result = *part.GetPCRDBlks();
    result.ResetLayerTotals(layers, pool);
    const LockedBuffer<const __codeblkencinfo__> records(result.records);
    FindLayeredBitStreamLength(records.data(), result.numRecords, layers, result.layerLengths, false);
  });
}

int CutColorChannels(IJP2KImage& image, const int* byteTargets) {
  const ColorBlocks blocks(image);
  const int result = image.mEncOpt->rateMode == kJP2KRatePSNR ? SearchForPSNR(image, blocks.List())
                                                              : SearchForBytes(image, blocks.List(), byteTargets);
  if (result == kJP2KOk) AddUpColorLayers(image);
  return result;
}

}  // namespace

int IJP2KImage::PCRDOptimize() {
  RequireCompressed();
  const bool cuts = mEncOpt->rateMode != kJP2KRateNone;
  const int firstWhole = cuts ? CountColorChannels(*mEncOpt) : 0;

  int* byteTargets = nullptr;
  const ScopeExit freeTargets([&] { Release(byteTargets); });
  if (cuts) ComputeNumLayersAndRawPCRDLayerBitrates(&byteTargets, &mEncOpt->layers, mEncOpt->layers);

  // A cancel leaves the layers of an earlier run in force, but whatever is thrown leaves them half replaced.
  const bool wasAllocated = std::exchange(mRateAllocated, false);
  // The whole channels let go of theirs first, since a pool uses its memory again only once all of it has come back.
  ForEachTileComponent(*this, firstWhole, mNumComponents,
                       [](IJP2KTileComponent& part) { part.GetPCRDBlks()->ForgetLayers(); });
  const int result = cuts ? CutColorChannels(*this, byteTargets) : kJP2KOk;
  ForEachTileComponent(*this, firstWhole, mNumComponents,
                       [&](IJP2KTileComponent& part) { part.KeepEveryPass(mEncOpt->layers); });
  mRateAllocated = wasAllocated;

  ThrowIfFailed(result, {kOriginImage, __LINE__});
  return kJP2KOk;
}
