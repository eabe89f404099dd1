// Codestreams beyond 2 GiB, and the legacy stream procedures, whose positions stop there.
#include <ostream>
#include <tuple>

#include "support/codec.h"
#include "support/fixture.h"
#include "support/sparse_file.h"
#include "support/stream_builder.h"

namespace {

using LargeFileTest = HostTest;
using PastTheEnd = MemoryStream::PastTheEnd;
using Positions = SparseFile::LegacyPositions;

constexpr uint64_t kTwoGiB = uint64_t{1} << 31;
constexpr uint64_t kFourGiB = uint64_t{1} << 32;
constexpr int kTiles = 3;

Bytes WithoutEOC(const Bytes& codestream) { return {codestream.begin(), codestream.end() - 2}; }

// Where the second and the third tile-part begin. The first begins after the main header.
struct Layout {
  const char* name;
  uint64_t second;
  uint64_t third;
};

// Tile-parts that begin beyond 2 GiB and beyond 4 GiB, each shorter than 2 GiB; and a first tile-part of 3 GiB, whose
// length has its top bit set, with the others after it.
constexpr Layout kLayouts[] = {{"beyond 2 and 4 GiB", kTwoGiB + 16, kFourGiB + 15},
                               {"a tile-part of 3 GiB", 3 * (kTwoGiB / 2), 3 * (kTwoGiB / 2) + 4096}};

// Three tiles of 32 x 32, whose tile-parts stand where the layout puts them, with zeros between them that their
// lengths take in.
struct LargeFile {
  explicit LargeFile(const Layout& layout) {
    spec.image = {0, 0, 96, 32};
    spec.firstTile = {0, 0, 32, 32};
    std::vector<TilePart> parts = AllTileParts(spec, Division::kNone);
    compact = Codestream(MainHeader(spec), parts);
    const Bytes header = MainHeader(spec);
    const uint64_t starts[] = {header.size(), layout.second, layout.third};
    for (int tile = 0; tile + 1 < kTiles; ++tile) {
      const uint64_t length = TilePartLength(parts[tile]);
      parts[tile].psotError = static_cast<int64_t>(starts[tile + 1] - starts[tile] - length);
    }
    file.Put(0, header + WithoutEOC(Codestream({}, {parts[0]})));
    file.Put(layout.second, WithoutEOC(Codestream({}, {parts[1]})));
    file.Put(layout.third, Codestream({}, {parts[2]}));
  }

  StreamSpec spec;
  Bytes compact;  // The same tile-parts one after another.
  SparseFile file;
};

// The tile of a decode, its code and its planes. A strip that fails does not say its tile.
struct Outcome {
  int tile;
  int result;
  Picture planes;

  bool operator==(const Outcome& other) const {
    return std::tie(tile, result, planes) == std::tie(other.tile, other.result, other.planes);
  }
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "tile " << outcome.tile << ": " << outcome.result << ", " << testing::PrintToString(outcome.planes);
}

// Each tile at full size and at the smallest level, in index order; the strips of the whole image; and the middle tile
// incrementally.
std::vector<Outcome> DecodeRoads(IJP2KImage* image) {
  std::vector<Outcome> outcomes;
  const int full = JP2KImageGetMaxRes(image);
  const auto decodeTile = [&](int tile, int level) {
    const int result = JP2KImageDecodeTilePlanar(image, tile, level, 8, 255, 0);
    outcomes.push_back({tile, result, result == kJP2KOk ? Picture{OutputPlane(image, tile, 0, 8)} : Picture{}});
  };
  for (int tile = 0; tile < kTiles; ++tile) {
    for (const int level : {full, 0}) decodeTile(tile, level);
  }
  constexpr int kMostStrips = 64;
  if (JP2KImageEstimateSizeofRegionToDecode(image, full, 1 << 20, {0, 0, 96, 32}).width == 0)
    ADD_FAILURE() << "no strip";
  for (int strips = 0; strips < kMostStrips && JP2KImageCompletedDecoding(image) == 0; ++strips) {
    const auto pixels = Own(JP2KImageDataCreate(), JP2KImageDataDestroy);
    JP2KRect strip{};
    const int result = JP2KImageDecodeImageRegion(image, full, 8, 255, 0, pixels.get(), &strip);
    const bool isDecoded = result == kJP2KOk;
    outcomes.push_back({isDecoded ? strip.x0 / 32 : -1, result, isDecoded ? SamplesOf(pixels.get(), 1, 8) : Picture{}});
  }
  JP2KImageIncrementalDecodingIsRequired(image);
  for (const int level : {0, full}) decodeTile(1, level);
  return outcomes;
}

std::vector<Outcome> DecodeRoads(SparseFile& file, bool legacy) {
  const auto options = Own(JP2KDecOptCreate(), JP2KDecOptDestroy);
  const auto image = Own(JP2KImageCreate(), JP2KImageDestroy);
  ThrowUnlessOk(JP2KDecOptInitToDefaults(options.get()));
  ThrowUnlessOk(legacy ? JP2KImageInitDecoder(image.get(), &file, &gLegacySparseProcs, options.get(), nullptr)
                       : JP2KImageInitDecoderEx(image.get(), &file, &gSparseProcs, options.get(), nullptr));
  return DecodeRoads(image.get());
}

std::vector<Outcome> DecodeRoads(const Bytes& codestream) {
  TestDecoder decoder(codestream);
  return DecodeRoads(decoder.Open());
}

// Front to back, in one pass.
std::vector<Outcome> DecodeWhole(IJP2KImage* image) {
  const int result = JP2KImageDecodeImageWithoutSeeking(image, 8, 255, 0);
  std::vector<Outcome> outcomes;
  for (int tile = 0; tile < kTiles; ++tile) {
    outcomes.push_back({tile, result, result == kJP2KOk ? Picture{OutputPlane(image, tile, 0, 8)} : Picture{}});
  }
  return outcomes;
}

// Without reading the zeros: a tile-part's length is followed, not the bytes up to it.
TEST_F(LargeFileTest, TheExtendedProceduresReachEveryTile) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    LargeFile large(layout);
    large.file.readBudget = 64 << 20;
    const std::vector<Outcome> expected = DecodeRoads(large.compact);
    for (const PastTheEnd pastTheEnd : {PastTheEnd::kGoes, PastTheEnd::kStops, PastTheEnd::kFails}) {
      large.file.pastTheEnd = pastTheEnd;
      large.file.bytesRead = 0;
      EXPECT_EQ(DecodeRoads(large.file, /*legacy=*/false), expected) << static_cast<int>(pastTheEnd);
      TestDecoder compact(large.compact);
      const auto image = Own(JP2KImageCreate(), JP2KImageDestroy);
      ThrowUnlessOk(JP2KImageInitDecoderEx(image.get(), &large.file, &gSparseProcs, compact.options.get(), nullptr));
      EXPECT_EQ(DecodeWhole(image.get()), DecodeWhole(compact.Open())) << "in one pass";
      EXPECT_LT(large.file.bytesRead, uint64_t{16} << 20) << "over every road";
    }
  }
}

// The legacy procedures cannot name the later tile-parts, so the tiles that they hold are refused on every road, at
// once, without reading toward them, and whatever end the host tells: a host whose positions are cut to 32 bits tells
// one short of them. The first tile says that it has one tile-part, and decodes.
TEST_F(LargeFileTest, TheLegacyProceduresRefuseWhatTheyCannotReach) {
  for (const Layout& layout : kLayouts) {
    for (const Positions positions : {Positions::kCut, Positions::kRefused}) {
      SCOPED_TRACE(
          testing::Message() << layout.name << ", "
                             << (positions == Positions::kCut ? "positions cut to 32 bits" : "positions refused"));
      LargeFile large(layout);
      large.file.legacyPositions = positions;
      large.file.readBudget = 64 << 20;
      const std::vector<Outcome> expected = DecodeRoads(large.compact);
      const std::vector<Outcome> outcomes = DecodeRoads(large.file, /*legacy=*/true);
      ASSERT_EQ(outcomes.size(), expected.size());
      for (size_t i = 0; i < outcomes.size(); ++i) {
        if (expected[i].tile == 0) {
          EXPECT_EQ(outcomes[i], expected[i]);
        } else {
          EXPECT_EQ(outcomes[i].result, kJP2KInvalidArgument) << "of tile " << expected[i].tile;
        }
      }
      EXPECT_LE(large.file.farthestSought, uint64_t{INT32_MAX});
      EXPECT_LT(large.file.bytesRead, uint64_t{1} << 20);
    }
  }
}

// Cut short below 2 GiB, the same file ends before its later tile-parts: the legacy procedures take that end as the
// extended ones do, on every honest host.
TEST_F(LargeFileTest, ACutFileDecodesAlikeThroughBothFormsOfTheProcedures) {
  for (const PastTheEnd pastTheEnd : {PastTheEnd::kGoes, PastTheEnd::kStops, PastTheEnd::kFails}) {
    SCOPED_TRACE(static_cast<int>(pastTheEnd));
    const Layout& layout = kLayouts[0];
    LargeFile large(layout);
    large.file.runs.erase(layout.second);
    large.file.runs.erase(layout.third);
    large.file.size = large.file.runs.begin()->second.size();
    large.file.pastTheEnd = pastTheEnd;
    const std::vector<Outcome> extended = DecodeRoads(large.file, /*legacy=*/false);
    EXPECT_EQ(DecodeRoads(large.file, /*legacy=*/true), extended);
    EXPECT_EQ(extended[0], DecodeRoads(large.compact)[0]);
  }
}

}  // namespace
