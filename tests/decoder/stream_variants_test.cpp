// Encoders differ in how they wrap the same packets. None of it may change a sample, on any road.
#include "decoder/roads.h"
#include "markers/markers.h"
#include "region/region_host.h"

namespace {

using StreamVariantsTest = HostTest;

// A codestream still in its pieces, so that a variant can change headers, counts and lengths
// before File joins them.
struct Wrapping {
  Bytes mainHeader;
  std::vector<TilePart> parts;
  bool endsWithEOC = true;

  Bytes File() const {
    Bytes file = Codestream(mainHeader, parts);
    if (!endsWithEOC) file.resize(file.size() - kMarkerSize);
    return file;
  }
};

// Its contents look like the markers that end a tile-part.
Bytes DecoySegment(unsigned int marker) {
  // The length of 8 covers itself and the three fields after it. A reader that searches for
  // markers instead of skipping by length would stop inside the segment.
  return Field(marker, 2) + Field(8, 2) + Field(0, 2) + Field(kMarkerSOT, 2) + Field(kMarkerEOC, 2);
}

void LeaveCountsOpen(Wrapping& stream) {
  for (TilePart& part : stream.parts) part.count = 0;
}

void UnderstateCounts(Wrapping& stream) {
  // With three tile-parts the count says 2, yet a tile-part with index 2 follows. A count of 1
  // becomes 0, which means not stated.
  for (TilePart& part : stream.parts) --part.count;
}

void LeaveLastLengthOpen(Wrapping& stream) {
  TilePart& last = stream.parts.back();
  // The error cancels the true length, so Psot is written as 0: the tile-part runs to the end of
  // the codestream. Only the last one may say so. The cast keeps the negation signed.
  last.psotError = -static_cast<int64_t>(TilePartLength(last));
}

void AddPointerSegments(Wrapping& stream) {
  constexpr unsigned int kPLM = 0xFF57;
  constexpr unsigned int kPLT = 0xFF58;
  constexpr unsigned int kCRG = 0xFF63;
  stream.mainHeader = stream.mainHeader + DecoySegment(kMarkerTLM) + DecoySegment(kPLM) + DecoySegment(kCRG);
  for (TilePart& part : stream.parts) part.header = DecoySegment(kPLT) + DecoySegment(kMarkerCOM) + DecoySegment(kPLT);
}

void DropFirstSOPs(Wrapping& stream) {
  // Needs bodies that begin with an SOP segment, so spec.markers must be on. The later packets of
  // the tile-part keep theirs.
  for (TilePart& part : stream.parts) part.body.erase(part.body.begin(), part.body.begin() + kSopSegmentSize);
}

void AppendEmptyTileParts(Wrapping& stream) {
  // Loops over a copy, because push_back may move the elements of the vector being extended. The
  // empty parts land behind the data of all tiles.
  for (const TilePart& part : std::vector(stream.parts)) {
    if (part.index == 0) stream.parts.push_back({part.tile, part.count, part.count + 1, {}, {}});
  }
  // Three tile-parts plus the empty one end up with the counts 0, 0, 3 and 4, so the total is
  // raised after the tile seemed complete.
  for (TilePart& part : stream.parts) part.count = part.index < part.count - 1 ? 0 : part.count;
}

void ExpectOnEveryRoad(const Bytes& file, const Bytes& plain, bool tilesAreInTurn) {
  const Tiles expected = Plainly(plain);
  EXPECT_EQ(FromPipe(file), expected);

  for (const bool pipe : {false, true}) {
    // A pipe can't give tile after tile when their parts are interleaved. FromPipe above covers
    // that case by decoding the whole image.
    if (pipe && !tilesAreInTurn) continue;
    TestDecoder decoder(file);
    if (pipe) MakePipe(decoder);
    JP2KImageIncrementalDecodingIsRequired(decoder.Open());
    EXPECT_EQ(EachTile(decoder, 1), Plainly(plain, 1)) << pipe;
    EXPECT_EQ(EachTile(decoder, 2), expected) << pipe;
  }

  // Takes in parts of all four tiles: their borders lie at 19 and 14 on the canvas, or 14 and 11
  // from the image's corner, and the window spans both.
  const JP2KRect window{3, 2, 22, 17};
  RegionHost host(file);
  host.comparedComponents = 1;  // The others are sub-sampled.
  host.Estimate(2, INT32_MAX, window);
  host.ExpectRegion(2, window);
}

TEST_F(StreamVariantsTest, TheWrappingOfThePacketsDoesNotMatter) {
  const std::pair<const char*, void (*)(Wrapping&)> variants[] = {
      {"TNsot 0", LeaveCountsOpen},    {"TNsot too small", UnderstateCounts},
      {"Psot 0", LeaveLastLengthOpen}, {"pointers", AddPointerSegments},
      {"some SOPs", DropFirstSOPs},    {"empty last parts", AppendEmptyTileParts},
  };
  StreamSpec spec = AwkwardSpec();
  spec.order = kJP2KOrderRLCP;
  spec.markers = true;
  const Bytes plain = Codestream(spec);
  for (const auto& [name, apply] : variants) {
    for (const bool interleaved : {false, true}) {
      for (const bool endsWithEOC : {true, false}) {
        SCOPED_TRACE(testing::Message() << name << ", interleaved " << interleaved << ", EOC " << endsWithEOC);
        // Built anew for each combination, since apply changes the stream in place.
        Wrapping stream{MainHeader(spec), AllTileParts(spec, Division::kByLevel, interleaved), endsWithEOC};
        apply(stream);
        ExpectOnEveryRoad(stream.File(), plain, !interleaved);
      }
    }
  }
}

}  // namespace
