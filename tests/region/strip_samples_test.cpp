// Strips against the whole-tile decode. Both run the same arithmetic, so even the 9/7 samples are equal.
#include <random>

#include "region/region_host.h"

namespace {

using StripSamples = HostTest;

// Wraps one seeded engine, so a seed shown in a failure's trace rebuilds the same stream and
// regions. The standard fixes the sequence of std::mt19937 but not that of its distributions,
// hence the plain remainder below.
class Dice {
 public:
  explicit Dice(unsigned int seed) : mEngine(seed) {}
  // Both ends are included: Between(2, 4) is 2 plus a remainder of 0, 1 or 2. high must not be
  // less than low, since low - 1 would make the divisor zero.
  int Between(int low, int high) { return low + static_cast<int>(mEngine() % (high - low + 1)); }

 private:
  std::mt19937 mEngine;
};

// Each draw moves the engine on, so a draw that is added, dropped or reordered here changes the
// stream of nearly all seeds. Braced lists evaluate their elements from left to right, which keeps
// the order of the draws inside them fixed.
StreamSpec RandomStream(Dice& dice) {
  StreamSpec spec;
  const int x0 = dice.Between(0, 40);
  const int y0 = dice.Between(0, 40);
  spec.image = {x0, y0, x0 + dice.Between(1, 110), y0 + dice.Between(1, 110)};
  if (dice.Between(0, 1)) {
    // The tile starts at or before the image's corner and ends at least 9 past it, so the first
    // tile overlaps the image. With x0 = 12 it starts at 0 to 12 and ends at 21 to 82.
    spec.firstTile = {dice.Between(0, x0), dice.Between(0, y0), x0 + dice.Between(9, 70), y0 + dice.Between(9, 70)};
  }
  // The component transform works on three components, so this choice also fixes their number in
  // the next line.
  spec.componentTransform = dice.Between(0, 2) == 0;
  spec.components.resize(spec.componentTransform ? 3 : 1);
  spec.coding = {dice.Between(0, 5), dice.Between(2, 4), dice.Between(2, 4), 0, dice.Between(0, 1) == 1};
  if (dice.Between(0, 1))
    std::tie(spec.coding.ppx, spec.coding.ppy) = std::tuple{dice.Between(3, 5), dice.Between(3, 5)};
  spec.order = dice.Between(kJP2KOrderLRCP, kJP2KOrderCPRL);
  spec.layers = dice.Between(1, 3);
  return spec;
}

// The region is relative to the image's corner, so just the width and height count. It holds at
// least one sample: in a width of 10, x0 is 0 to 9 and the right end x0 + 1 to 10.
JP2KRect RandomRegion(Dice& dice, const JP2KRect& image) {
  const int x0 = dice.Between(0, Width(image) - 1);
  const int y0 = dice.Between(0, Height(image) - 1);
  return {x0, y0, dice.Between(x0 + 1, Width(image)), dice.Between(y0 + 1, Height(image))};
}

TEST_F(StripSamples, MatchForAnyOriginTilingPrecinctsLevelOrientationDepthAndBudget) {
  // Stops at the first seed that fails, as later ones would bury its trace.
  for (unsigned int seed = 0; seed < 24 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    Dice dice(seed);
    const StreamSpec spec = RandomStream(dice);
    RegionHost host(Codestream(spec, seed % 3 == 0 ? Division::kEveryFifthPacket : Division::kNone));
    // One host serves all orientations of a stream, so a Start must also leave nothing behind from
    // the region before it.
    for (const JP2KImageOrientation orientation : kOrientations) {
      // The highest level is the full size. At least half of the draws keep it because one factor
      // is zero; the others go down by up to five and stop at level 0.
      const int level = std::max(0, host.levels() - dice.Between(0, 1) * dice.Between(0, 5));
      const JP2KRect region = dice.Between(0, 3) == 0 ? kEverything : RandomRegion(dice, spec.image);
      host.bits = std::array{8, 8, 16, 5, 32}[dice.Between(0, 4)];
      host.planar = dice.Between(0, 1);
      host.SetOrientation(orientation);
      host.Start(level, region, dice.Between(0, 2) * 15000);
      host.ExpectRegion(level, region);
    }
  }
}

// The same over sub-sampled components, code-block styles, markers, a region of interest, tile-parts cut in every way,
// and incremental decoding. The upright 8-bit reference of a 9/7 colour image takes the fused road, which may round a
// sample the other way.
TEST_F(StripSamples, MatchOverSubSamplingCodingStylesAndTilePartDivisions) {
  constexpr Division kDivisions[] = {Division::kNone, Division::kByLevel, Division::kByLayer, Division::kByComponent,
                                     Division::kEveryFifthPacket};
  // These seeds do not overlap those of the test above, so the base streams differ too.
  for (unsigned int seed = 100; seed < 124 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    Dice dice(seed);
    StreamSpec spec = RandomStream(dice);
    // Replaces the number that RandomStream chose, which is why the transform has to be settled
    // again below.
    spec.components.resize(dice.Between(1, 3));
    const bool isSubSampled = dice.Between(0, 1) == 1;
    // Starting at 0 sub-samples all components, perhaps by a common factor; starting at 1 leaves
    // the first at full size. The starting draw is made even if isSubSampled is false.
    for (size_t c = dice.Between(0, 1); isSubSampled && c < spec.components.size(); ++c) {
      spec.components[c] = {dice.Between(1, 3), dice.Between(1, 3)};
    }
    // The transform mixes three samples of the same place, so it needs three components of equal
    // size.
    spec.componentTransform = spec.components.size() == 3 && !isSubSampled;
    // Six style bits give 64 combinations, from none set to all set.
    spec.coding.style = dice.Between(0, 63);
    spec.markers = dice.Between(0, 1) == 1;
    spec.roiShift = dice.Between(0, 1) * dice.Between(1, 6);
    RegionHost host(Codestream(spec, kDivisions[dice.Between(0, 4)], dice.Between(0, 1) == 1));
    if (dice.Between(0, 1)) JP2KImageIncrementalDecodingIsRequired(host.image.get());
    // Reversible streams must still match exactly.
    host.tolerance = spec.coding.irreversible ? 1 : 0;
    for (const JP2KImageOrientation orientation : kOrientations) {
      const int level = std::max(0, host.levels() - dice.Between(0, 2));
      // A host sees the canvas without a sub-sampling that all components share.
      const JP2KRect region = dice.Between(0, 3) == 0 ? kEverything : RandomRegion(dice, host.Geometry().ImageBox());
      host.bits = std::array{8, 16, 5}[dice.Between(0, 2)];
      host.planar = dice.Between(0, 1);
      host.SetOrientation(orientation);
      host.Start(level, region, dice.Between(0, 2) * 15000);
      host.ExpectRegion(level, region);
    }
  }
}

TEST_F(StripSamples, MatchInEveryOrientationWhereStripsAndTilesCutEachOther) {
  StreamSpec spec = OddTile();
  spec.firstTile = {2, 1, 93, 70};
  RegionHost host(Codestream(spec));
  for (const JP2KImageOrientation orientation : kOrientations) {
    for (const int level : {2, 1}) {
      host.SetOrientation(orientation);
      host.Start(level, {7, 10, 120, 90});
      // Equal samples would not show that tiles were cut, so the number of strips has to exceed
      // two for each tile.
      EXPECT_GT(host.ExpectRegion(level, {7, 10, 120, 90}), 2 * host.tiles());
    }
  }
}

TEST_F(StripSamples, TheLowestIrreversibleBandHasItsStepSize) {
  // Level 0 is built from the lowest band alone, so a wrong step size there cannot hide behind
  // other bands. Without any decomposition that band is the whole tile.
  for (const int levels : {0, 3}) {
    StreamSpec spec = OddTile(/*irreversible=*/true);
    spec.coding.levels = levels;
    RegionHost host(Codestream(spec));
    host.Start(0, {8, 8, 100, 80});
    host.ExpectRegion(0, {8, 8, 100, 80});
  }
}

TEST_F(StripSamples, SingleSamplesMatchAtEveryParityAndNearTheEdges) {
  for (const bool irreversible : {false, true}) {
    StreamSpec spec = OddTile(irreversible);
    spec.image = {3, 6, 70, 73};
    spec.coding.levels = 3;
    RegionHost host(Codestream(spec));
    // Walks the diagonal of a square of 67 by 67. Canvas column 3 + i and row 6 + i both alternate
    // between odd and even, and the walk touches two opposite corners.
    for (int i = 0; i < Width(spec.image); ++i) {
      const JP2KRect region{i, i, i + 1, i + 1};
      host.Estimate(3, 1 << 20, region);
      EXPECT_EQ(host.ExpectRegion(3, region), 1);
    }
  }
}

TEST_F(StripSamples, AStripWithoutASampleAtTheLevelIsEmptyAndNoError) {
  RegionHost host(Codestream(OddTile()));
  // The estimate rounds two columns up to one. On the canvas the level's columns run from ceil(5 /
  // 4) = 2 to ceil(7 / 4) = 2, which is none.
  ASSERT_EQ(host.Estimate(0, 1 << 20, {0, 0, 2, 40}).width, 1);  // Columns 5 and 6, of which every fourth is left.
  const Strip strip = host.Next(0);
  EXPECT_EQ(strip.result, kJP2KOk);
  EXPECT_TRUE(strip.rect == JP2KRect{});
  // The empty strip still counts as progress, so a host that loops until completion comes to an
  // end.
  EXPECT_TRUE(host.Completed());
}

TEST_F(StripSamples, MatchWithThirtyTwoLevels) {
  RegionHost host(Encode(MakeScene(90, 80, 1), [](JP2KEncOpt& options) { options.levels = 32; }));
  // Level 0 lies 32 halvings down, where shifting a 32-bit integer by the level difference would
  // be undefined. The image is a single sample after seven halvings, as 2^7 = 128 exceeds both
  // sides.
  for (const int level : {32, 29, 0}) {
    host.Start(level, {0, 0, 60, 70});
    host.ExpectRegion(level, {0, 0, 60, 70});
  }
}

TEST_F(StripSamples, MatchWhereTheTileCodesDifferentlyFromTheMainHeader) {
  StreamSpec announced = OddTile();
  announced.components.resize(3);
  announced.order = kJP2KOrderCPRL;
  for (const CodingSpec& coding : {CodingSpec{2, 5, 4, 0, true}, CodingSpec{2, 2, 2, 0, false, 3, 4}}) {
    StreamSpec byCod = announced;
    byCod.coding = coding;
    std::vector<TilePart> parts = TileParts(byCod, 0);
    // The packets of the tile follow byCod while the main header below still announces the other
    // coding, so a decoder that ignores this segment misreads them.
    parts[0].header = CodSegment(byCod);
    RegionHost first(Codestream(MainHeader(announced), parts));
    first.Start(2, kEverything, 30000);
    EXPECT_GT(first.ExpectRegion(2), 2);

    StreamSpec byLateCoc = announced;
    byLateCoc.ownCoding[1] = coding;
    // In the component-first order this cut puts the packets of component 1 in the second
    // tile-part. Its coding can therefore arrive as late as that part's header, after component 0
    // has been read.
    parts = TileParts(byLateCoc, 0, Division::kByComponent);
    parts[1].header = CocSegment(byLateCoc, 1);
    RegionHost second(Codestream(MainHeader(announced), parts));
    second.Start(2, kEverything, 30000);
    second.ExpectRegion(2);
  }
}

TEST_F(StripSamples, MatchInAFileThatIsCutShortAndLacksATile) {
  StreamSpec spec = OddTile();
  spec.firstTile = {0, 0, 60, 100};
  spec.layers = 3;
  Bytes file = Codestream(spec);
  // Keeps three fifths of the bytes, which cuts into the packets and loses the tail of the file.
  file.resize(file.size() * 3 / 5);
  RegionHost host(file);
  for (const int bits : {8, 16}) {
    host.bits = bits;
    host.SetOrientation(kJP2KTurn90);
    host.Start(2, {3, 3, 128, 90});
    host.ExpectRegion(2, {3, 3, 128, 90});
  }
}

// A code-block can be given passes without bytes. Behind the cut it must not get them, though nothing fails to be read.
TEST_F(StripSamples, MatchWhereTheFileEndsInACodeBlockThatTheStripSkips) {
  StreamSpec spec;
  spec.image = {33, 17, 86, 58};
  spec.coding = {0, 2, 3, 0, /*irreversible=*/true};
  spec.layers = 3;
  const Bytes file = Codestream(spec);
  // The right-hand 13 of 53 columns at full height, so code-blocks further left are skipped while
  // their packets still have to be followed.
  const JP2KRect region{40, 0, 53, 41};
  // Steps of 17 bytes move the cut through the second half of the file, so that it falls at many
  // different places in the packets.
  for (size_t size = file.size() / 2; size < file.size(); size += 17) {
    RegionHost host(Bytes(file.begin(), file.begin() + size));
    host.Estimate(0, 1 << 20, region);
    host.ExpectRegion(0, region);
  }
}

// A strip upsamples a sub-sampled component from the samples where its tile places them, and from their neighbours
// beyond the strip's edges, so the strips of any region, in any orientation and under any budget, give the whole tile.
TEST_F(StripSamples, SubSampledComponentsMatchTheWholeTileInEveryStrip) {
  // In the last set neither component has full resolution in both directions, so both need
  // upsampling.
  const std::vector<ComponentSpec> samplings[] = {{{1, 1}, {2, 2}, {2, 2}}, {{1, 1}, {2, 3}, {7, 2}}, {{3, 1}, {1, 4}}};
  const JP2KRect regions[] = {{0, 0, 131, 97}, {1, 1, 100, 90}, {2, 5, 90, 77}, {33, 20, 34, 71}, {0, 0, 2, 60}};
  for (const bool irreversible : {false, true}) {
    for (const std::vector<ComponentSpec>& components : samplings) {
      StreamSpec spec = OddTile(irreversible);
      spec.components = components;
      RegionHost host(Codestream(spec));
      host.tolerance = irreversible ? 1 : 0;
      for (const JP2KRect& region : regions) {
        for (const JP2KImageOrientation orientation : kOrientations) {
          // Each turned orientation brings one variation of its own: planar output at 90, a budget
          // of 15000 at 180 and a lower level at 270. This covers them without multiplying the
          // runs.
          const int level = orientation == kJP2KTurn270 ? 1 : 2;
          SCOPED_TRACE(testing::Message() << components[1].dx << "x" << components[1].dy << " at " << region.x0 << ", "
                                          << region.y0 << ", turned " << orientation);
          host.planar = orientation == kJP2KTurn90;
          host.SetOrientation(orientation);
          host.Start(level, region, orientation == kJP2KTurn180 ? 15000 : 0);
          const int calls = host.ExpectRegion(level, region);
          // The first three regions, of 12707, 8811 and 6336 samples, must come in several strips.
          // The narrow ones, of 51 and 120, may fit into one.
          if (Area(region) > 1000) {
            EXPECT_GT(calls, 1);
          }
        }
      }
    }
  }
}

TEST_F(StripSamples, TilesThatAreSmallerThanTheSubSamplingStillYieldStrips) {
  StreamSpec spec;
  spec.image = {1, 1, 7, 7};
  // Tiles of 2 by 2 cut the image into nine. Component 0 has samples at multiples of 4, so its
  // single one, at (4, 4), lies in the middle tile and the other eight have none.
  spec.firstTile = {1, 1, 3, 3};
  spec.components = {{4, 4}, {1, 1}, {1, 1}};
  RegionHost host(Codestream(spec));
  host.Start(2);
  host.ExpectRegion(2);
}

}  // namespace
