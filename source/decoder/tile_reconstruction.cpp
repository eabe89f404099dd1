// The inverse wavelet transform of a tile, and the lower resolutions that incremental decoding keeps of it.
#include <algorithm>

#include "base/scope_guards.h"
#include "decoder/tile.h"
#include "image/image.h"
#include "transform/wavelet53.h"
#include "transform/wavelet97.h"

namespace {

template <class Sample>
void PlaceLowerResImage(const IJP2KImageData& lower, Sample* plane, int stride) {
  const LockedBuffer<const Sample> samples(lower.GetImageBuffer());
  const int width = lower.GetWidth();
  // The kept image's rows are packed at its own width, while the plane's rows are a full stride
  // apart, so the image lands in the top left corner.
  for (ptrdiff_t y = 0; y < lower.GetHeight(); ++y) std::copy_n(samples.data() + y * width, width, plane + y * stride);
}

// The reversible transform has no quantiser steps to undo, so the component goes unused. The
// sample type alone picks between the two overloads.
void Synthesize(const WaveletPlane<int>& plane, const IJP2KTileComponent& /*component*/, int keptLevel) {
  InverseTransform53(plane, keptLevel);
}

void Synthesize(const WaveletPlane<float>& plane, const IJP2KTileComponent& component, int keptLevel) {
  const __quantizationparams__& steps = *component.GetDecodeParams()->quantization;
  InverseTransform97(plane, {component.GetTileGeometryParams()->bitDepth, steps.exponents, steps.mantissas}, keptLevel);
}

template <class Sample>
void Reconstruct(const IJP2KTileComponent& component, Sample* samples, const JP2KRect& box, int keptLevel, int level) {
  // The kept image is the low band from which the transform starts, so it must be in place before
  // Synthesize runs. It is read as Sample without conversion, so it must have been kept by the
  // same kind of transform.
  if (keptLevel != kNoLevel) PlaceLowerResImage(*component.GetLowerResImage(), samples, Width(box));
  const ScratchArray<Sample> scratch(WaveletScratchSize(Width(box), Height(box)), kUncleared);
  Synthesize(WaveletPlane<Sample>{samples, scratch.data(), box, Width(box), level}, component, keptLevel);
}

void ReconstructComponent(const IJP2KTileComponent& component, int keptLevel, int level) {
  const __codingparams__& coding = *component.GetDecodeParams()->coding;
  const JP2KRect box = component.GetTileGeometryParams()->ResolutionBox(level, coding.levels);
  if (IsEmpty(box)) return;
  const LockedBuffer<float> plane(component.GetOutputImage()->GetImageBuffer());
  if (coding.irreversible) {
    Reconstruct(component, plane.data(), box, keptLevel, level);
  } else {
    // The 5/3 transform works on whole numbers. The coefficients are rounded before Reconstruct
    // places the kept samples, which are ints already.
    Reconstruct(component, RoundPlaneToInts(plane.data(), Area(box)), box, keptLevel, level);
  }
}

void KeepAsLowerResImage(IJP2KTileComponent* component) {
  const IJP2KImageData& output = *component->GetOutputImage();
  const int width = output.GetWidth();
  const int height = output.GetHeight();
  IJP2KImageData* lower = component->GetParentImagePtr()->NewImageData();
  component->SetLowerResImage(lower);
  lower->InitIJP2KImageData(width, height, sizeof(float), output.GetImageBufferType(), nullptr);
  const LockedBuffer<const uint8_t> from(output.GetImageBuffer());
  const LockedBuffer<uint8_t> to(lower->GetImageBuffer());
  // Copying raw bytes serves both paths, since a sample takes sizeof(float) bytes whether it holds
  // a float or an int.
  JP2KMemcpy(to.data(), from.data(), CheckedSize(width, height, sizeof(float)));
}

}  // namespace

int IJP2KImage::InverseWavTransform(int tileIndex, int level) {
  JP2KTile& tile = mTiles[tileIndex];
  // Nothing is built on the highest resolution, so no copy of it is kept.
  const bool keeps = mIncrementalDecoding && level < mMaxRes;
  for (IJP2KTileComponent* component : tile) {
    // This reads the previous lower-resolution image, so it has to come before the release and
    // replacement below.
    ReconstructComponent(*component, tile.mLastDecodedLevel, level);
    ReleaseImageData(component->mLowerResImage);
    if (keeps) KeepAsLowerResImage(component);
  }
  // Set after the loop, because every component must start from the same old level.
  tile.mLastDecodedLevel = keeps ? level : kNoLevel;
  return kJP2KOk;
}

int IJP2KImage::CheckAndDiscardOlderWaveletData(int tile, int level) {
  // A kept result helps only a higher level. With level 3 kept, a request for 4 builds on it,
  // while a request for 3 or 2 discards it and starts afresh.
  if (LowerResDataAvailable(tile) && mTiles[tile].mLastDecodedLevel >= level) mTiles[tile].DiscardResults();
  return kJP2KOk;
}

bool IJP2KImage::LowerResDataAvailable(int tile) const { return mTiles[tile].mLastDecodedLevel != kNoLevel; }
