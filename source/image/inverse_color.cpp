// What becomes of a tile's colour after the inverse wavelet: the inverse component transform, the fused 8-bit output,
// and the conversion of YCbCr that the host has declared.
#include <optional>

#include "image/color_planes.h"
#include "image/image.h"
#include "transform/color_kernels.h"

namespace {

// Works on three output planes at a time, and only once they are known to be distinct and of one
// shape. A component transform is undone either in place by InverseCompTransform, or by
// DoFinalDecPushout, which writes new 8-bit planes and recasts the remaining components.
// ConvertDeclaredYcc comes after that, on finished integer samples, and skips a tile whose
// component transform has already produced RGB. Planes that do not match are left as they are,
// without an error.
bool HaveOneShape(const IJP2KImageData& a, const IJP2KImageData& b) {
  return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
         a.GetImageBufferType() == b.GetImageBufferType() && a.GetSampleBits() == b.GetSampleBits();
}

// The output planes of three components, if these are three different ones whose planes match sample for sample.
std::optional<ColorPlanes> MatchingPlanes(const IJP2KImage& image, int tile, std::array<int, kColorPlanes> components) {
  ColorPlanes planes{};
  for (int i = 0; i < kColorPlanes; ++i) {
    const IJP2KTileComponent* tileComponent = image.GetTileComponent(tile, components[i]);
    // An index out of range, such as the -1 of a colour without a channel, gives a null component
    // and ends here.
    if (tileComponent == nullptr || !tileComponent->HasOutput()) return std::nullopt;
    planes[i] = tileComponent->GetOutputImage();
    // Comparing each index with the next, cyclically, covers the pairs 0-1, 1-2 and 2-0. A
    // repeated component would be overwritten while it still serves as another input.
    if (components[i] == components[(i + 1) % kColorPlanes] || !HaveOneShape(*planes[0], *planes[i]))
      return std::nullopt;
  }
  return planes;
}

// A component transform needs three components of one depth and one sub-sampling (ISO/IEC 15444-1 G.2).
bool HasComponentTransform(const IJP2KImage& image, int tile) {
  // The count is tested here because CompsAreNotUniformlySubSampled also returns false for fewer
  // than three components, and the depths of components 1 and 2 are read next.
  if (image.mNumComponents < kColorPlanes || image.CompsAreNotUniformlySubSampled(tile)) return false;
  const int* depths = image.GetBitDepths();
  if (depths[0] != depths[1] || depths[0] != depths[2]) return false;
  return image.mIsEncoder ? image.EncodesWithComponentTransform() : image.TileSignalsComponentTransform(tile);
}

// The transform lies on components 0 to 2, whichever channels they hold.
std::optional<ColorPlanes> TransformedPlanes(const IJP2KImage& image, int tile) {
  return HasComponentTransform(image, tile) ? MatchingPlanes(image, tile, {0, 1, 2}) : std::nullopt;
}

// The first plane speaks for all three, since MatchingPlanes accepts only one buffer type.
bool HoldsFloats(const ColorPlanes& planes) { return planes[0]->GetImageBufferType() == kJP2KFloatSamples; }

void WriteRGB(const ColorPlanes& planes, const LockedColorPlanes<uint8_t>& rgb) {
  const int width = planes[0]->GetWidth();
  const int height = planes[0]->GetHeight();
  if (HoldsFloats(planes)) {
    const LockedColorPlanes<const float> ycc(planes);
    DoLastLegComputations_8bitRGB(rgb.first(), rgb.second(), rgb.third(), width, height, ycc.first(), ycc.second(),
                                  ycc.third(), /*aligned=*/false);
  } else {
    const LockedColorPlanes<const int> ycc(planes);
    DoLastLegComputations_8bitRGB(rgb.first(), rgb.second(), rgb.third(), width, height, ycc.first(), ycc.second(),
                                  ycc.third());
  }
}

void ReplaceByRGB(const ColorPlanes& planes) {
  const int width = planes[0]->GetWidth();
  const int height = planes[0]->GetHeight();
  std::array<OwnedBuffer, kColorPlanes> rgb;
  for (OwnedBuffer& buffer : rgb) buffer = OwnedBuffer(JP2KAllocBuf(CheckedSize(width, height)));
  // All three results are complete before any plane is replaced, because each colour is computed
  // from several of the old planes. The locks that WriteRGB takes on them end when it returns.
  WriteRGB(planes, {rgb[0].get(), rgb[1].get(), rgb[2].get()});
  for (int i = 0; i < kColorPlanes; ++i) planes[i]->ReplaceSamples(std::move(rgb[i]), width, height, 8);
}

// Sample must be the type in which the planes store their samples, which the caller selects by bit
// count.
template <class Sample>
void ConvertYccPlanes(const ColorPlanes& planes) {
  const LockedColorPlanes<Sample> ycc(planes);
  ConvertYccToRGB(ycc.first(), ycc.second(), ycc.third(), planes[0]->GetWidth(), planes[0]->GetHeight());
}

}  // namespace

bool IJP2KImage::CompsAreNotUniformlySubSampled(int /*tile*/) const {
  // Horizontal steps of 1, 2, 2 differ, as in 4:2:0 data, but 2, 2, 2 do not. Components after the
  // third are not compared.
  const auto differ = [](const int* steps) { return steps[0] != steps[1] || steps[0] != steps[2]; };
  return mNumComponents >= kColorPlanes && (differ(mGeometry->XRsiz) || differ(mGeometry->YRsiz));
}

bool IJP2KImage::NeedsInverseCompTransform(int tile) const {
  // A raw codestream has no file format, so it never qualifies.
  return mFileFormat != nullptr && mDecOpt->convertYCbCr != 0 && CompsAreNotUniformlySubSampled(tile);
}

int IJP2KImage::InverseCompTransform(int tile) {
  const std::optional<ColorPlanes> planes = TransformedPlanes(*this, tile);
  // Success therefore does not tell whether a transform was undone.
  if (!planes) return kJP2KOk;
  if (HoldsFloats(*planes)) {
    TransformInPlace(*planes, InverseICT);
  } else {
    TransformInPlace(*planes, InverseRCT);
  }
  return kJP2KOk;
}

int IJP2KImage::DoFinalDecPushout(int tile) {
  const std::optional<ColorPlanes> planes = TransformedPlanes(*this, tile);
  if (planes) ReplaceByRGB(*planes);
  // With four components and a transform, only component 3 is left to recast; without one, the
  // loop starts at 0.
  for (int component = planes ? kColorPlanes : 0; component < mNumComponents; ++component) {
    const IJP2KTileComponent& tileComponent = TileComponent(tile, component);
    if (!tileComponent.HasOutput()) continue;
    IJP2KImageData& plane = *tileComponent.GetOutputImage();
    plane.RecastData(GetBitDepths()[component], /*signedOut=*/0, 8, UINT8_MAX, 0, kRecastNominal,
                     /*keepOld=*/plane.GetHasDecodedRoiData());
  }
  // This has to follow the recast, since the conversion reads the planes as 8-bit samples.
  ConvertDeclaredYcc(tile, 8);
  return kJP2KOk;
}

void IJP2KImage::ConvertDeclaredYcc(int tile, int bits) {
  // Undoing a component transform has already given RGB.
  const bool isPlainYcc =
      mDecOpt->convertYCbCr != 0 && !CompsAreNotUniformlySubSampled(tile) && !HasComponentTransform(*this, tile);
  if (!isPlainYcc && !NeedsInverseCompTransform(tile)) return;
  const auto planes = MatchingPlanes(*this, tile, {GetChannelIndex(1), GetChannelIndex(2), GetChannelIndex(3)});
  // Any other bit count leaves the planes unconverted.
  if (planes && bits == 8) ConvertYccPlanes<uint8_t>(*planes);
  if (planes && bits == 16) ConvertYccPlanes<uint16_t>(*planes);
}
