// Encodes a picture by either road, with estimates, previews and zooms on the way. The encoder refuses, or its file
// decodes, and losslessly where that was asked for.
#include <algorithm>

#include "fuzz/checks.h"
#include "fuzz/encoder_options.h"
#include "fuzz/harnesses.h"
#include "support/codec.h"

namespace {

constexpr int kMaxTilesPerSide = 4;
constexpr int kMaxLooks = 4;

// 0 stands for the whole side.
int ChooseTileSide(int side, Choices& choices) {
  // The lower end is the side divided by 4, rounded up, which allows at most four tiles a side. A
  // side of 10 gives 3 to 11: 3 makes four tiles, and 11 is wider than the picture.
  return choices.Flag() ? choices.Between((side + kMaxTilesPerSide - 1) / kMaxTilesPerSide, side + 1) : 0;
}

JP2KProgressProcs gProgressProcs{
    [] { return JP2KBool{0}; }, [] {}, [] {},
    [](int count, int total) { Check(count >= 0 && count <= total, "progress stays within its total"); }};

// One encoding from options to decoded file. Start may refuse the options, and then nothing may
// have been written. Otherwise the picture goes tile by tile or through EncodeWithLooks, and only
// a success leads on to CheckFile.
class EncodingHost : TestEncoder {
 public:
  EncodingHost(const Picture& picture, JP2KImageDims tile, Choices& choices)
      : TestEncoder(picture, tile.width, tile.height), mChoices(choices) {}

  void Run() {
    mTileByTile = mChoices.Among({false, false, false, true});
    if (!Start()) {
      Check(out.data.empty(), "options are refused before a byte is written");
      return;
    }
    CheckMetadata(image.get());
    if (mTileByTile ? Succeeded(EncodeTileByTile()) : EncodeWithLooks()) CheckFile();
  }

 private:
  bool Start() {
    ChooseOptions(*options, mChoices);
    if (mChoices.Flag()) mMetadata.Choose(*options, mChoices);
    if (mChoices.Flag()) sampleProcs.GetInterleavedTile = GetInterleavedTile;
    if (mChoices.Flag()) clientProcs.progress = &gProgressProcs;
    // Now and then the host lacks this callback, whether or not it offers interleaved tiles.
    if (mChoices.Rarely()) sampleProcs.GetComponentTile = nullptr;
    out.seekable = !mChoices.Rarely();
    withTemporary = !mChoices.Flag();
    return Succeeded(mChoices.Flag() ? InitLegacy() : Init());
  }

  // ---- The whole image, and what a host may ask before it is written ----

  bool EncodeWithLooks() {
    using Host = EncodingHost;
    const int quality = options->quality;
    if (!Compress()) return false;
    // The looks come between compressing and writing, in any order and number up to four. Their
    // refusals are ignored, but the file written afterwards must still pass CheckFile.
    for (int looks = mChoices.Between(0, kMaxLooks); looks > 0; --looks) {
      (this->*mChoices.Among({&Host::Estimate, &Host::PreviewTile, &Host::PreviewRegion, &Host::Zoom}))();
    }
    float psnr = 0;
    return Succeeded(JP2KImageEncodeImage(image.get(), quality, &reportedLength, &psnr));
  }

  bool Compress() {
    if (!mChoices.Flag()) return Succeeded(JP2KImageCompressImage(image.get()));
    for (int tile = 0; tile < JP2KImageGetNumTiles(image.get()); ++tile) {
      // The first tile that fails ends the attempt, and nothing is encoded from the rest.
      if (!Succeeded(JP2KImageCompressTile(image.get(), tile))) return false;
    }
    return true;
  }

  void Estimate() {
    int length = 0;
    float psnr = 0;
    const auto estimate = mChoices.Among({JP2KImageOptimizeImage, JP2KImageGetDecodedImage});
    // The answer is dropped, but Succeeded still aborts on a code that the library did not mean to
    // report.
    Succeeded(estimate(image.get(), mChoices.Usually(1, 100), &length, &psnr));
    for (const auto ask : {JP2KImageGetMaxCodeStreamLength, JP2KImageGetMinCodeStreamLength,
                           JP2KImageGetTransparencyCodeStreamSize, JP2KImageGetAlphaChannelCodeStreamSize,
                           JP2KImageNumProgresionStepsInCompressImage, JP2KImageNumProgressionStepsInEncodeImage}) {
      ask(image.get());
    }
    const int size = mChoices.Usually(0, 4000);
    JP2KImageUpdateCodestreamSize(image.get(), options->progressionOrder, size, mChoices.Usually(0, 4));
    JP2KImageFindQualityNumbersEmbedded(image.get(), &length);
  }

  void PreviewTile() {
    const int tile = ChooseTile();
    ChoosePreviewChannels();
    if (Succeeded(JP2KImageGetPreviewData(image.get(), tile))) CheckPreview(tile, options->numColorChannels);
  }

  void PreviewRegion() {
    const int tile = ChooseTile();
    ChoosePreviewChannels();
    const auto [x0, y0, x1, y1] = ChooseRectIn(tile);
    const int level = mChoices.Usually(0, options->levels);
    const bool firstOnly = mChoices.Flag();
    // The rectangle unpacks as x0, y0, x1, y1, whereas this call and the zoom take both x before
    // both y.
    if (Succeeded(JP2KImageGetPreviewDataOfRegion(image.get(), tile, x0, x1, y0, y1, level, firstOnly))) {
      CheckPreview(tile, firstOnly ? 1 : options->numColorChannels);
    }
  }

  void Zoom() {
    const int tile = ChooseTile();
    const auto [x0, y0, x1, y1] = ChooseRectIn(tile);
    const int component = mChoices.Usually(0, static_cast<int>(source.size()) - 1);
    const float zoom = mChoices.UsuallyAmong({1, 2, 0.5F, 3, 0.3F, 8, 0.01F});
    int width = 0;
    int height = 0;
    IJP2KImageData* zoomed = JP2KImageZoom(image.get(), tile, component, zoom, x0, x1, y0, y1, &width, &height);
    // A zoom has no result code, so a missing buffer counts as its refusal. The component may have
    // been a stray one; at() throws if pixels come back for one that the source does not have.
    if (JP2KImageDataGetImageBuffer(zoomed) != nullptr) {
      CheckPixels(zoomed, 1, source.at(component).depth);
      Check(width == JP2KImageDataGetWidth(zoomed) && height == JP2KImageDataGetHeight(zoomed), "a zoom has one size");
    }
    // The caller owns the object, with or without pixels. Kept, it would show up in
    // CheckNothingIsLeft.
    JP2KImageDataDestroy(zoomed);
  }

  int ChooseTile() { return mChoices.Usually(0, JP2KImageGetNumTiles(image.get()) - 1); }

  void ChoosePreviewChannels() {
    // Drawn ahead of the call because C++ does not fix the order in which arguments are evaluated.
    // With both draws inside it, one input could mean different things under different compilers.
    const bool transparency = mChoices.Flag();
    JP2KImageSetAlphaChannelsForPreview(image.get(), mChoices.Flag(), transparency);
  }

  JP2KRect ChooseRectIn(int tile) {
    const IJP2KImageGeometry* geometry = options->geometry;
    // Only this copy is forced into range, for the geometry. The caller still passes its own,
    // possibly stray, tile to the library.
    tile = std::clamp(tile, 0, JP2KImageGetNumTiles(image.get()) - 1);
    JP2KRect box;
    JP2KImageGeometryGetTileBoundingBox(geometry, JP2KImageGeometryGetXIndex(geometry, tile),
                                        JP2KImageGeometryGetYIndex(geometry, tile), &box.x0, &box.x1, &box.y0, &box.y1);
    if (!mChoices.Flag()) return box;
    JP2KRect rect{mChoices.Usually(box.x0, box.x1 - 1), mChoices.Usually(box.y0, box.y1 - 1), 0, 0};
    // The start is clamped before 1 is added, which avoids overflow and keeps the range in order.
    // In a box from 0 to 10, a start of INT_MAX becomes 9, and the end is then drawn from 10 to
    // 10.
    rect.x1 = mChoices.Usually(std::clamp(rect.x0, box.x0, box.x1 - 1) + 1, box.x1);
    rect.y1 = mChoices.Usually(std::clamp(rect.y0, box.y0, box.y1 - 1) + 1, box.y1);
    return rect;
  }

  // Colour channels beyond the last component are not there, and the mask of a region is not coded.
  void CheckPreview(int tile, int numChannels) const {
    // Three colour channels over a single component ask for component 0 alone.
    for (int component = 0; component < std::min<int>(numChannels, source.size()); ++component) {
      const IJP2KTileComponent* tileComponent = JP2KImageGetTileComponent(image.get(), tile, component);
      if (tileComponent == nullptr && IsMask(component)) continue;
      Check(tileComponent != nullptr, "a preview has each colour channel");
      CheckPixels(JP2KTileComponentGetOutputImage(tileComponent), 1, source[component].depth);
    }
  }

  // ---- The file ----

  bool IsMask(int component) const { return options->hasROI && component == options->roiComponent; }

  // The mask of a region is never written, even where it is counted among the colour channels.
  bool IsWritten(int component) const {
    // The order of these tests matters: the mask drops out even if it is a colour channel, and
    // colour is written whatever the switches for extra channels say. Transparency needs
    // codeExtraChannels and codeTransparency both.
    if (IsMask(component)) return false;
    if (component < options->numColorChannels) return true;
    if (!options->codeExtraChannels) return false;
    return options->codeTransparency || !options->hasTransparency || component != options->transparencyComponent;
  }

  bool IsLossless(int component) const {
    // Channels beyond the colour ones must come back exactly, whatever the rate or the wavelet.
    if (component >= options->numColorChannels) return true;
    const int mode = options->rateMode;
    // Colour can be exact only if no coding pass is dropped: tile by tile, without a rate target,
    // or with keepEverything, which does not count when the target is a PSNR. An irreversible
    // transform or a region of interest rules it out as well.
    const bool keepsEveryPass =
        mTileByTile || mode == kJP2KRateNone || (options->keepEverything && mode != kJP2KRatePSNR);
    return keepsEveryPass && !options->irreversible && !options->hasROI;
  }

  void CheckFile() const {
    // The memory cap was meant for the encoder. Left in place, it could make decoding fail and
    // blame a good file.
    gHost.cap = SIZE_MAX;
    Picture decoded;
    try {
      decoded = Decode(out.data);
    } catch (const IJP2KException&) {
      Check(false, "the file decodes");
    }

    // `next` moves only for components that were written. If component 1 of four is the mask, the
    // decoded planes 0, 1 and 2 are compared with the sources 0, 2 and 3.
    auto next = decoded.begin();
    for (int component = 0; component < static_cast<int>(source.size()); ++component) {
      if (!IsWritten(component)) continue;
      Check(next != decoded.end(), "the file has every component");
      // INT64_MAX stands for planes that differ in size or depth. Any smaller error is accepted
      // where the coding may lose something.
      const int64_t error = PeakError(*next++, source[component]);
      Check(error != INT64_MAX, "a component keeps its size and depth");
      Check(error == 0 || !IsLossless(component), "lossless coding keeps every sample");
    }
    Check(next == decoded.end(), "the file has no other components");
  }

  Choices& mChoices;
  Metadata mMetadata;
  bool mTileByTile = false;
};

// A tolerance outlasts its image.
void RestoreTolerance() {
  // Coding a picture of one pixel with a tolerance of 1 sets it back. Otherwise a run would depend
  // on the input before it, and a crash might not repeat from its own input.
  Encode({MakeFlat(1, 1, 8, 0)}, [](JP2KEncOpt& options) { options.tolerance = 1; });
}

}  // namespace

void FuzzEncoder(const Bytes& input) {
  Choices choices(input);
  InstallTestHost();
  gHost.cap = kMemoryCap;
  gHost.poison = false;  // It would take longer to fill the buffer manager's pages than to code the picture.
  const Picture picture = ChoosePicture(input, choices);
  // Braces evaluate from left to right, so the width is always drawn before the height and an
  // input keeps its meaning.
  const JP2KImageDims tile{ChooseTileSide(picture[0].width, choices), ChooseTileSide(picture[0].height, choices)};
  EncodingHost(picture, tile, choices).Run();
  // The host above is already destroyed here, and this small encoding comes before the last check,
  // which therefore covers both.
  RestoreTolerance();
  CheckNothingIsLeft();
}
