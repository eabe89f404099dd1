// Previews: a tile as it will decode, left in the output images of its tile-components.
#include "encoder/preview.h"

#include <type_traits>

#include "encoder/compression.h"
#include "encoder/encoder_state.h"
#include "encoder/partial_image.h"
#include "encoder/pcrd_info.h"
#include "encoder/preview_coefficients.h"
#include "encoder/written_components.h"
#include "image/image.h"
#include "transform/wavelet53.h"

namespace {

// What one call asks for. The region is in the coordinates of the tile's box, not relative to its
// corner, and `level` runs from 0, the smallest size, to the `levels` of the options, which is
// full size.
struct PreviewRequest {
  int tile;
  JP2KRect region;
  int level;
  bool firstComponentOnly;
};

bool AllocatesRate(const JP2KEncOpt& options) { return options.rateMode != kJP2KRateNone; }

// Without rate allocation nothing is read of the tile's results, which tile-by-tile writing does not keep.
void RequirePreviewable(const IJP2KImage& image, const PreviewRequest& request) {
  image.RequireUsableEncoder();
  image.RequireTile(request.tile);
  // A tile passes while its results are held, or once it has been written: with `tilesWritten` at
  // 3, these are tiles 0 to 2.
  const bool compressed = HoldsResults(image, request.tile) || request.tile < image.mEncoderState->tilesWritten;
  // With rate allocation the rebuild reads from the layers which bit-planes to drop, so
  // compression alone is not enough.
  const bool ready = AllocatesRate(*image.mEncOpt) ? image.mRateAllocated : compressed;
  if (!ready || request.level < 0 || request.level > image.mEncOpt->levels) {
    ThrowError(kJP2KInvalidArgument, {kOriginPreview, __LINE__});
  }
  // Called for its check alone, which throws if the region is empty or leaves the tile. The
  // offsets it returns are not needed yet.
  RegionWithin(image.TileComponent(request.tile, 0), request.region);
}

// Gives the output image cleared samples for the tile-component, `reduction` levels down.
template <class Sample>
IJP2KImageData& StartOutput(IJP2KTileComponent& tileComponent, int reduction) {
  // The corners are reduced, not the width, so the size depends on where the box begins: one level
  // down, columns 0 to 3 leave two samples, but columns 1 to 4 leave one.
  const JP2KRect box = Reduced(tileComponent.GetTileGeometryParams()->box, reduction);
  IJP2KImageData& output = tileComponent.EmptyOutputImage();
  output.InitIJP2KImageData(Width(box), Height(box), sizeof(Sample),
                            std::is_floating_point_v<Sample> ? kJP2KFloatSamples : kJP2KIntegerSamples, nullptr);
  return output;
}

void RecastOutput(const IJP2KTileComponent& tileComponent) {
  const int depth = tileComponent.GetTileGeometryParams()->bitDepth;
  tileComponent.GetOutputImage()->RecastData(depth, 0, depth, PreviewMaximum(depth), 0, kRecastNominal, false);
}

// The region shrinks in proportion with the output.
void CropOutput(const IJP2KTileComponent& tileComponent, const JP2KRect& region) {
  if (tileComponent.GetTileGeometryParams()->RegionIsTile(&region)) return;
  IJP2KImageData& output = *tileComponent.GetOutputImage();
  const JP2KRect kept = RegionWithin(tileComponent, region);
  // Multiplies before dividing, so that the ratio is not lost to integer division: for an output
  // 50 wide and a tile 100 wide, column 25 goes to 1250 / 100 = 12.
  const auto column = [&](int x) { return x * output.GetWidth() / tileComponent.GetWidth(); };
  const auto row = [&](int y) { return y * output.GetHeight() / tileComponent.GetHeight(); };
  output.CropData(column(kept.x0), column(kept.x1), row(kept.y0), row(kept.y1));
}

// ---- Colour channels ----

template <class Sample>
void RebuildComponent(IJP2KImage& image, const PreviewRequest& request, int component) {
  const JP2KEncOpt& options = *image.mEncOpt;
  IJP2KTileComponent& tileComponent = image.TileComponent(request.tile, component);
  const PreviewSteps steps(tileComponent);
  // Without rate allocation the job carries no result. RebuildBands then drops no planes and reads
  // no records, and the scaling stays at 0.
  const IJP2KPCRDInfo* result = AllocatesRate(options) ? tileComponent.GetPCRDBlks() : nullptr;
  const PartialImageJob job{tileComponent.GetTileGeometryParams()->box,
                            options.levels,
                            request.level,
                            options.codeBlockWidthExp,
                            options.codeBlockHeightExp,
                            {image.GetBitDepths()[component], steps.exponents, steps.mantissas},
                            result,
                            result != nullptr ? MaxShiftScaling(*result, options.levels) : MaxShiftScaling()};

  // Comes first because the scratch is sized by the output, and the samples locked below are the
  // output's own.
  const IJP2KImageData& output = StartOutput<Sample>(tileComponent, options.levels - request.level);
  const ScratchArray<Sample> scratch(WaveletScratchSize(output.GetWidth(), output.GetHeight()), kUncleared);
  const LockedBuffer<Sample> samples(output.GetImageBuffer());
  // By now the forward transforms have run, so the original image holds coefficients and no longer
  // the source samples.
  const LockedBuffer<const Sample> coefficients(tileComponent.GetOrigImage()->GetImageBuffer());
  if constexpr (std::is_floating_point_v<Sample>) {
    GeneratePartialImage_97(samples.data(), coefficients.data(), scratch.data(), job);
  } else {
    GeneratePartialImage_53(samples.data(), coefficients.data(), scratch.data(), job);
  }
}

template <class Sample>
int PreviewColors(IJP2KImage& image, const PreviewRequest& request) {
  const JP2KEncOpt& options = *image.mEncOpt;
  const int tile = request.tile;
  const int count = request.firstComponentOnly ? 1 : CountColorChannels(options);
  // Runs on each way out, also when something below throws. It covers all colour channels, not
  // merely the `count` that are rebuilt.
  const ScopeExit releaseSources([&] {
    for (int component = 0; component < CountColorChannels(options); ++component) {
      image.TileComponent(tile, component).ReleaseOrigImage();
    }
    image.mImageInput->FreeCachedTileData();  // The mask may have come in an interleaved tile.
  });

  // The coefficients are made anew from the source samples: first the transform across components,
  // then the wavelet transform of each. RebuildComponent depends on both having run.
  image.ForwardCompTransform(tile, count);
  if constexpr (std::is_floating_point_v<Sample>) {
    image.GenerateWavDomainData_float(tile, count, RegionChangesCoefficients(options));
  } else {
    image.GenerateWavDomainData_int(tile, count, RegionChangesCoefficients(options));
  }
  // A loop of its own, because the inverse component transform mixes the channels and needs them
  // all rebuilt. Recasting and cropping wait until after it.
  for (int component = 0; component < count; ++component) RebuildComponent<Sample>(image, request, component);
  // A single component is shown without this step, as the others that it would be combined with
  // have not been rebuilt.
  if (!request.firstComponentOnly) image.InverseCompTransform(tile);

  for (int component = 0; component < count; ++component) {
    IJP2KTileComponent& tileComponent = image.TileComponent(tile, component);
    RecastOutput(tileComponent);
    CropOutput(tileComponent, request.region);
    if (AllocatesRate(options) && options.irreversible == 0) tileComponent.SetTileCompDataIsValid();
  }
  return kJP2KOk;
}

// ---- Extra channels, which lose nothing ----

bool IsPreviewedExtraChannel(const IJP2KImage& image, int component) {
  const JP2KEncOpt& options = *image.mEncOpt;
  // Colour channels give false here and are left to PreviewColors.
  if (!IsExtraChannel(options, component)) return false;
  return IsTransparencyChannel(options, component) ? image.DoPreviewForTransparency()
                                                   : image.DoPreviewForNonTransparentAlphaChannels();
}

// The lowest band of the 5/3 transform of the host's samples becomes the output.
void ReduceLosslessly(IJP2KTileComponent& tileComponent, JP2KBufID_I* hostSamples, int reduction) {
  const IJP2KTileGeometry& geometry = *tileComponent.GetTileGeometryParams();
  const int width = Width(geometry.box);
  const int height = Height(geometry.box);
  // Holds the whole tile even for a small output, because the transform begins with all samples
  // and works within this plane.
  const ScratchArray<int> plane(Area(geometry.box), kUncleared);
  const ScratchArray<int> scratch(WaveletScratchSize(width, height), kUncleared);
  IJP2KImage::ReadTileCompData(plane.data(), LockedBuffer<const uint8_t>(hostSamples).data(), geometry.bitDepth, width,
                               height);
  // After just `reduction` steps the lowest band has the size of the output and lies in the top
  // left corner of the plane, still with the stride of the full width.
  ForwardTransform53({plane.data(), scratch.data(), geometry.box, width, reduction});

  const IJP2KImageData& output = StartOutput<int>(tileComponent, reduction);
  const LockedBuffer<int> samples(output.GetImageBuffer());
  for (ptrdiff_t y = 0; y < output.GetHeight(); ++y) {
    // Rows lie `width` apart in the plane but close together in the output: for a tile 100 wide
    // and one level down, row 2 is read from index 200 and written at index 100.
    std::copy_n(&plane[y * width], output.GetWidth(), samples.data() + y * output.GetWidth());
  }
}

}  // namespace

JP2KRect RegionWithin(const IJP2KTileComponent& tileComponent, const JP2KRect& region) {
  const JP2KRect& box = tileComponent.GetTileGeometryParams()->box;
  // The intersection equals the region only if the region lies wholly inside the box.
  if (IsEmpty(region) || Intersection(region, box) != region) {
    ThrowError(kJP2KInvalidArgument, {kOriginPreview, __LINE__});
  }
  // Turns image coordinates into offsets within the tile: in a tile that begins at column 512,
  // columns 600 to 700 become 88 to 188.
  return {region.x0 - box.x0, region.y0 - box.y0, region.x1 - box.x0, region.y1 - box.y0};
}

OwnedBuffer FetchSamplesToShow(const IJP2KImage& image, int tile, int component) {
  int error = kJP2KOk;
  // Owned before the error is looked at, so a buffer that came along with an error is released
  // when this throws.
  OwnedBuffer samples(image.mImageInput->GetImageData(component, tile, &error));
  if (error != kJP2KOk) ThrowError(kJP2KOutOfMemory, {kOriginPreview, __LINE__});
  return samples;
}

int IJP2KImage::GetPreviewData(int tile) {
  RequireUsableEncoder();
  RequireTile(tile);
  const JP2KRect box = mGeometry->TileBox(tile);
  // The whole tile at the top level, so nothing is reduced or cropped, and all components are
  // included.
  return GetPreviewData(tile, box.x0, box.x1, box.y0, box.y1, mEncOpt->levels, false);
}

int IJP2KImage::GetPreviewData(int tile, int x0, int x1, int y0, int y1, int level, bool firstComponentOnly) {
  const PreviewRequest request{tile, {x0, y0, x1, y1}, level, firstComponentOnly};
  // Checked before any output is touched, so a refused request leaves earlier previews as they
  // were.
  RequirePreviewable(*this, request);
  // The extra channels do not pass through the lossy path, and `firstComponentOnly` does not leave
  // them out. They are fetched before the colours, since PreviewColors frees the cached tile data
  // when it ends.
  for (int component = 0; component < mNumComponents; ++component) {
    if (IsPreviewedExtraChannel(*this, component)) {
      GeneratePartialImage_AlphaChannel(tile, x0, x1, y0, y1, level, component);
    }
  }
  // Picks the sample type: float for the irreversible transform, int for the reversible one. Both
  // branches below end in PreviewColors, which looks at the rate mode again to decide whether
  // planes are dropped.
  const bool irreversible = mEncOpt->irreversible != 0;
  if (AllocatesRate(*mEncOpt)) {
    return irreversible ? PreviewColors<float>(*this, request) : PreviewColors<int>(*this, request);
  }
  return irreversible ? GenerateScalarQuantizedPreview_97(tile, x0, x1, y0, y1, level, firstComponentOnly)
                      : GenerateScalarQuantizedPreview_53(tile, x0, x1, y0, y1, level, firstComponentOnly);
}

// Goes straight to PreviewColors without the checks that GetPreviewData makes, so a direct caller
// must have made them. The same holds for the float variant.
int IJP2KImage::GenerateScalarQuantizedPreview_53(int tile, int x0, int x1, int y0, int y1, int level,
                                                  bool firstComponentOnly) {
  return PreviewColors<int>(*this, {tile, {x0, y0, x1, y1}, level, firstComponentOnly});
}

int IJP2KImage::GenerateScalarQuantizedPreview_97(int tile, int x0, int x1, int y0, int y1, int level,
                                                  bool firstComponentOnly) {
  return PreviewColors<float>(*this, {tile, {x0, y0, x1, y1}, level, firstComponentOnly});
}

int IJP2KImage::GeneratePartialImage_AlphaChannel(int tile, int x0, int x1, int y0, int y1, int level, int component) {
  IJP2KTileComponent& tileComponent = TileComponent(tile, component);
  OwnedBuffer samples = FetchSamplesToShow(*this, tile, component);
  // At full size the samples need no transform, and the output image takes over their buffer. A
  // smaller level goes through the 5/3 transform, whose int output is then recast.
  if (level == mEncOpt->levels) {
    tileComponent.EmptyOutputImage().ReplaceSamples(std::move(samples), tileComponent.GetWidth(),
                                                    tileComponent.GetHeight(), GetBitDepths()[component]);
  } else {
    ReduceLosslessly(tileComponent, samples.get(), mEncOpt->levels - level);
    RecastOutput(tileComponent);
  }
  // Follows both branches, since each leaves an output that covers the whole tile.
  CropOutput(tileComponent, {x0, y0, x1, y1});
  return kJP2KOk;
}
