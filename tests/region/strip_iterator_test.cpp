// What a host may do between strips, and what it gets for arguments, streams and memory that will not do.
#include "region/region_host.h"

namespace {

using StripIterator = HostTest;

// Enumerated colour spaces as the colour specification box of a JP2 file numbers them.
constexpr int kGreyscale = 17;
constexpr int kSRGB = 16;

// A refusal reports an all-zero rectangle besides its code, so a host that looks at the rectangle
// alone finds nothing to draw.
void ExpectRefusal(RegionHost& host, int level = 2) {
  const Strip strip = host.Next(level);
  EXPECT_EQ(strip.result, kJP2KInvalidArgument);
  EXPECT_TRUE(strip.rect == JP2KRect{});
}

TEST_F(StripIterator, ASecondEstimateStartsAnotherRegion) {
  RegionHost host(Codestream(OddTile(/*irreversible=*/true)));
  host.Start(2);
  for (int i = 0; i < 3; ++i) host.ExpectRightSamples(host.Next(2), 2);
  // The first region must still have strips left; otherwise the second estimate would replace
  // nothing.
  ASSERT_FALSE(host.Completed());

  host.SetOrientation(kJP2KTurn270);
  // Orientation, level and region all change at once, so nothing planned for the first region fits
  // the second. The region is given in full-size, upright coordinates from the corner of the
  // image, whatever the orientation.
  host.Start(1, {20, 10, 125, 90}, 5000);
  host.ExpectRegion(1, {20, 10, 125, 90});
  // A call after the last strip is no error: it succeeds with an empty rectangle.
  const Strip beyond = host.Next(1);
  EXPECT_EQ(beyond.result, kJP2KOk);
  EXPECT_TRUE(IsEmpty(beyond.rect));
}

TEST_F(StripIterator, TheOrientationMayChangeBetweenStrips) {
  StreamSpec spec = OddTile();
  // The image spans 5 to 136 and 3 to 100, so tiles of 90 by 70 cut it into two by two.
  spec.firstTile = {0, 0, 90, 70};
  RegionHost host(Codestream(spec));
  host.SetOrientation(kJP2KTurn90);
  host.Start(2);
  // The region is planned for a quarter turn, but call n uses orientation n % 4. More than 8 calls
  // bring each orientation at least twice. The orientation is set before the strip is decoded and
  // stays until its samples are checked, as Place() turns the rectangle back by the current one.
  EXPECT_GT(host.ExpectRegion(2, kEverything, [&](int call) { host.SetOrientation(kOrientations[call % 4]); }), 8);
}

TEST_F(StripIterator, TheLevelMayDifferFromTheEstimatesAndChangeBetweenStrips) {
  RegionHost host(Codestream(OddTile(/*irreversible=*/true)));
  host.Start(1);  // So that the pool is too small for level 2.
  for (int call = 0; !host.Completed(); ++call) {
    // The levels run 1, 2, 0, 2, 2 and start over, which gives both changes and a repeat. Level 2
    // has about four times the samples of the level that the budget was planned for.
    // ExpectRegion() cannot serve here, since it counts visits at one level; just the samples of
    // each strip are compared.
    const int level = std::array{1, 2, 0, 2, 2}[call % 5];
    const Strip strip = host.Next(level);
    ASSERT_EQ(strip.result, kJP2KOk);
    host.ExpectRightSamples(strip, level);
  }
}

// Also where the strips of one tile keep its decode tree while other tiles are decoded whole.
TEST_F(StripIterator, TileDecodesMayComeBetweenStrips) {
  for (const bool isTiled : {false, true}) {
    StreamSpec spec = OddTile();
    spec.order = kJP2KOrderRLCP;
    if (isTiled) spec.firstTile = {0, 0, 70, 60};
    RegionHost host(Codestream(spec, Division::kByLevel));
    // Asks for the decode tree to be kept in the case of a single tile; the tiled case goes
    // without the request.
    if (!isTiled) JP2KImageIncrementalDecodingIsRequired(host.image.get());
    host.Start(2, kEverything, 10000);
    host.ExpectRegion(2, kEverything, [&](int call) {
      // The levels run from call % 2 to call % 3, a cycle of six calls: 0; 1; 0 to 2; none; 0 and
      // 1; 1 and 2. At call 3 two strips follow each other with no tile decode between them.
      for (int level = call % 2; level <= call % 3; ++level) EXPECT_EQ(host.DecodeAll(level, 8), host.Whole(level));
    });
  }
}

TEST_F(StripIterator, SkippedChannelsAreLeftOutAndLeaveTheirShareOfTheBudget) {
  StreamSpec spec = OddTile();
  spec.components.resize(5);
  spec.componentTransform = true;
  // Three colours, a channel of no known use, and opacity.
  Bytes channels = Field(5, 2);
  for (const int c : {0, 1, 2}) channels = channels + Field(c, 2) + Field(kJP2KChannelColor, 2) + Field(c + 1, 2);
  channels = channels + Field(3, 2) + Field(kJP2KChannelUnspecified, 2) + Field(0, 2);
  channels = channels + Field(4, 2) + Field(kJP2KChannelOpacity, 2) + Field(0, 2);
  RegionHost host(Jp2File(spec, kSRGB, Box("cdef", channels)));

  // Shared by five components this is 540000 bytes each; shared by the four that are left it is
  // 675000, which buys a larger strip.
  constexpr unsigned int kBudget = 5 * 540000;
  const JP2KImageDims before = host.Estimate(2, kBudget);
  JP2KImageSkipDecodingOfAlphaChannels(host.image.get());
  const JP2KImageDims after = host.Estimate(2, kBudget);
  EXPECT_GT(after.width * after.height, before.width * before.height);
  // Decodes the region that the second estimate has started.
  EXPECT_GT(host.ExpectRegion(2), 1);

  host.planar = true;
  host.Start(2);
  const Strip strip = host.Next(2);
  // The channel skipped is number 3, of unspecified type. Opacity, number 4, is still decoded and
  // compared in full. Planar output is needed to see this, as it keeps the components apart.
  EXPECT_TRUE(strip.samples[3].samples.empty());
  EXPECT_EQ(strip.samples[4], Crop(host.Whole(2)[4], host.Place(strip, 2)));
}

// Without channel definitions the colour space tells how many components are colours; those beyond are skipped.
TEST_F(StripIterator, WithoutChannelDefinitionsTheComponentsBeyondTheColourSpaceAreSkipped) {
  struct Case {
    int colorSpace;
    int numComponents;
    int numKept;
  };
  // Three components fill sRGB, so none is skipped; a fourth is one too many, and so is the second
  // in greyscale.
  for (const Case& c : {Case{kSRGB, 3, 3}, Case{kSRGB, 4, 3}, Case{kGreyscale, 2, 1}}) {
    StreamSpec spec = OddTile();
    spec.components.resize(c.numComponents);
    RegionHost host(Jp2File(spec, c.colorSpace));
    JP2KImageSkipDecodingOfAlphaChannels(host.image.get());
    host.planar = true;
    host.Start(2, {10, 10, 60, 50});
    const Strip strip = host.Next(2);
    ASSERT_EQ(strip.result, kJP2KOk);
    for (int component = 0; component < c.numComponents; ++component) {
      EXPECT_EQ(strip.samples[component].samples.empty(), component >= c.numKept) << component;
    }
    // The skipped planes are empty while the whole decode has them, so the comparison must stop at
    // the kept ones.
    host.comparedComponents = c.numKept;
    host.ExpectRightSamples(strip, 2);
  }
}

TEST_F(StripIterator, ComponentsThatTheComponentTransformNeedsAreNotSkipped) {
  StreamSpec spec = OddTile();
  spec.components.resize(3);
  spec.componentTransform = true;
  // Greyscale has one colour, which by itself would leave out components 1 and 2. Undoing the
  // component transform takes all three, so the samples would be wrong without them.
  RegionHost host(Jp2File(spec, kGreyscale));
  JP2KImageSkipDecodingOfAlphaChannels(host.image.get());
  host.Start(2, kEverything, 10000);
  EXPECT_GT(host.ExpectRegion(2), 1);
}

TEST_F(StripIterator, WithEveryComponentSkippedThereIsNoStrip) {
  // One entry, which declares channel 0 as unspecified. Skipping it leaves no component, so even
  // the largest budget buys no strip.
  const Bytes channels = Field(1, 2) + Field(0, 2) + Field(kJP2KChannelUnspecified, 2) + Field(0, 2);
  RegionHost host(Jp2File(OddTile(), kSRGB, Box("cdef", channels)));
  JP2KImageSkipDecodingOfAlphaChannels(host.image.get());
  EXPECT_EQ(host.Estimate(2, UINT32_MAX).width, 0);
  ExpectRefusal(host);
}

TEST_F(StripIterator, AnEstimateWithoutAStripDropsTheRegionAndEveryDecodeIsRefused) {
  struct Case {
    int level;
    unsigned int budget;
    JP2KRect region;
  };
  RegionHost host(Codestream(OddTile()));
  // Regions first: no width, corners swapped, starting at 131, which is the width of the image
  // (136 - 5), and ending at 0, which is exclusive. The swapped extremes would overflow an int if
  // a width were taken before the check. Then levels on either side of 0 to 2, and budgets too
  // small for a strip.
  for (const Case& c : {Case{2, 1 << 20, {9, 9, 9, 40}},
                        {2, 1 << 20, {40, 40, 9, 9}},
                        {2, 1 << 20, {131, 0, 200, 50}},
                        {2, 1 << 20, {-50, -50, 0, 0}},
                        {2, 1 << 20, {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}},
                        {-1, 1 << 20, kEverything},
                        {3, 1 << 20, kEverything},
                        {2, 400000, kEverything},
                        {2, 0, kEverything}}) {
    // Gives each case a live region to drop; without it a refusal could merely mean that none was
    // ever started.
    host.Start(2);
    const JP2KImageDims size = host.Estimate(c.level, c.budget, c.region);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
    ExpectRefusal(host);
    // The second call shows that the first has not brought the dropped region back.
    ExpectRefusal(host);
  }
}

TEST_F(StripIterator, ARegionIsClippedToTheImage) {
  RegionHost host(Codestream(OddTile()));
  // Clips to {0, 0, 40, 97}, as the image is 100 - 3 = 97 high. The width and height as given do
  // not fit an int, so the clipping has to come before any subtraction.
  const JP2KRect region{INT32_MIN, -3, 40, INT32_MAX};
  host.Start(2, region);
  host.ExpectRegion(2, region);
}

TEST_F(StripIterator, ARefusedCallCostsNoStrip) {
  RegionHost host(Codestream(OddTile()));
  ExpectRefusal(host);  // Before any estimate.
  host.Start(2);
  // Each strip is preceded by three refused calls: a level out of range, 33 bits a sample and no
  // place for the rectangle. A call that used up a strip would leave a gap in the coverage that
  // ExpectRegion() checks at the end. The null for the pixels is not what is refused, since planar
  // decoding passes it too.
  host.ExpectRegion(2, kEverything, [&](int call) {
    ExpectRefusal(host, call % 2 == 0 ? -1 : 3);
    JP2KRect rect;
    EXPECT_EQ(JP2KImageDecodeImageRegion(host.image.get(), 2, 33, 1, 0, nullptr, &rect), kJP2KInvalidArgument);
    EXPECT_EQ(JP2KImageDecodeImageRegion(host.image.get(), 2, 8, 255, 0, nullptr, nullptr), kJP2KInvalidArgument);
  });
}

TEST_F(StripIterator, AStreamThatCannotSeekIsRefusedEvenForAWholeTile) {
  TestDecoder decoder(Codestream(OddTile()));
  // The budget would allow the whole tile as one strip, so the refusal does not depend on the
  // region being cut.
  decoder.in.seekable = false;
  JP2KImageEstimateSizeofRegionToDecode(decoder.Open(), 2, UINT32_MAX, kEverything);
  JP2KRect rect;
  EXPECT_EQ(JP2KImageDecodeImageRegion(decoder.image.get(), 2, 8, 255, 0, nullptr, &rect), kJP2KInvalidArgument);
}

TEST_F(StripIterator, TheStripsOfABadTileFailAndTheRegionStillEnds) {
  StreamSpec spec = OddTile();
  // Makes two tiles side by side, split at 70, the second of which is to fail.
  spec.firstTile = {0, 0, 70, 100};
  StreamSpec shallower = spec;
  shallower.coding.levels = 1;
  std::vector<TilePart> parts = AllTileParts(spec, Division::kNone);
  // Gives the second tile one level fewer than the main header, so it does not have the level that
  // is asked for.
  parts[1].header = CodSegment(shallower);
  RegionHost host(Codestream(MainHeader(spec), parts));

  std::map<int, int> results;
  host.Start(2);
  // The limit turns a region that never ends into a failed expectation instead of a hang.
  for (int call = 0; call < 1000 && !host.Completed(); ++call) ++results[host.Next(2).result];
  EXPECT_TRUE(host.Completed());
  // More than one of each result: the good tile yields several strips, and the bad one fails strip
  // by strip rather than ending the region.
  EXPECT_GT(results[kJP2KOk], 1);
  EXPECT_GT(results[kJP2KNotSupported], 1);
}

// The strip after a failed one shares code-blocks with it, whose slots the failure has left half filled.
TEST_F(StripIterator, AFailedAllocationOrLockCostsOneStripAndNoOtherIsWrong) {
  StreamSpec spec = OddTile(/*irreversible=*/true);
  spec.image = {5, 3, 60, 30};
  spec.layers = 2;
  const Bytes file = Codestream(spec);
  for (Fault* fault : {&gHost.allocation, &gHost.lock}) {
    bool struck = true;
    // Call n fails in round n, each with a fresh decoder. The rounds end when a decode gets by
    // with fewer than n calls, so every allocation or lock in it has failed once.
    for (long n = 1; struck && !HasFailure(); ++n) {
      RegionHost host(file);
      host.planar = true;
      host.Start(2, kEverything, 8000);
      // Decoded before the fault is armed, so that the failing strip meets a pool that is already
      // in use.
      host.Next(2);

      JP2KRect rect;
      fault->FailAt(n);
      // Called directly because Next() also gathers the samples, and the fault could strike there
      // instead.
      const int result = JP2KImageDecodeImageRegion(host.image.get(), 2, 8, 255, 0, nullptr, &rect);
      // Has to be read before the fault is disarmed.
      struck = fault->struck();
      fault->Disarm();
      // A failed lock is reported as lack of memory too, and the rectangle is empty exactly when
      // the call failed.
      EXPECT_EQ(result, struck ? kJP2KOutOfMemory : kJP2KOk);
      EXPECT_EQ(IsEmpty(rect), struck);

      // The failure uses up its own strip but must leave others, or there would be none to check
      // for damage.
      ASSERT_FALSE(host.Completed());
      const Strip next = host.Next(2);
      EXPECT_EQ(next.result, kJP2KOk);
      host.ExpectRightSamples(next, 2);
    }
  }
}

}  // namespace
