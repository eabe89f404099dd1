/*
 * Refuses encoder options, callbacks and metadata that cannot be encoded, by throwing at the first
 * check that fails. CheckEncoderOptions runs the groups in a fixed order, geometry first, because
 * the later ones dereference the geometry and count its components. The quality of a call, the
 * sample callbacks and the metadata have entry points of their own. CheckMetadata has no rules
 * here but tries out the real box writer.
 */
#include "encoder/option_checks.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>

#include "base/exception.h"
#include "boxes/file_preamble.h"
#include "encoder/size_model.h"
#include "encoder/written_components.h"
#include "geometry/image_geometry.h"
#include "markers/markers.h"
#include "stream/bit_writer.h"
#include "transform/step_sizes.h"

namespace {

constexpr int kMaxComponents = 16384;      // ISO/IEC 15444-1 Table A.9.
constexpr int kMaxCodeBlockHeightExp = 5;  // The block coder keeps a column in one 32-bit word.
constexpr int kTransformedChannels = 3;
// Coefficients reach the block coder as floats, which hold 24 bits. The RCT adds one bit to the depth, and the 5/3
// filters a little more than three to its magnitude.
constexpr int kMaxLosslessDepth = 20;
constexpr int kMostImportance = 100;  // Rate control weighs such a region 256 times its background.

// Throws on failure, so statements after a call may rely on its condition. The condition itself is
// evaluated before the call, which is why a null test and the accesses it guards must share one &&
// expression.
void Require(bool condition, int code, int line) {
  if (!condition) ThrowError(code, {kOriginImage, line});
}

bool IsWithin(int value, int low, int high) { return value >= low && value <= high; }

bool AreFlags(std::initializer_list<int> values) {
  return std::all_of(values.begin(), values.end(), [](int value) { return IsWithin(value, 0, 1); });
}

// With a count of 0 the result is true and depths[0] is not read.
bool FirstDepthsAreEqual(const IJP2KImageGeometry& geometry, int count) {
  const int* depths = geometry.bitDepths;
  return std::all_of(depths, depths + count, [&](int depth) { return depth == depths[0]; });
}

void CheckGeometry(const IJP2KImageGeometry* geometry) {
  // The null test must stay first and the component count must be settled here, since the loop
  // below indexes the per-component arrays by it.
  Require(geometry != nullptr && IsWithin(geometry->numComponents, 1, kMaxComponents) &&
              !geometry->ParamsAreInConsistent() && !IsEmpty(geometry->ImageBox()),
          kJP2KInvalidArgument, __LINE__);
  Require(geometry->Xsiz <= kMaxImageSize && geometry->Ysiz <= kMaxImageSize, kJP2KOverflow, __LINE__);
  Require(geometry->NumTiles() <= kMaxTiles, kJP2KOverflow, __LINE__);
  // The tile grid cannot begin after the image does, so it is at the origin too.
  Require(geometry->XOsiz == 0 && geometry->YOsiz == 0, kJP2KNotSupported, __LINE__);
  for (int component = 0; component < geometry->numComponents; ++component) {
    Require(geometry->bitDepths[component] >= 1, kJP2KInvalidArgument, __LINE__);
    // This limit is derived from the 5/3 filter but applies to both filters. A depth of 0 is
    // invalid, while 21 is merely unsupported.
    Require(geometry->bitDepths[component] <= kMaxLosslessDepth, kJP2KNotSupported, __LINE__);
    Require(geometry->XRsiz[component] == 1 && geometry->YRsiz[component] == 1, kJP2KNotSupported, __LINE__);
  }
}

void CheckChannels(const JP2KEncOpt& options) {
  const int last = options.geometry->numComponents - 1;
  const int numColors = CountColorChannels(options);
  Require(numColors >= 1 && AreFlags({options.hasROI, options.codeExtraChannels, options.componentTransform,
                                      options.hasTransparency, options.codeTransparency}),
          kJP2KInvalidArgument, __LINE__);
  // A mask must be one of the channels after the colours. With 3 colours in 4 components,
  // `roiComponent` can only be 3; if every component is a colour, the range is empty and a region
  // is refused.
  Require(options.hasROI == 0 || IsWithin(options.roiComponent, numColors, last), kJP2KInvalidArgument, __LINE__);
  if (options.hasTransparency != 0) {
    // Transparency must lie after the colours too, and one channel cannot be both mask and
    // transparency.
    Require(IsWithin(options.transparencyComponent, numColors, last) &&
                !IsRoiChannel(options, options.transparencyComponent),
            kJP2KInvalidArgument, __LINE__);
  }
  // With fewer than three colours the flag is accepted and the depths are not compared.
  if (options.componentTransform != 0 && numColors >= kTransformedChannels) {
    Require(FirstDepthsAreEqual(*options.geometry, kTransformedChannels), kJP2KNotSupported, __LINE__);
  }
}

// Without rate control the encoder chooses the method itself, and no importance is read.
void CheckRegion(const JP2KEncOpt& options) {
  // Without a region, whatever the method and importance hold is accepted.
  if (options.hasROI == 0) return;
  Require(options.roiMethod == kJP2KROIMaxShift || options.roiMethod == kJP2KROIRateWeighting, kJP2KInvalidArgument,
          __LINE__);
  if (options.roiMethod == kJP2KROIRateWeighting && options.rateMode != kJP2KRateNone) {
    Require(IsWithin(options.roiImportance, 1, kMostImportance), kJP2KInvalidArgument, __LINE__);
  }
}

void CheckCoding(const JP2KEncOpt& options) {
  // The two exponents are bounded one by one before they are added, so the sum cannot overflow. A
  // height exponent of 5 means 32 rows, one for each bit of the block coder's word.
  Require(IsWithin(options.codeBlockWidthExp, kMinCodeBlockExp, kMaxCodeBlockExp) &&
              IsWithin(options.codeBlockHeightExp, kMinCodeBlockExp, kMaxCodeBlockHeightExp) &&
              options.codeBlockWidthExp + options.codeBlockHeightExp <= kMaxCodeBlockAreaExp,
          kJP2KInvalidArgument, __LINE__);
  Require(AreFlags({options.bypass, options.resetContexts, options.terminateEachPass, options.verticallyCausal,
                    options.predictableTermination, options.segmentationSymbols}),
          kJP2KInvalidArgument, __LINE__);
  Require(IsWithin(options.levels, 0, kMaxLevels), kJP2KInvalidArgument, __LINE__);
  Require(IsWithin(options.irreversible, 0, 1), kJP2KInvalidArgument, __LINE__);
  // A NaN would fail the comparison anyway; isfinite is what keeps infinity out.
  Require(std::isfinite(options.tolerance) && options.tolerance >= 0, kJP2KInvalidArgument, __LINE__);
}

// The record's quality quantises only the 9/7 filter without rate control. Its default of 0 quantises most coarsely.
void CheckRate(const JP2KEncOpt& options) {
  Require(AreFlags({options.keepEverything, options.progressPerCall}), kJP2KInvalidArgument, __LINE__);
  // In the other cases the record's quality may hold any value, as it is not looked at.
  if (options.rateMode == kJP2KRateNone && options.irreversible != 0) {
    Require(IsWithin(options.quality, 0, kUnitStepQuality), kJP2KInvalidArgument, __LINE__);
  }
}

void CheckLayout(const JP2KEncOpt& options) {
  Require(IsWithin(options.layers, 1, kMaxLayers), kJP2KInvalidArgument, __LINE__);
  Require(AreFlags({options.useSOP, options.useEPH}), kJP2KInvalidArgument, __LINE__);
  // By now the component count, the levels and the layers have passed their checks, so the
  // tile-parts are counted from values within range.
  const int tileParts = TilePartsPerTile(options, options.geometry->numComponents, options.progressionOrder);
  Require(IsWithin(tileParts, 1, kMaxTileParts), kJP2KInvalidArgument, __LINE__);
  // A comment is optional, and an empty one is allowed.
  Require(options.comment == nullptr || IsWithin(options.comment->length, 0, kMaxCommentLength), kJP2KInvalidArgument,
          __LINE__);
}

}  // namespace

void CheckEncoderOptions(const JP2KEncOpt& options) {
  // Must come first: CheckChannels and CheckLayout read through options.geometry without a null
  // test of their own.
  CheckGeometry(options.geometry);
  CheckChannels(options);
  CheckRegion(options);
  CheckCoding(options);
  CheckRate(options);
  CheckLayout(options);
}

bool FollowsQuality(int rateMode) {
  // The list names the modes that do not follow the quality. A new mode that is left out of it
  // counts as quality-driven, and its calls then need a quality from 1 to 100.
  constexpr int kOtherModes[] = {kJP2KRateTargetSize, kJP2KRatePSNR,         kJP2KRateNone,
                                 kJP2KRateFileSize,   kJP2KRateBitsPerPixel, kJP2KRateColorBitsPerPixel};
  return std::count(std::begin(kOtherModes), std::end(kOtherModes), rateMode) == 0;
}

void CheckQuality(const JP2KEncOpt& options, int quality) {
  Require(!FollowsQuality(options.rateMode) || IsWithin(quality, 1, kFullQuality), kJP2KInvalidArgument, __LINE__);
}

void CheckSampleSource(const JP2KEncOpt& options, const JP2KImageDataProcs* procs) {
  Require(procs != nullptr, kJP2KInvalidArgument, __LINE__);
  // Without an interleaved callback the count is 0, which never equals the at least one component
  // of a checked geometry, so GetComponentTile is then required. With 3 interleaved channels out
  // of 4 components, it is required for the fourth.
  const int numInterleaved = procs->GetInterleavedTile != nullptr ? CountInterleavedChannels(options) : 0;
  Require(numInterleaved == options.geometry->numComponents || procs->GetComponentTile != nullptr, kJP2KInvalidArgument,
          __LINE__);
  // Interleaved channels must share one depth; with none or one of them this holds of itself.
  Require(FirstDepthsAreEqual(*options.geometry, numInterleaved), kJP2KNotSupported, __LINE__);
}

// The box writer knows best what it can express.
void CheckMetadata(const JP2KEncOpt& options) {
  const ScratchArray<int> written = ListWrittenComponents(options, options.geometry->numComponents);
  // The preamble is written only to see whether the writer throws, and its bytes are dropped with
  // `trial`.
  Scoped<JP2KEncDataMgr> trial;
  WriteFilePreamble(&trial, options, *options.geometry, written.data(), written.size());
}
