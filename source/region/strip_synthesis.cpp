// The inverse wavelet transform of a strip: level by level, over no more than the strip and its margins.
#include <algorithm>
#include <type_traits>

#include "base/numeric.h"
#include "base/scope_guards.h"
#include "decoder/decode_tree.h"
#include "decoder/tile.h"
#include "image/image.h"
#include "region/band_mapping.h"
#include "transform/wavelet53.h"
#include "transform/wavelet97.h"

namespace {

// Samples in memory, addressed by their coordinates in a band or a resolution.
template <class Sample>
struct Window {
  Sample* At(int x, int y) const { return data + ptrdiff_t{y - rect.y0} * stride + (x - rect.x0); }

  Sample* data;
  int stride;
  JP2KRect rect;
};

// A rectangle of one resolution: first its bands in the Mallat layout, then its samples.
template <class Sample>
struct Composite {
  explicit Composite(const JP2KRect& area) : samples(Area(area), kUncleared), rect(area) {}

  Window<const Sample> Whole() const { return {samples.data(), Width(rect), rect}; }
  Window<Sample> Band(int orientation) const {
    const JP2KRect band = BandRect(rect, 1, orientation);
    const ptrdiff_t offset = IsEmpty(band) ? 0 : BandOffset(rect, 1, orientation, Width(rect));
    return {samples.data() + offset, Width(rect), band};
  }

  ScratchArray<Sample> samples;
  JP2KRect rect;
};

// The decoded code-blocks of a strip in one tile-component.
struct StripSource {
  const IJP2KTileComponent& component;
  const float* pool;
  JP2KRect strip;  // This and the next are in the component's full-size coordinates.
  JP2KRect box;
  int levels;
};

// Fills the window `to` from a larger one.
template <class Sample>
void CropResolutionToSize(const Window<const Sample>& from, const Window<Sample>& to) {
  if (IsEmpty(to.rect)) return;
  for (int y = to.rect.y0; y < to.rect.y1; ++y)
    std::copy_n(from.At(to.rect.x0, y), Width(to.rect), to.At(to.rect.x0, y));
}

// Copies what a code-block and a region of its band have in common. Slots hold floats on both paths.
template <class Sample>
void MapCodeBlkToImageRegion(const Window<const float>& block, const Window<Sample>& region) {
  const JP2KRect common = Intersection(block.rect, region.rect);
  for (int y = common.y0; y < common.y1; ++y) {
    const float* from = block.At(common.x0, y);
    if constexpr (std::is_same_v<Sample, int>) {
      std::transform(from, from + Width(common), region.At(common.x0, y),
                     [](float value) { return RoundToInt(value); });
    } else {
      std::copy_n(from, Width(common), region.At(common.x0, y));
    }
  }
}

// `region` is the band's entry of mSbRects, so the code-blocks that have slots fill it.
template <class Sample>
void CreateSubBandRegion(const StripSource& source, int band, const Window<Sample>& region) {
  source.component.GetSubBands()[band].ForEachCodeBlkInRegion([&](const JP2KSbPrecinct& part, int x, int y) {
    const JP2KRect cell = part.GetCbBlk(x, y);
    const float* slot = source.pool + source.component.GetCodeBlks()[part.CodeBlkIndex(x, y)].slotOffset;
    MapCodeBlkToImageRegion({slot, Width(cell), cell}, region);
  });
}

// The steps of the bands from `firstBand` on.
BandQuantization StepsFrom(const StripSource& source, int firstBand) {
  const __quantizationparams__& steps = *source.component.GetDecodeParams()->quantization;
  return {source.component.GetTileGeometryParams()->bitDepth, steps.exponents + firstBand, steps.mantissas + firstBand};
}

template <class Sample>
Composite<Sample> LowestResolution(const StripSource& source) {
  Composite<Sample> lowest(GetNewResolutionSize(&source.strip, &source.box, 0, source.levels));
  Sample* samples = lowest.samples.data();
  CreateSubBandRegion<Sample>(source, 0, {samples, Width(lowest.rect), lowest.rect});
  if constexpr (std::is_same_v<Sample, float>) {
    // A transform of no levels only dequantises.
    InverseTransform97({samples, nullptr, lowest.rect, Width(lowest.rect), 0}, StepsFrom(source, 0));
  }
  return lowest;
}

// Replaces a resolution by the next one, `level`. synthesize(plane) runs the filter.
template <class Sample, class Synthesize>
void SynthesizeLevel(const StripSource& source, int level, Composite<Sample>* resolution, Synthesize synthesize) {
  Composite<Sample> next(GetRectForInvWavTransform(&source.strip, &source.box, level, source.levels));
  CropResolutionToSize(resolution->Whole(), next.Band(kBandLL));
  for (int orientation : {kBandHL, kBandLH, kBandHH}) {
    CreateSubBandRegion(source, BandIndex(level, orientation), next.Band(orientation));
  }
  std::swap(*resolution, next);
  next.samples = {};  // The lower resolution makes room for the scratch.

  const JP2KRect& rect = resolution->rect;
  if (IsEmpty(rect)) return;
  const ScratchArray<Sample> scratch(WaveletScratchSize(Width(rect), Height(rect)), kUncleared);
  synthesize(WaveletPlane<Sample>{resolution->samples.data(), scratch.data(), rect, Width(rect), 1});
}

void DoIncrementalInverseTransform_int(const StripSource& source, int level, Composite<int>* resolution) {
  SynthesizeLevel(source, level, resolution, [](const WaveletPlane<int>& plane) { InverseTransform53(plane); });
}

// The level is run as the first of a shorter band table, whose low band holds finished samples.
void DoIncrementalInverseTransform_float(const StripSource& source, int level, Composite<float>* resolution) {
  const BandQuantization steps = StepsFrom(source, FirstBandOf(level) - FirstBandOf(1));
  SynthesizeLevel(source, level, resolution,
                  [&](const WaveletPlane<float>& plane) { InverseTransform97(plane, steps, /*start=*/0); });
}

template <class Sample>
void Reconstruct(const StripSource& source, int level, void (*doLevel)(const StripSource&, int, Composite<Sample>*)) {
  Composite<Sample> resolution = LowestResolution<Sample>(source);
  for (int next = 1; next <= level; ++next) doLevel(source, next, &resolution);

  const JP2KRect rect = AtLevel(source.strip, source.levels, level);
  IJP2KImageData& output = *source.component.GetOutputImage();
  JP2KBufID_I* buffer = JP2KAllocBuf(CheckedSize(Area(rect), sizeof(Sample)));
  output.InitIJP2KImageData(Width(rect), Height(rect), sizeof(Sample), output.GetImageBufferType(), buffer);
  const LockedBuffer<Sample> samples(buffer);
  CropResolutionToSize<Sample>(resolution.Whole(), {samples.data(), Width(rect), rect});
}

}  // namespace

int IJP2KImage::InverseWavTransform_roi(int tile, int level, const JP2KRect* rect) {
  for (const IJP2KTileComponent* component : mTiles[tile]) {
    if (!component->HasOutput()) continue;
    const IJP2KTileGeometry& geometry = *component->GetTileGeometryParams();
    const LockedBuffer<const float> pool(component->mDecodedRoiData);
    const StripSource source{*component, pool.data(), geometry.MapStripToComponentRect(rect, level, mMaxRes),
                             geometry.box, mMaxRes};
    if (component->GetDecodeParams()->coding->irreversible) {
      Reconstruct(source, level, DoIncrementalInverseTransform_float);
    } else {
      Reconstruct(source, level, DoIncrementalInverseTransform_int);
    }
  }
  return kJP2KOk;
}
