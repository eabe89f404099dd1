// A rectangle of one tile-component, scaled by a power of two with the 9/7 filters.
#include <algorithm>
#include <cmath>

#include "base/scope_guards.h"
#include "encoder/preview.h"
#include "image/image.h"
#include "transform/wavelet97.h"

namespace {

// The samples that a zoom starts from: a preview of the whole tile-component while its source image is still at hand,
// else the host's.
class ZoomSource {
 public:
  ZoomSource(IJP2KImage& image, int tile, int component) {
    const IJP2KTileComponent& tileComponent = image.TileComponent(tile, component);
    if (tileComponent.GetOrigImage() != nullptr && HasWholeOutput(tileComponent)) {
      mId = tileComponent.GetOutputImage()->GetImageBuffer();
      return;
    }
    const ScopeExit forgetTile([&] { image.mImageInput->FreeCachedTileData(); });
    mFetched = image.GetBitDepths()[component] == 8 ? FetchSamplesToShow(image, tile, component)
                                                    : OwnedBuffer(image.FetchSamples(tile, component));
    mId = mFetched.get();
  }

  JP2KBufID_I* Id() const { return mId; }

 private:
  static bool HasWholeOutput(const IJP2KTileComponent& tileComponent) {
    const IJP2KImageData* output = tileComponent.GetOutputImage();
    return tileComponent.HasOutput() && output->GetWidth() == tileComponent.GetWidth() &&
           output->GetHeight() == tileComponent.GetHeight() &&
           output->GetSampleBits() == tileComponent.GetTileGeometryParams()->bitDepth;
  }

  OwnedBuffer mFetched;
  JP2KBufID_I* mId;
};

// Boxes are counted from the corner of the tile-component.
struct ZoomPlan {
  bool enlarges;
  int levels;
  JP2KRect region;
  JP2KRect result;
};

// Enlarges by the next power of two that is no smaller than `zoom`, and reduces by the next that is no larger.
ZoomPlan PlanZoom(float zoom, const JP2KRect& region) {
  int levels = 0;
  if (zoom <= 1) {
    // Further levels leave the one sample that remains as it is.
    for (; zoom < 1 && levels < kMaxLevels; zoom *= 2) ++levels;
    return {false, levels, region, Reduced(region, levels)};
  }
  for (; zoom > 1 && levels < kMaxLevels; zoom /= 2) ++levels;
  const double planeBytes = std::ldexp(static_cast<double>(Area(region) * sizeof(float)), 2 * levels);
  if (planeBytes > kMaxAllocation) ThrowError(kJP2KOverflow, {kOriginPreview, __LINE__});
  return {true, levels, region, {region.x0 << levels, region.y0 << levels, region.x1 << levels, region.y1 << levels}};
}

// An enlargement takes the region for the lowest band of a plane whose other bands are 0.
void Transform(const ZoomPlan& plan, const WaveletPlane<float>& plane, int depth) {
  const BandQuantization unitSteps{depth};
  if (plan.enlarges) {
    InverseTransform97(plane, unitSteps);
  } else {
    tag_SubBand bands[kMaxBands];
    ForwardTransform97(plane, unitSteps, bands);
  }
}

template <class Code>
OwnedBuffer Scale(const ZoomPlan& plan, JP2KBufID_I* source, int sourceStride, float maximum) {
  const JP2KRect& box = plan.enlarges ? plan.result : plan.region;
  const ScratchArray<float> samples(Area(box));
  const ScratchArray<float> scratch(WaveletScratchSize(Width(box), Height(box)), kUncleared);

  const LockedBuffer<const Code> in(source);
  for (ptrdiff_t y = 0; y < Height(plan.region); ++y) {
    std::copy_n(&in[(plan.region.y0 + y) * sourceStride + plan.region.x0], Width(plan.region),
                &samples[y * Width(box)]);
  }
  Transform(plan, {samples.data(), scratch.data(), box, Width(box), plan.levels}, 8 * sizeof(Code));

  OwnedBuffer scaled(JP2KAllocBuf(CheckedSize(Area(plan.result), sizeof(Code))));
  const LockedBuffer<Code> out(scaled.get());
  for (ptrdiff_t y = 0; y < Height(plan.result); ++y) {
    const float* row = &samples[y * Width(box)];
    std::transform(row, row + Width(plan.result), out.data() + y * Width(plan.result),
                   [&](float value) { return static_cast<Code>(std::clamp(value, 0.0F, maximum)); });
  }
  return scaled;
}

// Only bytes and words are scaled.
OwnedBuffer ScaleSamples(IJP2KImage& image, int tile, int component, const ZoomPlan& plan) {
  const int depth = image.GetBitDepths()[component];
  if ((depth != 8 && depth != 16) || IsEmpty(plan.result)) return {};
  const ZoomSource source(image, tile, component);
  const int stride = image.TileComponent(tile, component).GetWidth();
  const auto maximum = static_cast<float>(PreviewMaximum(depth));
  return depth == 8 ? Scale<uint8_t>(plan, source.Id(), stride, maximum)
                    : Scale<uint16_t>(plan, source.Id(), stride, maximum);
}

}  // namespace

IJP2KImageData* IJP2KImage::Zoom(int tile, int component, float zoom, int x0, int x1, int y0, int y1, int* outWidth,
                                 int* outHeight) {
  RequireEncoder();
  const IJP2KTileComponent* tileComponent = GetTileComponent(tile, component);
  if (tileComponent == nullptr || !(zoom > 0) || outWidth == nullptr || outHeight == nullptr) {
    ThrowError(kJP2KInvalidArgument, {kOriginPreview, __LINE__});
  }
  const ZoomPlan plan = PlanZoom(zoom, RegionWithin(*tileComponent, {x0, y0, x1, y1}));
  OwnedBuffer samples = ScaleSamples(*this, tile, component, plan);

  // Not from the image's pool: the host destroys it, perhaps after the image.
  auto* result = NewZeroed<IJP2KImageData>();
  *outWidth = Width(plan.result);
  *outHeight = Height(plan.result);
  result->ReplaceSamples(std::move(samples), *outWidth, *outHeight, GetBitDepths()[component]);
  return result;
}
