/*
 * Turns the samples of a tile's leading components into wavelet coefficients, written over the
 * samples themselves. The two image members at the end share one template, which transforms the
 * components in turn with a single mask and scratch buffer. Given a region, it then edits the
 * coefficients band by band, in a way that depends on the rate mode.
 */
#include "encoder/preview_coefficients.h"

#include <algorithm>
#include <type_traits>

#include "base/numeric.h"
#include "encoder/forward_transform.h"
#include "encoder/partial_image.h"
#include "encoder/pcrd_info.h"
#include "image/image.h"
#include "transform/wavelet_plane.h"

namespace {

// The Mallat plane of a tile-component, and the marks of its region of interest.
template <class Sample>
struct MarkedPlane {
  // Replaces the magnitude of each coefficient of a band by what `change` makes of it and of whether it is marked.
  template <class Change>
  void ChangeMagnitudes(int band, Change change) const {
    const JP2KRect rect = BandRect(box, levels, band);
    if (IsEmpty(rect)) return;
    const int stride = Width(box);
    Sample* row = coefficients + BandOffset(box, levels, band, stride);
    // The marks have their own origin and stride, so the two pointers advance separately and share
    // only x.
    const signed char* marks = mask + RoiMaskOrigin(stride) + BandOffset(box, levels, band, RoiMaskStride(stride));
    for (int y = 0; y < Height(rect); ++y, row += stride, marks += RoiMaskStride(stride)) {
      for (int x = 0; x < Width(rect); ++x) {
        const auto magnitude = static_cast<Sample>(change(static_cast<float>(std::abs(row[x])), marks[x] != 0));
        row[x] = row[x] < 0 ? -magnitude : magnitude;
      }
    }
  }

  Sample* coefficients;
  const signed char* mask;
  JP2KRect box;
  int levels;
};

template <class Sample>
void ApplyMaxShift(const MarkedPlane<Sample>& plane, const MaxShiftScaling& scaling) {
  for (int band = 0; band < NumBands(plane.levels); ++band) {
    plane.ChangeMagnitudes(band, [&](float magnitude, bool inRegion) {
      const int64_t rounded = RoundToInt(magnitude);
      // With both shifts at 3, a magnitude of 5 becomes 40 inside the region and 0 outside. The
      // cap makes large values saturate in an int plane.
      return std::min<int64_t>(inRegion ? rounded << scaling.regionUp : rounded >> scaling.backgroundDown, INT32_MAX);
    });
  }
}

// The plane has unit steps, and its background takes those of the quality on top of them.
template <class Sample>
void CoarsenBackground(const MarkedPlane<Sample>& plane, const JP2KEncOpt& options, const IJP2KTileGeometry& geometry) {
  float steps[kMaxBands];
  FindStepsForQuality(options.quality, plane.box, plane.levels, geometry.bitDepth,
                      ComponentWeight(options, geometry.component), steps);
  for (int band = 0; band < NumBands(plane.levels); ++band) {
    plane.ChangeMagnitudes(band, [step = steps[band]](float magnitude, bool inRegion) {
      // At a step of 2.5, a background magnitude of 8 is 3.2 steps, rounds to 3 and comes back as
      // 7.5, which is cut to 7.
      return inRegion ? magnitude : std::trunc(step * static_cast<float>(RoundToInt(magnitude / step)));
    });
  }
}

// `regionMask` is null if the region is to be left out of account.
template <class Sample>
void TransformComponent(const IJP2KTileComponent& tileComponent, const signed char* regionMask, Sample* scratch) {
  const JP2KEncOpt& options = *tileComponent.GetParentImagePtr()->mEncOpt;
  const IJP2KTileGeometry& geometry = *tileComponent.GetTileGeometryParams();
  const JP2KRect& box = geometry.box;
  const ScratchArray<signed char> marks(regionMask != nullptr ? RoiMaskSize(Width(box), Height(box)) : 0);
  const LockedBuffer<Sample> samples(tileComponent.GetOrigImage()->GetImageBuffer());

  PreviewSteps steps(tileComponent);
  tag_SubBand bands[kMaxBands];
  RunForwardTransform({box, options.levels, geometry.bitDepth, std::is_floating_point_v<Sample>, samples.data(),
                       scratch, steps.exponents, steps.mantissas, RoiMasks{regionMask, marks.data()}, bands});
  // Without a mask the marks hold no elements, so the code below must not run.
  if (regionMask == nullptr) return;

  const MarkedPlane<Sample> plane{samples.data(), marks.data(), box, options.levels};
  // Only the rate mode is tested, not the region method: a mask passed along with rate weighting
  // would still be shifted. RegionChangesCoefficients tells the two cases apart.
  if (options.rateMode == kJP2KRateNone) {
    CoarsenBackground(plane, options, geometry);
  } else {
    ApplyMaxShift(plane, MaxShiftScaling(*tileComponent.GetPCRDBlks(), options.levels));
  }
}

template <class Sample>
int GenerateWavDomainData(IJP2KImage& image, int tile, int count, bool roi) {
  const JP2KRect box = image.mGeometry->TileBox(tile);
  // Without a region the array is empty, and TransformComponent relies on its pointer being null.
  const ScratchArray<signed char> regionMask = roi ? FetchRoiMask(image, tile) : ScratchArray<signed char>();
  // Sized once from the tile's box, so no component's box may be larger.
  const ScratchArray<Sample> scratch(WaveletScratchSize(Width(box), Height(box)), kUncleared);
  for (int component = 0; component < count; ++component) {
    TransformComponent(image.TileComponent(tile, component), regionMask.data(), scratch.data());
  }
  return kJP2KOk;
}

}  // namespace

PreviewSteps::PreviewSteps(const IJP2KTileComponent& tileComponent) {
  const JP2KEncOpt& options = *tileComponent.GetParentImagePtr()->mEncOpt;
  const IJP2KTileGeometry& geometry = *tileComponent.GetTileGeometryParams();
  if (options.rateMode == kJP2KRateNone) {
    ChooseQuantization(options, geometry.box, geometry.bitDepth, ComponentWeight(options, geometry.component),
                       exponents, mantissas);
  } else {
    // Only the bands that the levels produce are filled; later entries stay unset and must not be
    // read.
    std::copy_n(tileComponent.GetEpsilon(), NumBands(options.levels), exponents);
    std::copy_n(tileComponent.GetMu(), NumBands(options.levels), mantissas);
  }
}

bool RegionChangesCoefficients(const JP2KEncOpt& options) {
  if (options.hasROI == 0) return false;
  // Without rate allocation the method is ignored, and the region matters only to irreversible
  // coding, where CoarsenBackground spares the marked coefficients.
  return options.rateMode == kJP2KRateNone ? options.irreversible != 0 : options.roiMethod == kJP2KROIMaxShift;
}

int IJP2KImage::GenerateWavDomainData_int(int tile, int count, bool roi) {
  return GenerateWavDomainData<int>(*this, tile, count, roi);
}

// The sample type also sets the transform's floating-point flag, so it must match what the buffer
// holds.
int IJP2KImage::GenerateWavDomainData_float(int tile, int count, bool roi) {
  return GenerateWavDomainData<float>(*this, tile, count, roi);
}
