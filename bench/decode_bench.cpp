// Decoding, from the initialisation to the end of the image. The host frees the pixels without looking at them.
#include <climits>
#include <optional>

#include "measure.h"
#include "support/stream_builder.h"

namespace {

constexpr unsigned int kMiB = 1024 * 1024;

// A function that makes its file when it is first asked for it.
using File = const Bytes& (*)();
// Decodes from an initialised decoder and returns the samples that it has received.
using Road = std::function<int64_t(TestDecoder&)>;

// The static is local to the function, so a file is encoded on the first call, once, and only if a
// benchmark that needs it is run. The reference stays valid until the program ends.
#define FILE_OF(name, contents)           \
  const Bytes& name() {                   \
    static const Bytes file = (contents); \
    return file;                          \
  }

Bytes Encoded(const Job& job) { return Encode(job.Scene(), job.adjust, job.tileSize, job.tileSize); }

// The encoder makes no precincts and few tile-parts, so these streams are built from random code-blocks.
// Compare them with one another only.
Bytes Built(int layers, int precinctExp, Division division) {
  StreamSpec spec;
  // The first tile is as large as the image, so there is a single tile.
  spec.image = spec.firstTile = {0, 0, 2048, 2048};
  spec.coding.levels = 5;
  spec.coding.xcb = spec.coding.ycb = 5;
  // An exponent of 15 allows precincts of 32768 samples a side, more than the 2048 of the image,
  // so nothing is divided. An exponent of 6 gives sides of 64 and so many small precincts.
  spec.coding.ppx = spec.coding.ppy = precinctExp;
  spec.bitPlanes = 8;
  spec.layers = layers;
  return Codestream(spec, division);
}

FILE_OF(Lossless, Encoded(Job()))
FILE_OF(Small, Encoded(Job().Sized(768, 512)))
FILE_OF(Grey16, Encoded(Job().Samples(1, 16)))
FILE_OF(Lossy, Encoded(Job().AtBitsPerPixel(2)))
FILE_OF(Tiles256, Encoded(Job().Tiled(256)))
FILE_OF(Tiles64, Encoded(Job().Tiled(64)))
FILE_OF(Layers100, Encoded(Job().InLayers(100)))
FILE_OF(BuiltPlain, Built(1, 15, Division::kNone))
FILE_OF(BuiltLayers, Built(20, 15, Division::kNone))
FILE_OF(BuiltTileParts, Built(20, 15, Division::kEveryFifthPacket))
FILE_OF(BuiltPrecincts, Built(1, 6, Division::kNone))

// Counts and frees what a decoding call has delivered.
int64_t TakeSamples(const TestDecoder& decoder, IJP2KImageData* pixels) {
  // Taken before the buffer is freed. The first factor is widened so that the product is computed
  // in 64 bits.
  const int64_t area = int64_t{JP2KImageDataGetWidth(pixels)} * JP2KImageDataGetHeight(pixels);
  JP2KImageDataFreeImageBuffer(pixels);
  return area * decoder.components();
}

// The returned function holds copies of the arguments, so it can be called after this one has
// returned. Each `reduce` halves both sides once: with 2, a picture of 3072 x 2048 comes out as
// 768 x 512.
Road ByTile(int bits = 8, int reduce = 0, JP2KImageOrientation orientation = kJP2KUpright) {
  return [=](TestDecoder& decoder) {
    IJP2KImage* image = decoder.image.get();
    ThrowUnlessOk(JP2KImageSetOrientationForDecode(image, orientation));
    const auto pixels = Own(JP2KImageDataCreate(), JP2KImageDataDestroy);
    const int level = decoder.levels() - reduce;
    int64_t samples = 0;
    for (int tile = 0; tile < decoder.tiles(); ++tile) {
      // The same `pixels` serves every tile, which works because TakeSamples frees its buffer
      // after each one.
      ThrowUnlessOk(JP2KImageDecodeTileInterleaved(image, tile, level, bits, FullRange(bits), 0, pixels.get()));
      samples += TakeSamples(decoder, pixels.get());
    }
    return samples;
  };
}

Road ByStrip(unsigned int budget, JP2KRect region = {0, 0, INT_MAX, INT_MAX}) {
  return [=](TestDecoder& decoder) {
    IJP2KImage* image = decoder.image.get();
    const auto pixels = Own(JP2KImageDataCreate(), JP2KImageDataDestroy);
    // Must come before the loop: the decoding calls below name neither the budget nor the region,
    // so they depend on what is set here. The default region reaches to INT_MAX and so takes in
    // the whole image.
    JP2KImageEstimateSizeofRegionToDecode(image, decoder.levels(), budget, region);
    int64_t samples = 0;
    while (JP2KImageCompletedDecoding(image) == 0) {
      JP2KRect strip;
      ThrowUnlessOk(JP2KImageDecodeImageRegion(image, decoder.levels(), 8, FullRange(8), 0, pixels.get(), &strip));
      samples += TakeSamples(decoder, pixels.get());
    }
    return samples;
  };
}

enum class Input { kFile, kPipe };

// Takes the function and not the file, so that nothing is encoded for benchmarks that are filtered
// out. The file is made before Measure starts, outside the timed part.
void Decoding(benchmark::State& state, File makeFile, const Road& decode, Input input = Input::kFile) {
  constexpr size_t kPipeReadLimit = 4096;
  InstallQuietHost();  // For the encoder that makes the file.
  const Bytes& file = makeFile();
  std::optional<TestDecoder> decoder;
  const auto prepare = [&] {
    // Every run starts from a new decoder, so the stream settings below have to be made again each
    // time. Replacing the old decoder also falls into the untimed part.
    decoder.emplace(file);
    decoder->in.seekable = input == Input::kFile;
    if (input == Input::kPipe) decoder->in.readLimit = kPipeReadLimit;
  };
  Measure(state, prepare, [&] {
    decoder->Open();
    const int64_t samples = decode(*decoder);
    // Destroying the image belongs to the timed work. Without this it would happen in the next
    // `prepare`, where the clock stands still.
    decoder->image.reset();
    return samples;
  });
}

ROAD(Decoding, lossless, Lossless, ByTile());
ROAD(Decoding, lossless_small, Small, ByTile());
ROAD(Decoding, lossless_16bit, Grey16, ByTile(16));
ROAD(Decoding, lossy_2bpp, Lossy, ByTile());
ROAD(Decoding, lossy_2bpp_to_16bit, Lossy, ByTile(16));
ROAD(Decoding, lossy_2bpp_to_12bit, Lossy, ByTile(12));
ROAD(Decoding, lossy_2bpp_turned, Lossy, ByTile(8, 0, kJP2KTurn90));
ROAD(Decoding, quarter_size, Lossless, ByTile(8, 2));
ROAD(Decoding, strips_16MiB, Lossless, ByStrip(16 * kMiB));
ROAD(Decoding, strips_12MiB, Lossless, ByStrip(12 * kMiB));
ROAD(Decoding, window_256, Lossless, ByStrip(16 * kMiB, {1400, 900, 1656, 1156}));
ROAD(Decoding, pipe, Lossless, ByTile(), Input::kPipe);
// 3072 / 256 = 12 tiles across and 2048 / 256 = 8 down make 96. Tiles of 64 make 48 x 32 = 1536.
ROAD(Decoding, 96_tiles, Tiles256, ByTile());
ROAD(Decoding, 1536_tiles, Tiles64, ByTile());
ROAD(Decoding, 100_layers, Layers100, ByTile());
ROAD(Decoding, built_plain, BuiltPlain, ByTile());
ROAD(Decoding, built_20_layers, BuiltLayers, ByTile());
ROAD(Decoding, built_20_layers_in_tile_parts, BuiltTileParts, ByTile());
ROAD(Decoding, built_small_precincts, BuiltPrecincts, ByTile());

}  // namespace
