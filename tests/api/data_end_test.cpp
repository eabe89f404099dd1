// Where the data ends: at the end of the host's bytes, however its seek behaves there, and at the end of the box that
// holds the codestream, whatever follows it.
#include "api/decode_scenarios.h"
#include "markers/markers.h"

namespace {

using DataEndTest = HostTest;
using PastTheEnd = MemoryStream::PastTheEnd;

// A tile-part for each component, holding all its levels: a reduced decode skips the tail of each.
Bytes ComponentFirstFile() {
  return Encode(
      MakeScene(96, 64), [](JP2KEncOpt& options) { options.progressionOrder = kJP2KOrderCPRL; }, 48, 32);
}

struct Road {
  const char* name;
  Bytes (*makeFile)();
  void (*run)(TestDecoder&, CallLog&);
};

CallLog DecodeOn(const Road& road, const Bytes& file, PastTheEnd pastTheEnd, bool seekable = true) {
  TestDecoder decoder(file);
  decoder.in.pastTheEnd = pastTheEnd;
  decoder.in.seekable = seekable;
  CallLog log;
  road.run(decoder, log);
  return log;
}

void ExpectAlike(const CallLog& log, const CallLog& expected) {
  EXPECT_EQ(log.failures, expected.failures);
  EXPECT_TRUE(log.answers == expected.answers) << "other results";
}

// Hosts differ in what a seek beyond the end of the data does, and each way is honest: the seek goes there as fseek
// does, stops at the end and says so, or fails.
TEST_F(DataEndTest, ACutFileDecodesAlikeWhereverASeekBeyondTheEndGoes) {
  const Road roads[] = {
      {"TileByTile", ComponentFirstFile, decode_scenarios::Planar<8>},
      {"Reduced", ComponentFirstFile, decode_scenarios::Reduced},
      {"Incremental", ComponentFirstFile, decode_scenarios::Incremental},
      {"WithoutSeeking", ComponentFirstFile, decode_scenarios::WithoutSeeking},
      {"Region", ComponentFirstFile, decode_scenarios::Region<kJP2KUpright>},
      {"ReducedRegion", decode_scenarios::LongFile, decode_scenarios::ReducedRegion},
      {"ReducedCodestream", decode_scenarios::LongFile, decode_scenarios::Reduced},
      {"IncrementalCodestream", decode_scenarios::LeveledFile, decode_scenarios::Incremental},
      {"LegacyProcedures", ComponentFirstFile, decode_scenarios::Legacy},
  };
  constexpr int kCuts = 24;
  for (const Road& road : roads) {
    const Bytes file = road.makeFile();
    for (int cut = 1; cut < kCuts; ++cut) {
      const Bytes cutFile = FirstBytes(file, file.size() * cut / kCuts);
      const CallLog expected = DecodeOn(road, cutFile, PastTheEnd::kGoes);
      for (const PastTheEnd pastTheEnd : {PastTheEnd::kStops, PastTheEnd::kFails}) {
        SCOPED_TRACE(testing::Message() << road.name << ", cut to " << cutFile.size() << " of " << file.size()
                                        << ", a seek beyond the end "
                                        << (pastTheEnd == PastTheEnd::kStops ? "stops" : "fails"));
        ExpectAlike(DecodeOn(road, cutFile, pastTheEnd), expected);
      }
      EXPECT_EQ(Leftovers(), "");
    }
  }
}

// ---- The codestream box ----

StreamSpec TiledSpec() {
  StreamSpec spec = decode_scenarios::SmallSpec({{}, {}, {}}, /*irreversible=*/false);
  spec.image = {0, 0, 40, 24};
  spec.firstTile = {0, 0, 16, 16};
  return spec;
}

Bytes CodestreamBoxHeader(uint64_t contents, bool extended) {
  if (!extended) return U32(static_cast<uint32_t>(contents + 8)) + Ascii("jp2c");
  return U32(1) + Ascii("jp2c") + U32(static_cast<uint32_t>((contents + 16) >> 32)) +
         U32(static_cast<uint32_t>(contents + 16));
}

// A file whose codestream box holds the first `inBox` bytes of the codestream, followed by `after`.
struct ShortBox {
  Bytes File() const { return FilePrefix() + after; }
  // The same file, cut where the box ends.
  Bytes CutFile() const { return FilePrefix(); }

  Bytes FilePrefix() const {
    const Bytes file = Jp2File(spec, kJP2KSpaceSRGB);
    const size_t boxStart = file.size() - Box("jp2c", Codestream(spec)).size();
    return FirstBytes(file, boxStart) + CodestreamBoxHeader(inBox, extended) + FirstBytes(codestream, inBox);
  }

  StreamSpec spec;
  Bytes codestream;
  size_t inBox;
  Bytes after;
  bool extended;
};

// The box holds the codestream (ISO/IEC 15444-1 I.5.4): what lies behind it is never coded data, on any road.
TEST_F(DataEndTest, TheCodestreamEndsWithItsBox) {
  const StreamSpec spec = TiledSpec();
  std::vector<TilePart> parts = AllTileParts(spec, Division::kByLayer);
  const Bytes codestream = Codestream(MainHeader(spec), parts);
  const int lastTile = parts.back().tile;
  const auto isOfLastTile = [&](const TilePart& part) { return part.tile == lastTile; };
  parts.erase(std::remove_if(parts.begin(), parts.end(), isOfLastTile), parts.end());
  const size_t beforeLastTile = Codestream(MainHeader(spec), parts).size() - kMarkerSize;
  const Bytes xml = Box("xml ", Ascii("<note>Not a packet, whatever it looks like</note>"));

  struct Case {
    const char* name;
    size_t inBox;
    Bytes after;
  };
  const Case cases[] = {
      {"the last tile in a free box", beforeLastTile,
       Box("free", Bytes(codestream.begin() + beforeLastTile, codestream.end()))},
      {"a box after the middle of a tile", codestream.size() / 2, xml},
      {"a box after the middle of a tile, the rest behind it", codestream.size() / 2 + 7,
       xml + Bytes(codestream.begin() + codestream.size() / 2 + 7, codestream.end())},
  };
  const Road roads[] = {
      {"TileByTile", nullptr, decode_scenarios::Planar<8>},
      {"Reduced", nullptr, decode_scenarios::Reduced},
      {"Incremental", nullptr, decode_scenarios::Incremental},
      {"WithoutSeeking", nullptr, decode_scenarios::WithoutSeeking},
      {"Region", nullptr, decode_scenarios::Region<kJP2KUpright>},
  };
  for (const Case& row : cases) {
    for (const bool extended : {false, true}) {
      const ShortBox file{spec, codestream, row.inBox, row.after, extended};
      for (const Road& road : roads) {
        for (const bool seekable : {true, false}) {
          if (!seekable && road.run != decode_scenarios::Planar<8> && road.run != decode_scenarios::WithoutSeeking) {
            continue;
          }
          SCOPED_TRACE(testing::Message() << row.name << (extended ? ", XLBox" : "") << ", " << road.name
                                          << (seekable ? "" : " from a pipe"));
          const CallLog expected = DecodeOn(road, file.CutFile(), PastTheEnd::kGoes, seekable);
          EXPECT_FALSE(expected.answers.empty());
          ExpectAlike(DecodeOn(road, file.File(), PastTheEnd::kGoes, seekable), expected);
        }
      }
    }
  }
  EXPECT_NE(
      DecodeOn(roads[0], ShortBox{spec, codestream, beforeLastTile, {}, false}.CutFile(), PastTheEnd::kGoes).answers,
      DecodeOn(roads[0], Jp2File(spec, kJP2KSpaceSRGB), PastTheEnd::kGoes).answers);
}

// An empty codestream box holds no codestream, even where one follows it outside any box.
TEST_F(DataEndTest, AnEmptyCodestreamBoxHoldsNoCodestream) {
  const StreamSpec spec = TiledSpec();
  const Bytes codestream = Codestream(spec);
  for (const bool extended : {false, true}) {
    for (const bool seekable : {true, false}) {
      SCOPED_TRACE(testing::Message() << (extended ? "XLBox" : "LBox") << (seekable ? "" : ", from a pipe"));
      const ShortBox file{spec, codestream, 0, codestream, extended};
      const CallLog log =
          DecodeOn({"", nullptr, decode_scenarios::Planar<8>}, file.File(), PastTheEnd::kGoes, seekable);
      EXPECT_TRUE(log.answers.empty());
      EXPECT_FALSE(log.failures.empty());
    }
  }
}

}  // namespace
