/*
 * Splices marker segments built from one StreamSpec into the headers of a stream built from
 * another, and checks whether the decoder obeys or refuses them. A spec describes both parameters
 * and coded data, so the reference picture comes from Plainly, run on a stream whose main header
 * already fits its data. Faults show as error codes, returned by a call or caught by ThrownCode.
 * Where one tile is refused, its neighbour is then decoded from the same decoder, because the
 * damage has to stay within one tile.
 */
#include "decoder/roads.h"
#include "markers/markers.h"

namespace {

using TileHeaderTest = HostTest;

// The tests ask for tiles 0 and 1, so the default image of StreamSpec has to reach beyond this
// first tile. Three components let one have its own coding while the others follow the defaults.
StreamSpec TwoColorTiles() {
  StreamSpec spec;
  spec.firstTile = {0, 0, 20, 40};
  spec.components.resize(3);
  return spec;
}

TEST_F(TileHeaderTest, ATilesDefaultsReplaceTheMainHeadersButKeepItsRegion) {
  StreamSpec main = TwoColorTiles();
  // The tile header built below has no RGN, so both specs need the same shift, or the tile's data
  // would not match what the main header says.
  main.roiShift = 4;
  // Keep this on another component than the tile's COC below. Component 1 then shows that the COD
  // of a tile outranks a COC of the main header.
  main.ownCoding[1] = {2, 2, 2};
  StreamSpec other = TwoColorTiles();
  other.roiShift = 4;
  other.coding = {2, 4, 2, kBlockStyleTerminateEachPass, true};
  other.ownCoding[2] = {2, 2, 4, 0, true};
  other.componentTransform = true;
  other.bitPlanes = 3;
  other.layers = 2;
  other.order = kJP2KOrderRPCL;

  // The swapped round takes the tile from the richer settings back to the plain ones, so flags set
  // by the main header must be cleared as well.
  for (const auto& [first, second] : {std::pair{main, other}, {other, main}}) {
    std::vector<TilePart> parts{TileParts(second, 0)[0], TileParts(first, 1)[0]};
    // The COC stands before the COD that it overrides, so precedence cannot depend on the order of
    // reading.
    parts[0].header = CocSegment(second, second.ownCoding.begin()->first) + CodSegment(second) + QcdSegment(second);
    const Tiles expected{Plainly(Codestream(second))[0], Plainly(Codestream(first))[1]};
    TestDecoder decoder(Codestream(MainHeader(first), parts));
    decoder.Open();
    EXPECT_EQ(EachTile(decoder, 2), expected);
    // The repeat returns to tile 0 after tile 1, where settings left over from the other tile
    // would show.
    EXPECT_EQ(EachTile(decoder, 2), expected);
  }
}

TEST_F(TileHeaderTest, ALaterTilePartMayDescribeAComponentThatHasNotBegun) {
  StreamSpec spec = TwoColorTiles();
  // Component order keeps a component's packets together, so part n holds component n and can
  // describe it just before its first packet.
  spec.order = kJP2KOrderCPRL;
  StreamSpec main = spec;
  // This copy supplies the main header. It is taken after the order is set, since no tile-part
  // carries a COD that could change it.
  main.bitPlanes = 6;
  spec.ownCoding[1] = {2, 2, 4, kBlockStyleBypass, true, 3, 3};
  spec.roiShift = 4;

  std::vector<TilePart> parts = AllTileParts(spec, Division::kByComponent);
  for (TilePart& part : parts) {
    // Component 0 is described again after its data has begun. The repeated segments say the same
    // as before, so they must be accepted.
    part.header = CocSegment(spec, 0) + CocSegment(spec, part.index) + QccSegment(spec, part.index) + RgnSegment(0, 4);
  }
  TestDecoder decoder(Codestream(MainHeader(main), parts));
  decoder.Open();
  EXPECT_EQ(EachTile(decoder, 2), Plainly(Codestream(spec)));
  EXPECT_EQ(WholeImage(decoder), Plainly(Codestream(spec)));
}

// Each change would cost a new decode tree, for a few bytes of the file.
TEST_F(TileHeaderTest, LaterTilePartsMayReshapeAComponentOnlyOnce) {
  const StreamSpec spec;
  StreamSpec changed = spec;
  changed.coding.xcb = 2;
  std::vector<TilePart> parts{{0, 0, 0, {}, {}}, {0, 1, 0, CocSegment(changed, 0), {}}};
  EXPECT_EQ(ThrownCode([&] { Plainly(Codestream(MainHeader(spec), parts)); }), kJP2KOk);
  // Going back to the first coding counts as a second change, although the decoder has met it
  // before.
  parts.push_back({0, 2, 0, CocSegment(spec, 0), {}});
  EXPECT_EQ(ThrownCode([&] { Plainly(Codestream(MainHeader(spec), parts)); }), kJP2KNotSupported);
}

TEST_F(TileHeaderTest, FaultyHeadersAreRefusedAndSpareTheOtherTiles) {
  const StreamSpec spec = TwoColorTiles();
  StreamSpec changed = spec;
  changed.ownCoding = {{0, {2, 2, 2}}, {1, {1, 3, 3}}};
  struct Case {
    int part;
    Bytes header;
    int code;
    int severity;
  };
  // Parts 0 and 1 both belong to tile 0. COD and QCD may stand only in a tile's first part, and
  // component 3 does not exist among 0 to 2. The last two cases share a code but not a severity:
  // refusal is fatal in the first part's header and local in a later one.
  const Case cases[] = {
      {1, CodSegment(spec), kJP2KMisplacedCOD, kJP2KSeverityLocal},
      {1, QcdSegment(spec), kJP2KMisplacedQCD, kJP2KSeverityLocal},
      {1, RgnSegment(3, 1), kJP2KBadHeader, kJP2KSeverityLocal},
      {1, CocSegment(changed, 0), kJP2KNotSupported, kJP2KSeverityLocal},
      {0, CocSegment(changed, 1), kJP2KNotSupported, kJP2KSeverityFatal},
  };
  for (const Case& c : cases) {
    std::vector<TilePart> parts = AllTileParts(spec, Division::kByLevel);
    parts[c.part].header = c.header;
    TestDecoder decoder(Codestream(MainHeader(spec), parts));
    EXPECT_EQ(JP2KImageDecodeTilePlanar(decoder.Open(), 0, 2, 8, 255, 0), c.code);
    EXPECT_EQ(JP2KImageGetErrorDetails(decoder.image.get()).severity, c.severity) << c.code;
    // Even the fatal case must leave tile 1 decodable on the same decoder.
    EXPECT_EQ(decoder.DecodeTile(1, 2, 8), Plainly(Codestream(spec))[1]);
  }
}

// Read as if they were tools of ISO/IEC 15444-1, these would give a wrong picture.
std::vector<Bytes> ToolsOfOtherParts(const StreamSpec& spec) {
  const auto patched = [](Bytes segment, size_t at, uint8_t value) {
    segment[at] = value;
    return segment;
  };
  constexpr size_t kCodTransform = 8;  // After the marker, the length, Scod, the order and the layers.
  // Levels, the two code-block exponents and the style fill bytes 9 to 12, so the kernel follows
  // at 13.
  constexpr size_t kCodKernel = 13;
  // A COC has a one-byte component number and Scoc after its length, at 4 and 5. Levels, exponents
  // and style take 6 to 9.
  constexpr size_t kCocKernel = 10;
  StreamSpec highThroughput = spec;
  highThroughput.coding.style = kBlockStyleHighThroughput;
  StreamSpec mixed = spec;
  mixed.coding.style = kBlockStyleMixed;
  std::vector<Bytes> tools{CodSegment(highThroughput),
                           CodSegment(mixed),
                           CocSegment(highThroughput, 1),
                           patched(CodSegment(spec), kCodKernel, 2),
                           patched(CocSegment(spec, 2), kCocKernel, 255),
                           patched(CodSegment(spec), kCodTransform, 2)};
  for (unsigned int marker = kFirstSampleExtensionMarker; marker <= kLastSampleExtensionMarker; ++marker) {
    // The length of 4 counts itself and two zero bytes, so the segment is well formed and the
    // marker alone is the reason to refuse it.
    tools.push_back(U16(marker) + U16(4) + U16(0));
  }
  return tools;
}

TEST_F(TileHeaderTest, ToolsOfOtherPartsAreRefusedInTheMainHeaderAndInATilePart) {
  const StreamSpec spec = TwoColorTiles();
  for (const Bytes& tool : ToolsOfOtherParts(spec)) {
    // The first COD of a header is the one that counts.
    const Bytes mainHeader = U16(kMarkerSOC) + SizSegment(spec) + tool + CodSegment(spec) + QcdSegment(spec);
    TestDecoder refused(Codestream(mainHeader, AllTileParts(spec, Division::kNone)));
    EXPECT_EQ(refused.Init(), kJP2KNotSupported);

    std::vector<TilePart> parts = AllTileParts(spec, Division::kByLevel);
    parts[0].header = tool;
    TestDecoder decoder(Codestream(MainHeader(spec), parts));
    EXPECT_EQ(JP2KImageDecodeTilePlanar(decoder.Open(), 0, 2, 8, 255, 0), kJP2KNotSupported);
    EXPECT_EQ(decoder.DecodeTile(1, 2, 8), Plainly(Codestream(spec))[1]);
  }
}

TEST_F(TileHeaderTest, AStreamReadStraightThroughMayRepeatATilePartButNotSkipOne) {
  const StreamSpec spec = TwoColorTiles();
  const std::vector<TilePart> p = TileParts(spec, 0, Division::kByLevel);
  const auto file = [&](const std::vector<TilePart>& parts) { return Codestream(MainHeader(spec), parts); };
  // The repeats come both out of turn and directly after their original. They must add nothing to
  // the picture.
  EXPECT_EQ(FromPipe(file({p[0], p[1], p[0], p[1], p[2], p[2]})), Plainly(file(p)));
  EXPECT_EQ(ThrownCode([&] { FromPipe(file({p[0], p[2]})); }), kJP2KTilePartOrder);
  // With two tiles, the index 2 is the first one out of range.
  EXPECT_EQ(ThrownCode([&] { FromPipe(file({p[0], {2, 0, 1, {}, {}}})); }), kJP2KInvalidArgument);
}

}  // namespace
