// Allocates the rate and tells how long the file will be; for a target size, again and again until that is met.
#include <algorithm>
#include <cstdlib>

#include "base/scope_guards.h"
#include "encoder/option_checks.h"
#include "encoder/output.h"
#include "encoder/size_model.h"
#include "image/image.h"
#include "options/options.h"

namespace {

constexpr int kMostAttempts = 5;
constexpr int kTargetSizeProgressSteps = 3;

// A file may miss its target by a share of it, up to so many bytes.
constexpr double kSizeTolerance = 0.005;
constexpr int kSizeWindow = 512;
constexpr double kSmallFileTolerance = 0.01;
constexpr int kSmallFileWindow = 400;

struct Allocation {
  int colorBytes;  // Of coded data.
  int packetHeaderBytes;
  int64_t fileBytes;
};

// One run of rate control. What it gives the colour channels becomes the byte budget.
Allocation Allocate(IJP2KImage& image) {
  JP2KEncOpt& options = *image.mEncOpt;
  if (options.rateMode != kJP2KRateNone) options.layers = 1;
  image.PCRDOptimize();
  image.mRateAllocated = true;

  int colorBytes = 0;
  for (int component = 0; component < CountColorChannels(options); ++component) {
    for (int tile = 0; tile < image.mNumTiles; ++tile) {
      colorBytes += image.TileComponent(tile, component).GetApproxDataLen();
    }
  }
  options.byteBudget = colorBytes;
  const int headerBytes = image.CreatePktHeadersForFileLengthEstimation();
  return {colorBytes, headerBytes,
          MeasureFixedBytes(image) + MarkerBytes(image) + headerBytes + colorBytes + WrittenExtraDataBytes(image)};
}

// Packet headers grow about half as fast as the data. With small code-blocks they take much of any correction.
int CorrectedBudget(const Allocation& allocation, int64_t shortfall) {
  const double data = std::max(1, allocation.colorBytes);
  const double change = static_cast<double>(shortfall) * data / (data + allocation.packetHeaderBytes / 2.0);
  return static_cast<int>(std::clamp<double>(allocation.colorBytes + change, 0, INT32_MAX));
}

bool IsCloseEnough(int64_t length, int64_t target) {
  const auto within = [&](double share, int bytes) {
    const auto miss = static_cast<double>(std::abs(length - target));
    return miss <= share * static_cast<double>(target) && miss <= bytes;
  };
  return within(kSizeTolerance, kSizeWindow) || within(kSmallFileTolerance, kSmallFileWindow);
}

Allocation SearchForTargetSize(IJP2KImage& image) {
  JP2KEncOpt& options = *image.mEncOpt;
  const int64_t target = static_cast<unsigned int>(options.targetSize);
  for (int attempt = 1;; ++attempt) {
    const Allocation allocation = Allocate(image);
    options.quality = std::clamp(PercentOfColorData(image, allocation.colorBytes), 1, kFullQuality);

    const int64_t shortfall = target - allocation.fileBytes;
    const bool atLimit = shortfall > 0 ? allocation.colorBytes >= image.mRawColourDataLen
                                       : allocation.colorBytes <= MinimumColorBytes(image);
    if (atLimit || attempt == kMostAttempts || IsCloseEnough(allocation.fileBytes, target)) return allocation;
    options.byteBudget = CorrectedBudget(allocation, shortfall);
  }
}

}  // namespace

int IJP2KImage::GetDecodedImage(int quality, int* outLength, float* outPSNR) {
  RequireCompressed();
  if (outLength == nullptr || outPSNR == nullptr) ThrowError(kJP2KInvalidArgument, {kOriginImage, __LINE__});
  *outLength = 0;
  *outPSNR = kUnknownPSNR;
  CheckQuality(*mEncOpt, quality);
  if (FollowsQuality(mEncOpt->rateMode)) mQuality = quality;

  const bool searches = mEncOpt->rateMode == kJP2KRateTargetSize;
  const int steps = searches ? kTargetSizeProgressSteps : GetNumQualitiesEmbedded();
  JP2KInitProgress(steps);

  // A budget that a failed search left behind would be taken for the host's, and keep EncodeImage from searching.
  ScopeExit forgetBudget([&] { mEncOpt->byteBudget = kNoByteBudget; });
  mEncOpt->byteBudget = kNoByteBudget;
  const Allocation allocation = searches ? SearchForTargetSize(*this) : Allocate(*this);
  forgetBudget.Dismiss();

  JP2KUpdateProgress(steps);
  if (mEncOpt->progressPerCall != 0) JP2KClearProgress();
  *outLength =
      std::max(std::min(ReportableLength(allocation.fileBytes), GetMaxCodeStreamLength()), GetMinCodeStreamLength());
  return kJP2KOk;
}
