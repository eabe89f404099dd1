// The strip sizes that a budget buys, and the memory and the reading that strips take.
#include "image/image.h"
#include "region/region_host.h"

namespace {

using StripCost = HostTest;

// The planning reads nothing but the main header.
Bytes WithoutPackets(const StreamSpec& spec) { return Codestream(MainHeader(spec), {{0, 0, 1, {}, {}}}); }

StreamSpec LargeTile(int width, int height, int xcb = 6, int ycb = 6) {
  StreamSpec spec;
  spec.image = spec.firstTile = {0, 0, width, height};
  spec.coding = {3, xcb, ycb};
  return spec;
}

std::pair<int, int> SizeOf(JP2KImageDims dims) { return {dims.width, dims.height}; }

// What a region takes above what the open image holds.
size_t PeakOfRegion(RegionHost& host, int level, unsigned int budget) {
  const size_t held = gHost.bytes;
  EXPECT_NE(host.Estimate(level, budget).width, 0);
  gHost.peakBytes = gHost.bytes.load();
  while (!host.Completed() && !testing::Test::HasFailure()) EXPECT_EQ(host.Next(level).result, kJP2KOk);
  return gHost.peakBytes - held;
}

// Without decomposition a tile of 512 x 512 has one precinct and 8 x 8 code-blocks. Whatever the strip it is reckoned
// at 304 + 409600 + 1072 + 276 + 64 * 272 + 127 * 24 bytes, and each code-block at 12 bytes a sample.
TEST_F(StripCost, StripsAreWholeDivisionsOfTheTileThatFitTheBudget) {
  constexpr unsigned int kFixed = 431708;
  constexpr unsigned int kBlock = 12 * 64 * 64;
  StreamSpec spec = LargeTile(512, 512);
  spec.coding.levels = 0;
  RegionHost host(WithoutPackets(spec));
  EXPECT_EQ(SizeOf(host.Estimate(0, kFixed + 64 * kBlock)), std::pair(512, 512));
  EXPECT_EQ(SizeOf(host.Estimate(0, kFixed + 64 * kBlock - 1)), std::pair(512, 256));
  EXPECT_EQ(SizeOf(host.Estimate(0, kFixed + 24 * kBlock)), std::pair(512, 171));
  EXPECT_EQ(SizeOf(host.Estimate(0, kFixed + 12 * kBlock)), std::pair(103, 256));
  EXPECT_EQ(SizeOf(host.Estimate(0, kFixed + 2 * kBlock)), std::pair(0, 0));
  EXPECT_EQ(SizeOf(host.Estimate(0, UINT32_MAX, {10, 20, 110, 70})), std::pair(100, 50));
}

TEST_F(StripCost, TheSizeIsTurnedAndReducedAndTakenFromTheLargestTile) {
  StreamSpec spec = LargeTile(700, 300);
  spec.image.x0 = 250;
  spec.firstTile = {0, 0, 301, 300};
  RegionHost host(WithoutPackets(spec));
  EXPECT_EQ(SizeOf(host.Estimate(3, UINT32_MAX)), std::pair(301, 300));
  host.SetOrientation(kJP2KTurn90);
  EXPECT_EQ(SizeOf(host.Estimate(1, UINT32_MAX)), std::pair(75, 76));
}

TEST_F(StripCost, ThePeakStaysNearTheBudget) {
  StreamSpec farFromTheOrigin = LargeTile(8800, 8700, 5, 5);
  farFromTheOrigin.image.x0 = farFromTheOrigin.image.y0 = 8000;
  for (const StreamSpec& spec : {LargeTile(768, 512, 5, 5), LargeTile(700, 800, 9, 3), farFromTheOrigin}) {
    for (const unsigned int budget : {2U << 20, 6U << 20}) {
      for (const JP2KImageOrientation orientation : {kJP2KUpright, kJP2KTurn90}) {
        RegionHost host(WithoutPackets(spec));
        host.bits = 16;
        host.SetOrientation(orientation);
        EXPECT_LE(PeakOfRegion(host, 3, budget), budget + budget / 4) << spec.image.x1 << " " << orientation;
      }
    }
  }
}

TEST_F(StripCost, ASmallerBudgetGetsASmallerPoolAndAFinishedRegionKeepsNone) {
  RegionHost host(WithoutPackets(LargeTile(1024, 1024, 5, 5)));
  host.Estimate(3, 12 << 20, {1, 1, 1024, 1024});
  host.Next(3);
  host.Estimate(3, 2 << 20, {0, 0, 10, 10});
  host.Next(3);
  EXPECT_EQ(host.image->TileComponent(0, 0).mDecodedRoiData, nullptr);
  EXPECT_LE(PeakOfRegion(host, 3, 2 << 20), 2U << 20);
}

// Spoiling the first strip's slots shows which of them the second strip takes over.
TEST_F(StripCost, CodeBlocksThatStripsShareAreNotDecodedAgain) {
  RegionHost host(Codestream(OddTile()));
  host.Start(2);
  host.Next(2);
  const IJP2KTileComponent& component = host.image->TileComponent(0, 0);
  std::fill_n(LockedBuffer<float>(component.mDecodedRoiData).data(), component.mNumSlots * component.mSlotSize, 0.0F);
  const Strip strip = host.Next(2);
  EXPECT_NE(strip.samples, Crop(host.Whole(2), host.Place(strip, 2)));
}

TEST_F(StripCost, CodeBlocksOutsideTheStripAreNotRead) {
  RegionHost host(Encode(MakeNoise(1024, 768, 1)));
  host.Estimate(5, 8 << 20, {500, 500, 520, 520});
  host.in.bytesRead = 0;
  host.ExpectRegion(5, {500, 500, 520, 520});
  EXPECT_LT(host.in.bytesRead, host.in.data.size() / 2);
}

// Only the first strip of a tile reads its packet headers; the later ones read just the code-blocks that they lack.
// Here the headers of many empty layers make up most of a file that is larger than the read cache.
TEST_F(StripCost, TheStripsOfATileReadItsPacketHeadersOnce) {
  StreamSpec spec = OddTile();
  spec.coding.ppx = spec.coding.ppy = 3;
  spec.layers = 1000;
  spec.filledLayers = 1;
  RegionHost host(Codestream(spec));
  host.Start(host.levels());
  host.in.bytesRead = 0;
  EXPECT_GT(host.ExpectRegion(host.levels()), 4);
  EXPECT_LT(host.in.bytesRead, host.in.data.size());
}

TEST_F(StripCost, TinyStripsOverTheLargestCanvasArePlannedWithoutVisitingThemAll) {
  StreamSpec spec = LargeTile(32766, 32766, 2, 2);
  spec.firstTile = {0, 0, 129, 129};
  spec.coding.levels = 0;
  RegionHost host(WithoutPackets(spec));
  const JP2KImageDims size = host.Estimate(0, 765000);
  ASSERT_GT(size.width, 0);
  EXPECT_LT(size.width * size.height, 1000);
  EXPECT_EQ(host.Next(0).result, kJP2KOk);
  EXPECT_EQ(host.image->TileComponent(host.tiles() - 1, 0).mNumCodeBlksInOptimalRegion, 0);
}

}  // namespace
