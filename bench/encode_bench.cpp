// Encoding, from the initialisation to the end of the image. The host only copies tiles that it has packed beforehand.
#include <optional>
#include <vector>

#include "measure.h"

namespace {

// How the encoder is driven. The first two both encode the image in one go and differ only in
// whether there is a temporary stream; the last encodes and writes one tile after another.
enum class Way { kWhole, kWholeInMemory, kTileByTile };

// Packs the tiles row by row, each row from left to right, so that a tile's place in the vector is
// the number by which CopyTile looks it up. Tiles at the right and bottom edges are cut to the
// picture.
std::vector<Bytes> PackTiles(const Job& job) {
  const int across = job.tileSize != 0 ? job.tileSize : job.width;
  const int down = job.tileSize != 0 ? job.tileSize : job.height;
  std::vector<Bytes> tiles;
  for (int y = 0; y < job.height; y += down) {
    for (int x = 0; x < job.width; x += across) {
      tiles.push_back(Pack(Crop(job.Scene(), {x, y, std::min(x + across, job.width), std::min(y + down, job.height)})));
    }
  }
  return tiles;
}

JP2KBufID_I* CopyTile(void* tiles, int tile, int* /*error*/) {
  return MakeBuffer(static_cast<std::vector<Bytes>*>(tiles)->at(tile));
}

void Encoding(benchmark::State& state, const Job& job, Way way = Way::kWhole) {
  // Lives here because the encoder gets only a pointer to it, which every run uses again.
  std::vector<Bytes> tiles = PackTiles(job);
  std::optional<TestEncoder> encoder;
  const auto prepare = [&] {
    encoder.emplace(job.Scene(), job.tileSize, job.tileSize);
    // An empty function would throw when called, hence the test. The options have to be adjusted
    // before Init.
    if (job.adjust) job.adjust(*encoder->options);
    encoder->sampleProcs = {&tiles, CopyTile, nullptr};
    encoder->withTemporary = way == Way::kWhole;
    // Four bytes for each sample, reserved untimed, so that growing the streams does not count as
    // encoding.
    for (MemoryStream* stream : {&encoder->out, &encoder->temporary}) stream->data.reserve(job.NumSamples() * 4);
  };
  Measure(state, prepare, [&] {
    ThrowUnlessOk(encoder->Init());
    ThrowUnlessOk(way == Way::kTileByTile ? encoder->EncodeTileByTile() : encoder->EncodeWhole());
    // Only the image goes, as part of the timed work. The streams stay, and the counters below
    // read their sizes from the last run.
    encoder->image.reset();
    return job.NumSamples();
  });
  state.counters["file_MiB"] = InMiB(encoder->out.data.size());
  state.counters["spilled_MiB"] = InMiB(encoder->temporary.data.size());
}

void ToPSNR(JP2KEncOpt& options) {
  options.irreversible = 1;
  options.rateMode = kJP2KRatePSNR;
  options.targetPSNR = 40;
}

ROAD(Encoding, lossless, Job());
ROAD(Encoding, lossless_small, Job().Sized(768, 512));
ROAD(Encoding, lossless_16bit, Job().Samples(1, 16));
ROAD(Encoding, lossless_12bit, Job().Samples(1, 12));
ROAD(Encoding, lossless_100_layers, Job().InLayers(100));
ROAD(Encoding, lossless_tile_by_tile, Job().Tiled(256), Way::kTileByTile);
ROAD(Encoding, lossless_1536_tiles, Job().Tiled(64));
ROAD(Encoding, size_2bpp, Job().AtBitsPerPixel(2));
ROAD(Encoding, size_quarter_bpp, Job().AtBitsPerPixel(0.25));
ROAD(Encoding, size_2bpp_1536_tiles, Job().Tiled(64).AtBitsPerPixel(2));
ROAD(Encoding, psnr_40dB, Job().With(ToPSNR));
ROAD(Encoding, spilling, Job().Samples(3, 16).Tiled(512).AtBitsPerPixel(8));
ROAD(Encoding, not_spilling, Job().Samples(3, 16).Tiled(512).AtBitsPerPixel(8), Way::kWholeInMemory);

}  // namespace
