// From the host's request, in any rate mode, to the bytes of coded colour data that each layer may hold.
#include <algorithm>

#include "base/scope_guards.h"
#include "encoder/encoder_state.h"
#include "encoder/size_model.h"
#include "encoder/written_components.h"
#include "image/image.h"

namespace {

// By quality: the bytes that a codestream is expected to take for each byte of its coded data.
constexpr float HeuristicBsLenFactors[kFullQuality + 1] = {
    1.092023F,  1.092023F,  1.06029F,   1.0492299F, 1.0451365F, 1.041082F,  1.0378377F, 1.0356867F, 1.0338826F,
    1.0323474F, 1.0308495F, 1.0297831F, 1.0283533F, 1.0273108F, 1.0264156F, 1.0258902F, 1.0252802F, 1.0244455F,
    1.0235577F, 1.0229266F, 1.0222998F, 1.0216801F, 1.0212301F, 1.0207107F, 1.0202606F, 1.0198921F, 1.0194722F,
    1.0190228F, 1.0184733F, 1.0180571F, 1.0176594F, 1.0173074F, 1.0170021F, 1.0167112F, 1.0164552F, 1.0161632F,
    1.0158685F, 1.0155991F, 1.015363F,  1.0151383F, 1.0149654F, 1.0147722F, 1.0145928F, 1.0143955F, 1.0141522F,
    1.0139393F, 1.0137223F, 1.0135404F, 1.0133793F, 1.01321F,   1.0129917F, 1.0128212F, 1.0126673F, 1.0125452F,
    1.0124444F, 1.0122893F, 1.0121466F, 1.0120207F, 1.0119002F, 1.0117563F, 1.011601F,  1.0114545F, 1.0113301F,
    1.011199F,  1.0110465F, 1.0097556F, 1.0096424F, 1.0095286F, 1.0094423F, 1.0093213F, 1.009237F,  1.0091358F,
    1.0090555F, 1.0089455F, 1.0088655F, 1.0087638F, 1.0086833F, 1.008591F,  1.0085021F, 1.0084112F, 1.0083525F,
    1.0082794F, 1.0082173F, 1.0081264F, 1.0080587F, 1.007975F,  1.0079024F, 1.0078417F, 1.0077888F, 1.0077232F,
    1.0076426F, 1.0075843F, 1.0075158F, 1.0074528F, 1.0073951F, 1.0073394F, 1.0072918F, 1.0072268F, 1.007182F,
    1.0071201F, 1.0070634F};

// What the modes that do without a search set aside for the boxes and the main header.
constexpr int kHeaderAllowance = 90;

// And for packet headers: 0.02 bits for each pixel, shared evenly by the components.
int64_t PacketAllowance(const IJP2KImage& image, int components) {
  constexpr int kPixelsPerByte = 400;
  return Area(image.mGeometry->ImageBox()) * components / (int64_t{kPixelsPerByte} * image.mNumComponents);
}

int64_t BytesAtBitRate(const IJP2KImage& image, unsigned int bitsPerPixel) {
  return Area(image.mGeometry->ImageBox()) * bitsPerPixel / 8;
}

int64_t TilePartBytes(const IJP2KImage& image, int tilePartsPerTile) {
  return int64_t{kTilePartHeaderBytes} * tilePartsPerTile * image.mNumTiles;
}

// What is left of a length once the other parts have had theirs.
unsigned int Remainder(unsigned int length, int64_t otherBytes) {
  return static_cast<unsigned int>(std::clamp<int64_t>(length - otherBytes, 0, UINT32_MAX));
}

int64_t BytesAtQuality(int raw, int quality) {
  // Single precision could lose the last bytes of a large image.
  if (quality >= kFullQuality) return raw;
  return static_cast<int64_t>(static_cast<float>(quality) / kFullQuality * static_cast<float>(raw));
}

int WithinLimits(const IJP2KImage& image, int64_t budget) {
  return static_cast<int>(std::clamp<int64_t>(budget, MinimumColorBytes(image), image.mRawColourDataLen));
}

// Also reports the quality that the budget amounts to. A budget beyond the coded data writes all of it, which is no
// more than a quality of 100.
int BudgetForTargetSize(IJP2KImage& image) {
  JP2KEncOpt& options = *image.mEncOpt;
  if (options.byteBudget != kNoByteBudget) {
    options.quality = std::clamp(PercentOfColorData(image, options.byteBudget) - 1, 1, kFullQuality);
    return options.byteBudget;
  }
  const int order = options.progressionOrder;
  const int tileParts = order == kJP2KOrderLRCP ? 1 : TilePartsPerTile(options, image.mNumComponents, order);
  const int extraBytes = image.mRateAllocated ? WrittenExtraStreamBytes(image) : WrittenExtraDataBytes(image);
  return image.FindHeuristicBsLen(
      Remainder(options.targetSize, extraBytes + TilePartBytes(image, tileParts) + kNominalFixedBytes));
}

int64_t RequestedBudget(IJP2KImage& image) {
  const JP2KEncOpt& options = *image.mEncOpt;
  switch (options.rateMode) {
    case kJP2KRateTargetSize: return BudgetForTargetSize(image);
    case kJP2KRateFileSize: return options.fileSize - PacketAllowance(image, CountColorChannels(options));
    case kJP2KRateBitsPerPixel:
      return BytesAtBitRate(image, options.bitsPerPixel) - WrittenExtraDataBytes(image) -
             TilePartBytes(image, image.mNumComponents) - kHeaderAllowance -
             PacketAllowance(image, image.mNumComponents);
    case kJP2KRateColorBitsPerPixel:
      return BytesAtBitRate(image, options.colorBitsPerPixel) - PacketAllowance(image, CountColorChannels(options));
    default: return BytesAtQuality(image.mRawColourDataLen, image.mQuality);
  }
}

int QualityOfLastLayer(const IJP2KImage& image, int budget) {
  if (image.mEncOpt->keepEverything != 0) return kFullQuality;
  const int quality =
      image.mEncOpt->rateMode == kJP2KRateTargetSize ? PercentOfColorData(image, budget) : image.mQuality;
  return std::clamp(quality, 1, kFullQuality);
}

// Sets the targets of the layers before the last, at even steps of quality, and returns how many they are.
int PlanLowerLayers(IJP2KImage& image, int budget, int requested, int* targets) {
  constexpr int kLeastLayerBytes = 100;
  const int lastQuality = QualityOfLastLayer(image, budget);
  if (budget <= kLeastLayerBytes || requested < 2) return 0;

  const int step = std::max(1, lastQuality / requested);
  int count = 0;
  for (int quality = 1, previous = 0; quality < lastQuality && previous < budget; quality += step) {
    const int bytes = image.ComputeRawPCRDBitstreamSizeGivenQuality(quality);
    if (bytes - previous > kLeastLayerBytes) targets[count++] = bytes;
    previous = bytes;
  }
  return count;
}

// The budget that rate control would start from. Working it out may set options, which belong to the host and decide
// what is written, so they are put back as they were: asking changes no file. Before there are data it would be 0.
int BudgetInQuestion(IJP2KImage& image) {
  JP2KEncOpt& options = *image.mEncOpt;
  const bool hasData = image.mCompressed && image.mEncoderState->stage != EncoderStage::kTileByTile;
  if (!hasData || options.byteBudget != kNoByteBudget) return options.byteBudget;
  const ScopeExit restore([&options, saved = options] { options = saved; });
  return image.ComputeDesiredRawBitstreamSize();
}

}  // namespace

int IJP2KImage::FindHeuristicBsLen(unsigned int total) {
  constexpr float kCaution = 0.1F;  // Expects this much more overhead than the table says.
  constexpr double kBackOff = 1.1;  // A length that may not hold everything starts this far below it.

  const bool holdsEverything = mEncOpt->rateMode == kJP2KRateTargetSize &&
                               static_cast<unsigned int>(mEncOpt->targetSize) >= int64_t{GetMaxCodeStreamLength()};
  int64_t budget = mRawColourDataLen;
  if (!holdsEverything) {
    const float factor = HeuristicBsLenFactors[std::clamp(PercentOfColorData(*this, total) - 1, 1, kFullQuality)];
    budget = static_cast<int64_t>(static_cast<float>(total) / (factor + (factor - 1) * kCaution));
    if (budget > mRawColourDataLen) budget = static_cast<int64_t>(mRawColourDataLen / kBackOff);
  }
  mEncOpt->quality = PercentOfColorData(*this, budget);
  return static_cast<int>(budget);
}

int IJP2KImage::ComputeQualityForTotalStreamLength(unsigned int total) {
  const int64_t otherBytes = WrittenExtraDataBytes(*this) + TilePartBytes(*this, 1) + kHeaderAllowance;
  return PercentOfColorData(*this, FindHeuristicBsLen(Remainder(total, otherBytes)));
}

int IJP2KImage::ComputeDesiredRawBitstreamSize() {
  return mEncOpt->keepEverything != 0 ? mRawColourDataLen : WithinLimits(*this, RequestedBudget(*this));
}

int IJP2KImage::ComputeRawPCRDBitstreamSizeGivenQuality(int quality) {
  return WithinLimits(*this, BytesAtQuality(mRawColourDataLen, quality));
}

int IJP2KImage::ComputeNumLayersAndRawPCRDLayerBitrates(int** targets, int* numLayers, int requested) {
  *targets = nullptr;
  if (mEncOpt->rateMode == kJP2KRatePSNR) {
    *numLayers = 1;
    return kJP2KOk;
  }
  const int budget = ComputeDesiredRawBitstreamSize();
  ScratchArray<int> planned(kFullQuality + 1);
  const int last = PlanLowerLayers(*this, budget, requested, planned.data());
  planned[last] = budget;
  // The target of a further layer, which takes the rest and is not counted.
  if (budget != mRawColourDataLen) planned[last + 1] = mRawColourDataLen;
  *numLayers = last + 1;
  *targets = planned.release();
  return kJP2KOk;
}

int IJP2KImage::GetNumQualitiesEmbedded() {
  RequireUsableEncoder();
  return 0;
}

int* IJP2KImage::FindQualityNumbersEmbedded(int* count) {
  constexpr int kTinyBudget = 100;
  if (count == nullptr) ThrowError(kJP2KInvalidArgument, {kOriginImage, __LINE__});
  *count = GetNumQualitiesEmbedded();
  if (BudgetInQuestion(*this) <= kTinyBudget) mQualityTable[0] = mQuality;
  return mQualityTable;
}
