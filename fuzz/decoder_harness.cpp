// Opens a file as one of many kinds of host, and makes a few decoding calls in any order.
#include <algorithm>

#include "fuzz/checks.h"
#include "fuzz/choices.h"
#include "fuzz/harnesses.h"
#include "support/codec.h"

namespace {

constexpr int kNumSteps = 6;
constexpr int kMaxStripsPerStep = 12;
// A picture that has needed more than this is not decoded again: that would cost time and show nothing new.
constexpr size_t kLargePicture = size_t{2} << 20;

struct Format {
  int bits;
  int max;
  int min;
};

// One host with its stream, settings and image. Run opens the file first; the steps then share
// mFormat and mReduction, so a change of settings shows only in the decoding steps that follow it.
class DecodingHost : TestDecoder {
 public:
  DecodingHost(Bytes file, Choices& choices) : TestDecoder(std::move(file)), mChoices(choices) {}

  void Run() {
    const bool isOpen = Start();
    // The metadata is read even if opening failed, since a host may still ask about such an image.
    CheckMetadata(image.get());
    if (!isOpen) return;
    if (mChoices.Flag()) JP2KImageIncrementalDecodingIsRequired(image.get());
    if (mChoices.Flag()) JP2KImageSkipDecodingOfAlphaChannels(image.get());
    int stepsLeft = kNumSteps;
    // At least one step is made, even where opening alone has already passed kLargePicture.
    do {
      Step();
    } while (--stepsLeft > 0 && gHost.peakBytes < kLargePicture);
  }

 private:
  bool Start() {
    // A shift of 9 leaves a 512th of the cap, which makes allocations fail at many different
    // points. A zero byte keeps the whole cap.
    gHost.cap = kMemoryCap >> mChoices.Among({0, 3, 5, 7, 8, 9});
    in.seekable = mChoices.Among({true, true, true, false});
    in.readLimit = mChoices.Among<size_t>({SIZE_MAX, 61, 1000, 1});
    options->convertYCbCr = mChoices.Flag();
    const bool isLegacy = mChoices.Flag();
    // The older entry points go together: a file recognised through the legacy procedures is also
    // opened by InitLegacy. What the recognition returns is dropped, and the opening decides.
    if (isLegacy) {
      JP2KImageFileIsJP2K(image.get(), &in, &gLegacyStreamProcs);
    } else {
      JP2KImageFileIsJP2KEx(image.get(), &in, &gStreamProcs);
    }
    return Succeeded(isLegacy ? InitLegacy() : Init());
  }

  void Step() {
    using Host = DecodingHost;
    const auto step = mChoices.Among({&Host::DecodePlanar, &Host::DecodeInterleaved, &Host::DecodeWholeImage,
                                      &Host::DecodeRegion, &Host::DecodeStrips, &Host::InterleaveOutput,
                                      &Host::ChangeFormat, &Host::ChangeOrientation, &Host::ChangeLevel});
    (this->*step)();
  }

  // ---- Settings ----

  void ChangeFormat() {
    const int bits = mChoices.Flag() ? mChoices.Usually(1, 32) : 16;
    // FullRange gets a depth forced into 1 to 32, while the decoder still gets the stray one, such
    // as 0 or INT_MAX.
    mFormat = {bits, FullRange(std::clamp(bits, 1, 32)), 0};
    if (mChoices.Flag()) mFormat = {bits, mChoices.Usually(0, 65535), mChoices.Usually(-128, 127)};
  }

  void ChangeOrientation() { JP2KImageSetOrientationForDecode(image.get(), mChoices.Among({90, 180, 270, 0, 45})); }
  // Reaches one level beyond either end: with 5 levels, a reduction of -1 asks for level 6 and one
  // of 6 for level -1.
  void ChangeLevel() { mReduction = mChoices.Between(-1, levels() + 1); }
  int Level() const { return levels() - mReduction; }
  // The upper end is one past the last tile, to see it refused or handled. The limit of 255 keeps
  // the choice within 256 values, which cost a single byte of input.
  int ChooseTile() { return mChoices.Between(0, std::min(tiles(), 255)); }

  // ---- Tiles ----

  void DecodePlanar() {
    const int tile = ChooseTile();
    if (Succeeded(JP2KImageDecodeTilePlanar(image.get(), tile, Level(), mFormat.bits, mFormat.max, mFormat.min))) {
      CheckPlanes(tile, Level());
    }
  }

  // With a step towards full size afterwards, which is what incremental decoding waits for.
  void DecodeInterleaved() {
    const int tile = ChooseTile();
    const auto pixels = NewPixels();
    const auto [bits, max, min] = mFormat;
    const int result = mChoices.Flag()
                           ? JP2KImageDecodeTileInterleavedIncremental(image.get(), tile, Level(), bits, max, min,
                                                                       nullptr, pixels.get())
                           : JP2KImageDecodeTileInterleaved(image.get(), tile, Level(), bits, max, min, pixels.get());
    if (Succeeded(result)) CheckDelivery(pixels.get(), ColorChannels(), TileSize(tile, Level()));
    // The level rises even after a refusal. A reduction of 0 or -1 stays as it is.
    if (mReduction > 0) --mReduction;
  }

  void DecodeWholeImage() {
    if (!Succeeded(JP2KImageDecodeImageWithoutSeeking(image.get(), mFormat.bits, mFormat.max, mFormat.min))) return;
    // This call takes no level, so the planes are measured at full size whatever mReduction says.
    for (int tile = 0; tile < tiles(); ++tile) CheckPlanes(tile, levels());
  }

  // Of a tile in whatever state the earlier steps have left it.
  void InterleaveOutput() {
    const auto pixels = NewPixels();
    // Only the buffer is checked against its own description. The tile may have been decoded at
    // another level, or not at all, so no size can be expected here.
    if (Succeeded(JP2KImageGetInterleavedColorData(image.get(), mFormat.bits, ChooseTile(), pixels.get()))) {
      CheckPixels(pixels.get(), ColorChannels(), mFormat.bits);
    }
  }

  // ---- Regions ----

  void DecodeRegion() {
    JP2KRect region{0, 0, INT_MAX, INT_MAX};
    if (mChoices.Flag()) {
      region = {mChoices.Usually(0, 60), mChoices.Usually(0, 60), mChoices.Usually(1, 250), mChoices.Usually(1, 250)};
    }
    const unsigned int spare = mChoices.Among<unsigned int>({0, 500, 3000, 20000, 200000, 1 << 24});
    // DecodeStrips passes neither region nor budget and relies on this call for both.
    // SmallestBudget probes through the same function with other arguments, but as an argument it
    // is finished before this call starts, so the real region is the last one set.
    JP2KImageEstimateSizeofRegionToDecode(image.get(), Level(), SmallestBudget(region) + spare, region);
    DecodeStrips();
  }

  // Strips get thin only within a narrow band of budgets, which the fuzzer would hardly hit by chance.
  unsigned int SmallestBudget(const JP2KRect& region) {
    constexpr unsigned int kPrecision = 512;
    unsigned int tooSmall = 0;
    unsigned int enough = kMemoryCap;
    // Bisection: `tooSmall` is a budget that gave no strip, or 0, and `enough` one that gave a
    // strip, or the untried kMemoryCap. It stops once they lie at most 512 bytes apart.
    while (enough - tooSmall > kPrecision) {
      const unsigned int budget = (tooSmall + enough) / 2;
      const JP2KRect corner{region.x0, region.y0, std::min(region.x1, 64), std::min(region.y1, 64)};
      const JP2KImageDims strip = JP2KImageEstimateSizeofRegionToDecode(image.get(), Level(), budget, corner);
      (strip.width > 0 ? enough : tooSmall) = budget;
    }
    return enough;
  }

  void DecodeStrips() {
    const bool isPlanar = mChoices.Flag();
    // A failed strip does not end the loop, as a host may simply ask again. The limit on calls
    // ends it when the image never reports completion.
    for (int i = 0; i < kMaxStripsPerStep && !JP2KImageCompletedDecoding(image.get()); ++i) {
      const auto pixels = NewPixels();
      JP2KRect strip;
      const int result = JP2KImageDecodeImageRegion(image.get(), Level(), mFormat.bits, mFormat.max, mFormat.min,
                                                    isPlanar ? nullptr : pixels.get(), &strip);
      // `strip` has no value until a call succeeds, so it is read only then.
      if (Succeeded(result) && !isPlanar) {
        CheckDelivery(pixels.get(), ColorChannels(), {strip.x1 - strip.x0, strip.y1 - strip.y0});
      }
      if (gHost.peakBytes >= kLargePicture) break;
    }
  }

  // ---- What comes back ----

  static Handle<IJP2KImageData> NewPixels() {
    // The cap is lifted while the empty object is made, because callers use the result without a
    // test. It is back in force before any decoding.
    const size_t cap = std::exchange(gHost.cap, SIZE_MAX);
    auto pixels = Own(JP2KImageDataCreate(), JP2KImageDataDestroy);
    gHost.cap = cap;
    return pixels;
  }

  int ColorChannels() const {
    // With a palette, the output counts as a single channel.
    return JP2KImagePalettePresent(image.get()) ? 1 : JP2KImageGetNumColorChannels(image.get());
  }

  JP2KImageDims TileSize(int tile, int level) const {
    const JP2KRect rect = TileRect(tile, level);
    JP2KImageDims size{rect.x1 - rect.x0, rect.y1 - rect.y0};
    // A quarter turn either way swaps the sides: a tile of 40 by 30 comes back as 30 by 40. A half
    // turn leaves them alone.
    if (JP2KImageGetOrientationForDecode(image.get()) % kJP2KTurn180 != 0) std::swap(size.width, size.height);
    return size;
  }

  void CheckDelivery(const IJP2KImageData* data, int channels, JP2KImageDims size) const {
    CheckPixels(data, channels, mFormat.bits);
    // An empty tile or strip has no samples to fill it, so only its buffer is checked.
    if (size.width == 0 || size.height == 0) return;
    Check(JP2KImageDataGetWidth(data) == size.width && JP2KImageDataGetHeight(data) == size.height,
          "the samples fill their tile or strip");
  }

  void CheckPlanes(int tile, int level) const {
    const JP2KImageDims size = TileSize(tile, level);
    for (int component = 0; component < components(); ++component) {
      // Each component is held to the size of the whole tile, subsampled or not.
      CheckDelivery(JP2KTileComponentGetOutputImage(JP2KImageGetTileComponent(image.get(), tile, component)), 1, size);
    }
  }

  Choices& mChoices;
  Format mFormat{8, 255, 0};
  int mReduction = 0;
};

}  // namespace

void FuzzDecoder(const Bytes& input) {
  // The choices are the last kDecoderChoiceBytes bytes, and the file is what precedes them. A
  // shorter input is all choices, with an empty file.
  const auto fileEnd = input.end() - std::min(input.size(), kDecoderChoiceBytes);
  Choices choices(Bytes(fileEnd, input.end()));
  InstallTestHost();
  if (choices.Flag()) JP2KLibInit(&gLegacyMemoryProcs);
  // The host is a temporary, destroyed at the end of this statement. Its image must be gone before
  // the count of what is left.
  DecodingHost(Bytes(input.begin(), fileEnd), choices).Run();
  CheckNothingIsLeft();
}
