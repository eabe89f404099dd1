// The encoder's intake of a tile: the host's samples, level-shifted and decorrelated (ISO/IEC 15444-1 Annex G).
#include <algorithm>

#include "base/kernel.h"
#include "base/scope_guards.h"
#include "image/color_planes.h"
#include "image/image.h"
#include "options/options.h"
#include "samples/packed_samples.h"
#include "transform/color_kernels.h"

namespace {

// The subtraction is done in uint32_t and wraps, and the cast to int brings the sign back before
// any conversion to float; without it, a float sample would become a huge positive number. With
// depth 8 the middle is 128: code 0 wraps to 4294967168 and becomes -128, code 128 becomes 0, and
// code 255 becomes 127.
template <class Sample, class Code>
JP2K_INLINE void LevelShiftBody(Sample* JP2K_RESTRICT to, const Code* JP2K_RESTRICT from, int count, int depth) {
  const uint32_t middle = 1U << (depth - 1);
  for (int i = 0; i < count; ++i) to[i] = static_cast<Sample>(static_cast<int>(from[i] - middle));
}

template <class Sample, class Code>
JP2K_KERNEL void LevelShift(Sample* JP2K_RESTRICT to, const Code* JP2K_RESTRICT from, int count, int depth) {
  RunKernel<LevelShiftBody<Sample, Code>>(to, from, count, depth);
}

// Depths 8 and 16 have one whole element for each sample and are read as a single run of width *
// height, so their rows must follow one another without padding. Any other depth is unpacked row
// by row. The result is dense in each case: row r starts at r * width.
template <class Sample>
int ReadSamples(Sample* to, const void* from, int depth, int width, int height) {
  if (depth == 8) {
    LevelShift(to, static_cast<const uint8_t*>(from), width * height, depth);
  } else if (depth == 16) {
    LevelShift(to, static_cast<const uint16_t*>(from), width * height, depth);
  } else {
    // Holds one row and is reused for each, so the extra memory does not grow with the height.
    const ScratchArray<uint32_t> codes(width, kUncleared);
    for (ptrdiff_t row = 0; row < height; ++row) {
      UnpackRow(static_cast<const uint8_t*>(from) + row * PackedRowBytes(width, depth), width, depth, codes.data());
      LevelShift(to + row * width, codes.data(), width, depth);
    }
  }
  return kJP2KOk;
}

// Writes the samples into the component's plane, which the tiles share: taking in another tile
// overwrites the samples of this one.
template <class Sample>
void TakeIn(IJP2KImage& image, int tile, int component) {
  IJP2KTileComponent& tileComponent = image.TileComponent(tile, component);
  const int width = tileComponent.GetWidth();
  const int height = tileComponent.GetHeight();
  JP2KBufID_I* plane = image.ComponentPlane(component);

  const OwnedBuffer samples(image.FetchSamples(tile, component));
  // Both locks are temporaries that last until the end of this statement, so they cover the whole
  // read and are gone before the plane is handed on below. The type of the first pointer picks the
  // int or the float overload.
  IJP2KImage::ReadTileCompData(LockedBuffer<Sample>(plane).data(), LockedBuffer<const uint8_t>(samples.get()).data(),
                               image.GetBitDepths()[component], width, height);

  // SetOrigImage does not release what it replaces, so an earlier record has to go first.
  // Releasing it detaches the plane, and the samples just written there survive.
  tileComponent.ReleaseOrigImage();
  // Not from the image's pool, which every preview would then make grow.
  tileComponent.SetOrigImage(NewZeroed<IJP2KImageData>());
  const int kind = std::is_floating_point_v<Sample> ? kJP2KFloatSamples : kJP2KIntegerSamples;
  tileComponent.GetOrigImage()->InitIJP2KImageData(width, height, sizeof(Sample), kind, plane);
}

// Works in place on the source images that TakeIn has set. The ICT needs float planes and the RCT
// int planes; TakeIn's choice agrees, because the transform is on only if the first kColorPlanes
// components are all color channels.
void Decorrelate(const IJP2KImage& image, int tile, bool irreversible) {
  ColorPlanes planes{};
  for (int component = 0; component < kColorPlanes; ++component) {
    planes[component] = image.TileComponent(tile, component).GetOrigImage();
  }
  if (irreversible) {
    TransformInPlace(planes, ForwardICT);
  } else {
    TransformInPlace(planes, ForwardRCT);
  }
}

}  // namespace

int IJP2KImage::ForwardCompTransform(int tile, int numComps) {
  // Runs on every way out, also when FetchSamples throws.
  ScopeExit forgetTile([&] { mImageInput->FreeCachedTileData(); });
  const bool irreversible = mEncOpt->irreversible != 0;
  const bool decorrelates = EncodesWithComponentTransform();
  // The transform mixes kColorPlanes components, so all of them are taken in even if the caller
  // asks for just one.
  const int count = decorrelates ? std::max(numComps, kColorPlanes) : numComps;
  for (int component = 0; component < count; ++component) {
    const bool isMask = mTileComps[component] == nullptr;
    if (isMask) continue;
    // Channels after the color ones stay integers even in an irreversible encode: with 3 color
    // channels and 1 extra, components 0 to 2 become float and component 3 becomes int.
    if (irreversible && component < CountColorChannels(*mEncOpt)) {
      TakeIn<float>(*this, tile, component);
    } else {
      TakeIn<int>(*this, tile, component);
    }
  }
  if (decorrelates) Decorrelate(*this, tile, irreversible);
  return kJP2KOk;
}

// The option alone is not enough: an image with too few color channels is encoded without the
// transform.
bool IJP2KImage::EncodesWithComponentTransform() const {
  return mEncOpt->componentTransform != 0 && CountColorChannels(*mEncOpt) >= kColorPlanes;
}

int IJP2KImage::ReadTileCompData(int* to, const void* from, int depth, int width, int height) {
  return ReadSamples(to, from, depth, width, height);
}

int IJP2KImage::ReadTileCompData(float* to, const void* from, int depth, int width, int height) {
  return ReadSamples(to, from, depth, width, height);
}

// Turns the host's error code into an exception, so TakeIn goes on only after a successful fetch.
JP2KBufID_I* IJP2KImage::FetchSamples(int tile, int component) {
  int error = kJP2KOk;
  JP2KBufID_I* samples = mImageInput->GetImageData(component, tile, &error);
  ThrowIfFailed(error, {kOriginComponentTransform, __LINE__});
  return samples;
}

// Planes are made on first use and kept for later tiles; a null entry marks one that is not made
// yet. `plane` is a reference, so the new buffer is stored in the array.
JP2KBufID_I* IJP2KImage::ComponentPlane(int component) {
  if (mCompBufs == nullptr) mCompBufs = NewZeroed<JP2KBufID_I*>(mNumComponents);
  JP2KBufID_I*& plane = mCompBufs[component];
  if (plane == nullptr) {
    // From the origin, just the last column and row can be cut short: a width of 1000 in tiles of
    // 400 gives 400, 400 and 200. Tile 0 is therefore as large as any, and its plane fits them
    // all.
    const JP2KRect largestTile = mGeometry->TileBox(0);  // An encoder's tiles start at the origin.
    plane = JP2KAllocBuf(CheckedSize(Width(largestTile), Height(largestTile), sizeof(float)));
  }
  return plane;
}

// Source images that still borrow these planes must not be read afterwards.
void IJP2KImage::FreeComponentPlanes() {
  if (mCompBufs == nullptr) return;
  std::for_each(mCompBufs, mCompBufs + mNumComponents, JP2KFreeBuf);
  Release(mCompBufs);
}
