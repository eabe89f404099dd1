/*
 * Puts the same packets into other orders and tile-parts and expects the samples to stay the same.
 * The order comes from the coding style, or from progression changes in the main header or in
 * tile-part headers. Expected planes come from a plain decode of a stream without such changes.
 * The last test compares no samples but counts lock calls, to bound the work done per packet.
 */
#include "decoder/roads.h"

namespace {

using ProgressionTest = HostTest;

TEST_F(ProgressionTest, EveryOrderGivesTheSameSamples) {
  StreamSpec ownPrecincts = AwkwardSpec();
  ownPrecincts.ownCoding[1] = {2, 2, 3, 0, false, 1, 2};
  // Dividing the canvas by 4 moves the tile's edge from 5 onto the position, 8, of some components' first precincts.
  StreamSpec commonFactor;
  commonFactor.image = {5, 5, 60, 44};
  commonFactor.components = {{4, 4}, {4, 4}, {8, 4}};
  commonFactor.coding = {1, 2, 2, 0, false, 1, 1};
  commonFactor.ownCoding[1] = {1, 2, 2, 0, false, 2, 2};
  StreamSpec emptyLevels;
  // The image is one column wide. One level down, the first component runs from ceil(3/2) = 2 to
  // ceil(4/2) = 2, so it has no samples there.
  emptyLevels.image = {3, 5, 4, 19};
  emptyLevels.components = {{1, 1}, {2, 1}, {1, 3}};
  emptyLevels.coding.levels = 4;
  emptyLevels.markers = true;

  for (StreamSpec spec : {AwkwardSpec(), ownPrecincts, commonFactor, emptyLevels}) {
    const Tiles expected = Plainly(Codestream(spec));
    for (spec.order = kJP2KOrderRLCP; spec.order <= kJP2KOrderCPRL; ++spec.order) {
      EXPECT_EQ(Plainly(Codestream(spec)), expected) << "order " << spec.order << " width " << spec.image.x1;
      EXPECT_EQ(Plainly(Codestream(spec, Division::kEveryFifthPacket)), expected) << "order " << spec.order;
    }
  }
}

// They start above level 0 and component 0, overlap, reach beyond what exists, and one has nothing left to visit.
const std::vector<ProgressionSpec> kChanges{{1, 1, 2, 2, 3, kJP2KOrderPCRL}, {0, 0, 1, 3, 2, kJP2KOrderRLCP},
                                            {0, 0, 1, 1, 1, kJP2KOrderLRCP}, {2, 2, 9, 33, 200, kJP2KOrderCPRL},
                                            {0, 1, 3, 3, 3, kJP2KOrderLRCP}, {0, 0, 3, 3, 3, kJP2KOrderRPCL}};

TEST_F(ProgressionTest, ChangesInTheMainHeaderHoldForEveryTilePart) {
  StreamSpec spec = AwkwardSpec();
  const Tiles expected = Plainly(Codestream(spec));
  // The third change covers only layer 0, level 0 and component 0, which the second has already
  // delivered. The last one spans all three layers, levels and components, and so picks up
  // whatever is left.
  spec.progressions = kChanges;
  for (const Division division : kDivisions) EXPECT_EQ(Plainly(Codestream(spec, division)), expected);
}

TEST_F(ProgressionTest, ChangesOfATileReplaceThemAndAddUpOverItsTileParts) {
  StreamSpec spec = AwkwardSpec();
  const Tiles expected = Plainly(Codestream(spec));
  spec.progressions = {{0, 0, 3, 3, 3, kJP2KOrderCPRL}};
  std::vector<TilePart> parts = TileParts(spec, 0);
  // Must be built while the spec still holds the single change: tile 0 goes by it, and the other
  // tiles bring their own.
  const Bytes mainHeader = MainHeader(spec);

  spec.progressions = kChanges;
  for (int tile = 1; tile < spec.NumTiles(); ++tile) {
    std::vector<TilePart> own = TileParts(spec, tile, Division::kEveryFifthPacket);
    own[0].header = PocSegment({kChanges.begin(), kChanges.begin() + 2});
    // The list carries on across tile-parts, with two changes in the first header and the other
    // four here. There is an own[1] only if the tile has more than five packets.
    own[1].header = PocSegment({kChanges.begin() + 2, kChanges.end()});
    parts.insert(parts.end(), own.begin(), own.end());
  }
  TestDecoder decoder(Codestream(mainHeader, parts));
  decoder.Open();
  EXPECT_EQ(EachTile(decoder, 2), expected);
  EXPECT_EQ(WholeImage(decoder), expected);
}

TEST_F(ProgressionTest, ChangesThatBeginInALaterTilePartLeaveOutWhatWasRead) {
  StreamSpec spec = AwkwardSpec();
  spec.firstTile = {0, 0, 99, 99};
  spec.coding.ppx = spec.coding.ppy = 1;  // The first five packets are then all of one resolution.
  const Tiles expected = Plainly(Codestream(spec));
  std::vector<TilePart> parts{TileParts(spec, 0, Division::kEveryFifthPacket)[0], {0, 1, 0, {}, {}}};
  // Taken before the change is set, so that only the second tile-part announces it.
  const Bytes mainHeader = MainHeader(spec);

  spec.progressions = {{0, 0, 3, 3, 3, kJP2KOrderRPCL}};
  parts[1].header = PocSegment(spec.progressions);
  int toLeaveOut = 5;
  for (const CodedPacket& packet : TilePackets(spec, 0)) {
    // RPCL meets these precincts in the same sequence as the first tile-part did, but with other
    // layers and components in between. The first five matches are therefore the packets already
    // sent.
    if (packet.layer == 0 && packet.level == 0 && toLeaveOut > 0 && packet.component == 0) {
      --toLeaveOut;
    } else {
      parts[1].body = parts[1].body + packet.bytes;
    }
  }
  EXPECT_EQ(Plainly(Codestream(mainHeader, parts)), expected);
}

TEST_F(ProgressionTest, TilePartsWithoutPacketsAreHarmless) {
  const StreamSpec spec = AwkwardSpec();
  std::vector<TilePart> parts;
  for (const TilePart& part : AllTileParts(spec, Division::kByLayer)) {
    // Tile-part 1, for example, becomes an empty 2 and a 3 with the packets. The count is left
    // open as 0, since the old one no longer fits.
    parts.push_back({part.tile, 2 * part.index, 0, {}, {}});
    parts.push_back({part.tile, 2 * part.index + 1, 0, {}, part.body});
  }
  const Bytes file = Codestream(MainHeader(spec), parts);
  EXPECT_EQ(Plainly(file), Plainly(Codestream(spec)));
  EXPECT_EQ(FromPipe(file), Plainly(Codestream(spec)));
}

TEST_F(ProgressionTest, EachPacketIsVisitedOnceHoweverManyTilePartsThereAre) {
  StreamSpec spec;
  spec.image = {0, 0, 8, 8};
  spec.layers = 255;
  TestDecoder decoder(Codestream(spec, Division::kByLayer));
  decoder.Open();
  const long before = gHost.lock.calls();
  decoder.DecodeTile(0, 2, 8);
  // Starting over at each of 255 tile-parts would add up to 255 * 256 / 2 = 32640 visits per level
  // and precinct, against 255 when each packet is visited once.
  EXPECT_LT(gHost.lock.calls() - before, 2 * 255 * 3);  // A visit locks the plane.
}

}  // namespace
