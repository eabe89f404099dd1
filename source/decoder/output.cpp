// From reconstructed planes to what the host receives: depth, range, size, orientation and interleaving.
#include <algorithm>

#include "base/numeric.h"
#include "base/scope_guards.h"
#include "decoder/sample_format.h"
#include "decoder/tile.h"
#include "image/image.h"
#include "samples/interleave.h"

namespace {

constexpr int kNumRGBComponents = 3;
constexpr int kGreyByte = 0x80;

int BytesPerSample(int bits) { return CeilDiv(bits, 8); }

bool IsSubSampled(const IJP2KTileComponent& component) {
  return component.GetTileGeometryParams()->XRsiz != 1 || component.GetTileGeometryParams()->YRsiz != 1;
}

void Recast(const IJP2KTileComponent& component, const SampleFormat& format, JP2KImageOrientation orientation) {
  component.GetOutputImage()->RecastData_Rotation(component.GetTileGeometryParams()->bitDepth, /*signedOut=*/0,
                                                  format.bits, format.max, format.min, kRecastNominal, orientation);
}

// Upsampling starts from the top-left corner, so it is done upright whatever the orientation. The plane holds the
// samples that the box draws on at `level`, as the tile places them.
void UpsampleAndTurn(const IJP2KTileComponent& component, int level, const JP2KRect& box, int bits,
                     JP2KImageOrientation orientation) {
  const IJP2KTileGeometry& geometry = *component.GetTileGeometryParams();
  const SampleSpread spread = geometry.SpreadOver(box, level, component.GetParentImagePtr()->GetMaxRes());
  IJP2KImageData& plane = *component.GetOutputImage();
  plane.SetSampleBits(bits);
  // The size is that of the upright box, because the turn comes afterwards.
  plane.Interpolate(Width(box), Height(box), geometry.XRsiz, geometry.YRsiz, spread.phaseX, spread.phaseY);
  plane.Turn(orientation);
}

// A sub-sampled component gets the grey that upsampling makes of no samples.
void FillPlane(IJP2KTileComponent* component, int width, int height, const SampleFormat& format) {
  IJP2KImageData& plane = component->EmptyOutputImage();
  plane.InitIJP2KImageData(width, height, BytesPerSample(format.bits), kJP2KIntegerSamples, nullptr);
  // Filling byte by byte makes 0x80 of an 8-bit sample, and 0x8080 (32896) of a 16-bit one in a
  // sub-sampled component.
  if (format.bits == 8 || IsSubSampled(*component)) {
    const LockedBuffer<uint8_t> bytes(plane.GetImageBuffer());
    JP2KMemset(bytes.data(), kGreyByte, CheckedSize(width, height, BytesPerSample(format.bits)));
  } else if (format.bits == 16) {
    const int grey = RoundToInt(static_cast<float>(int64_t{format.max} - format.min) / 2);
    const LockedBuffer<uint16_t> words(plane.GetImageBuffer());
    std::fill_n(words.data(), CheckedSize(width, height), static_cast<uint16_t>(grey));
  }
}

// The tile-components of the colour channels, in channel order. The channels of a palette image are made by the host,
// from the plane of indices that makes its first colour.
ScratchArray<IJP2KTileComponent*> FindColorComponents(const IJP2KImage& image, int tile) {
  const int count = image.PalettePresent() ? 1 : image.GetNumColorChannels();
  if (count < 1 || count > image.GetNumComponents()) ThrowError(kJP2KInvalidArgument, {kOriginImage, __LINE__});

  ScratchArray<IJP2KTileComponent*> components(count);
  for (int k = 0; k < count; ++k) {
    components[k] = image.GetTileComponent(tile, image.GetChannelIndex(k + 1));
    // The whole list is checked before GetInterleavedColorData locks or releases a plane, so a
    // throw here leaves the planes as they were.
    if (components[k] == nullptr || !components[k]->HasOutput()) {
      ThrowError(kJP2KInvalidArgument, {kOriginImage, __LINE__});
    }
  }
  return components;
}

JP2KBufID_I* Interleave(const ScratchArray<IJP2KTileComponent*>& components, int width, int height, int bits) {
  const auto bufferOf = [&](int k) { return components[k]->GetOutputImage()->GetImageBuffer(); };
  const ScratchArray<const uint8_t*> planes(components.size());
  const ScratchArray<uint8_t> depths(components.size());
  std::fill(depths.begin(), depths.end(), bits);

  int numLocked = 0;
  // Declared before the loop so that a failing lock undoes the earlier ones: if the third throws,
  // numLocked is 2, and planes 1 and 0 are unlocked. On success it runs after the interleaving.
  ScopeExit unlock([&] {
    while (numLocked > 0) JP2KUnLockBuf(bufferOf(--numLocked));
  });
  for (; numLocked < components.size(); ++numLocked) {
    planes[numLocked] = static_cast<const uint8_t*>(LockOrThrow(bufferOf(numLocked), /*readOnly=*/true));
  }
  int error = kJP2KOk;
  return JP2KInterleaveData(planes.data(), components.size(), &error, depths.data(), width, height);
}

}  // namespace

bool IJP2KImage::TileSignalsComponentTransform(int tile) const {
  return mTileDecodeParams[tile].coding->componentTransform != 0;
}

// Tells whether DoFinalDecPushout may finish the tile in one go. Components beyond the third must
// merely be non-empty: three full-size 8-bit components with a 16-bit or sub-sampled fourth still
// qualify.
bool IJP2KImage::DecodedTileIsSimpleRGB8bit(int tile) const {
  if (mNumComponents < kNumRGBComponents) return false;
  for (int index = 0; index < mNumComponents; ++index) {
    const IJP2KTileComponent& component = TileComponent(tile, index);
    if (IsEmpty(component.GetTileGeometryParams()->box)) return false;
    if (index < kNumRGBComponents && (GetBitDepths()[index] != 8 || IsSubSampled(component))) return false;
  }
  // Without a signalled transform or a requested conversion the answer is no, even for three plain
  // 8-bit components.
  return TileSignalsComponentTransform(tile) || mDecOpt->convertYCbCr != 0;
}

// Takes one of two routes: DoFinalDecPushout stands in for the inverse transform, the recast and
// the declared conversion, or these run one after the other. Both routes upsample the sub-sampled
// planes and set mOutputBits, which GetInterleavedColorData checks.
void IJP2KImage::FinishPlanes(int tile, int level, const JP2KRect& box, const SampleFormat& format) {
  const bool wantsPlainBytes = format.bits == 8 && format.max == UINT8_MAX && format.min == 0;
  // The fused route skips Recast, which is what turns the full-size planes, so it is limited to
  // the upright orientation.
  const bool fused = wantsPlainBytes && mOrientation == kJP2KUpright && DecodedTileIsSimpleRGB8bit(tile);
  if (fused) {
    DoFinalDecPushout(tile);
  } else {
    InverseCompTransform(tile);
  }
  for (const IJP2KTileComponent* component : mTiles[tile]) {
    if (component->GetOutputImage() == nullptr) continue;
    // A sub-sampled plane stays upright here because UpsampleAndTurn turns it next; otherwise it
    // would be turned twice.
    if (!fused) Recast(*component, format, IsSubSampled(*component) ? kJP2KUpright : mOrientation);
    // Also needed on the fused route, where a fourth component may be sub-sampled.
    if (IsSubSampled(*component)) UpsampleAndTurn(*component, level, box, format.bits, mOrientation);
  }
  // Waits for the loop to end, when the planes share one size, orientation and depth.
  if (!fused) ConvertDeclaredYcc(tile, format.bits);
  mTiles[tile].mOutputBits = format.bits;
}

void IJP2KImage::FillWithMidGrey(int tile, const JP2KRect& box, const SampleFormat& format, bool honourSkipping) {
  // The planes are made in their turned size at once: a box 30 wide and 20 high gives planes 20
  // wide and 30 high where the axes swap.
  const bool swaps = SwapsAxes(mOrientation);
  for (IJP2KTileComponent* component : mTiles[tile]) {
    // A skipped component is left as it is, yet the tile still counts as finished at this depth.
    if (honourSkipping && component->mSkipDecoding) continue;
    FillPlane(component, swaps ? Height(box) : Width(box), swaps ? Width(box) : Height(box), format);
  }
  ConvertDeclaredYcc(tile, format.bits);
  mTiles[tile].mOutputBits = format.bits;
}

int IJP2KImage::GetInterleavedColorData(int bits, int tile, IJP2KImageData* out) {
  RequireDecoder();
  RequireTile(tile);
  // Called for its check of `bits` alone; the result is dropped.
  CheckedSampleFormat(bits, 0, 0);
  if (out == nullptr) return RecordError(kJP2KInvalidArgument, {kOriginImage, __LINE__});
  const IJP2KTileComponent& first = TileComponent(tile, 0);
  // A tile without output is no error: the call succeeds and leaves `out` alone. A missing first
  // plane does not end the call if that component was skipped and the tile is finished, since the
  // colour may lie in other components.
  if (first.GetOutputImage() == nullptr && !(first.mSkipDecoding && mTiles[tile].mOutputBits != 0)) return kJP2KOk;
  // No depth is converted here, so the request must match what the planes were finished with.
  if (bits != mTiles[tile].mOutputBits) return RecordError(kJP2KInvalidArgument, {kOriginImage, __LINE__});

  const ScratchArray<IJP2KTileComponent*> components = FindColorComponents(*this, tile);
  const int width = components[0]->GetOutputImage()->GetWidth();
  const int height = components[0]->GetOutputImage()->GetHeight();
  JP2KBufID_I* pixels = Interleave(components, width, height, bits);
  // The planes may go only now, because Interleave looks their buffers up again to unlock them.
  for (IJP2KTileComponent* component : components) ReleaseImageData(component->mOutputImage);
  return out->InitIJP2KImageData(width, height, BytesPerSample(bits), kJP2KIntegerSamples, pixels);
}
