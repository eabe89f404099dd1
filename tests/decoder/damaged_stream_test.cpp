/*
 * Gives the decoder codestreams that are cut short, carry wrong lengths or declare extreme shapes,
 * and expects the samples that a sound or shorter stream gives. The tests build tile-parts from a
 * StreamSpec, spoil some of them and join them again, so the damage stays in a known place.
 * Several compare a pipe as well as a file, since a host that cannot seek has to recover without
 * going back. The last two tests limit work and memory.
 */
#include "decoder/roads.h"
#include "markers/markers.h"

namespace {

using DamagedStreamTest = HostTest;

Bytes Head(const Bytes& bytes, size_t size) { return {bytes.begin(), bytes.begin() + size}; }

// The reference for a stream of which only the first layers arrive. Merging them into one layer
// keeps the handling of layer boundaries, which is under test, out of the expected samples.
Tiles FirstLayers(StreamSpec spec, int count) {
  spec.filledLayers = count;
  spec.mergeLayers = true;
  return Plainly(Codestream(spec));
}

// With one code-block, a cut anywhere gives the layers that are whole.
TEST_F(DamagedStreamTest, AFileCutAnywhereShowsWhatHasArrived) {
  StreamSpec spec;
  spec.image = {0, 0, 8, 8};
  spec.coding.levels = 0;
  spec.bitPlanes = 6;
  spec.layers = 4;
  for (const bool markers : {false, true}) {
    spec.markers = markers;
    const std::vector<TilePart> parts = TileParts(spec, 0, Division::kByLayer);
    const Bytes file = Codestream(MainHeader(spec), parts);
    // The offset at which the given number of layers is complete, found by building a file of just
    // those tile-parts and taking off the closing marker. It relies on each tile-part holding one
    // layer.
    const auto endOfLayers = [&](int count) {
      return Codestream(MainHeader(spec), {parts.begin(), parts.begin() + count}).size() - kMarkerSize;
    };
    for (int whole = 1; whole < spec.layers; ++whole) {
      const Tiles expected = FirstLayers(spec, whole);
      for (size_t size = endOfLayers(whole); size < endOfLayers(whole + 1); ++size) {
        EXPECT_EQ(Plainly(Head(file, size)), expected) << size;
        EXPECT_EQ(FromPipe(Head(file, size)), expected) << size;
      }
    }
    // Without a difference between the layers the comparisons above would prove nothing.
    EXPECT_NE(FirstLayers(spec, 1), FirstLayers(spec, 3));
  }
}

TEST_F(DamagedStreamTest, PassesWaitingForALayerThatNeverComesAreDecoded) {
  StreamSpec spec = AwkwardSpec();
  const Tiles expected = FirstLayers(spec, 2);
  // The one progression stops after two layers, so the layers that the header still promises have
  // no packets. Passes held back for them must be decoded when the data ends.
  spec.progressions = {{0, 0, 2, 3, 3, kJP2KOrderRPCL}};
  TestDecoder decoder(Codestream(spec));
  EXPECT_EQ(Plainly(decoder.in.data), expected);
  MakePipe(decoder);
  decoder.Open();
  EXPECT_EQ(EachTile(decoder, 2), expected);
}

TEST_F(DamagedStreamTest, APacketDoesNotReachIntoTheNextTilePart) {
  StreamSpec spec = AwkwardSpec();
  spec.markers = true;
  const Tiles intact = Plainly(Codestream(spec));
  for (size_t missing = 1; missing < 40; ++missing) {
    std::vector<TilePart> parts = AllTileParts(spec, Division::kNone);
    // Shortened before the file is assembled, so the next tile-part follows directly and a reader
    // that overran this one would take its header for packet data. Tile 0 must look as if the file
    // ended here, and the other tiles must stay intact.
    parts[0].body.resize(parts[0].body.size() - missing);
    const Bytes file = Codestream(MainHeader(spec), parts);
    const Bytes cutFile = Head(file, Codestream(MainHeader(spec), {parts[0]}).size() - kMarkerSize);
    Tiles expected = intact;
    expected[0] = Plainly(cutFile)[0];
    EXPECT_EQ(Plainly(file), expected) << missing;
    EXPECT_EQ(FromPipe(file), expected) << missing;
  }
}

TEST_F(DamagedStreamTest, AWrongTilePartLengthIsCorrected) {
  const StreamSpec spec = AwkwardSpec();
  for (const int error : {-40, -1, 1, 30, 1 << 20}) {
    std::vector<TilePart> parts = AllTileParts(spec, Division::kByLayer);
    parts[1].psotError = parts.back().psotError = error;
    const Bytes file = Codestream(MainHeader(spec), parts);
    EXPECT_EQ(Plainly(file), Plainly(Codestream(spec))) << error;
    EXPECT_EQ(FromPipe(file), Plainly(Codestream(spec))) << error;
  }
}

// Psot has 32 bits without a sign: a length with its top bit set leads nowhere, as any wrong one does, on every host
// and through both forms of the stream procedures.
TEST_F(DamagedStreamTest, ALengthWithItsTopBitSetIsCorrected) {
  using PastTheEnd = MemoryStream::PastTheEnd;
  StreamSpec spec;
  spec.image = {0, 0, 96, 32};
  spec.firstTile = {0, 0, 32, 32};
  const Tiles expected = Plainly(Codestream(spec));
  for (const uint32_t psot : {0x7FFFFFFFU, 0x80000000U, 0xFFFFFFF0U, 0xFFFFFFFFU}) {
    std::vector<TilePart> parts = AllTileParts(spec, Division::kNone);
    // The error is added to the true length, so subtracting that length makes the field come out
    // as exactly psot. The difference needs 64 bits, as 0xFFFFFFFF does not fit in a signed 32.
    parts[0].psotError = int64_t{psot} - static_cast<int64_t>(TilePartLength(parts[0]));
    const Bytes file = Codestream(MainHeader(spec), parts);
    for (const PastTheEnd pastTheEnd : {PastTheEnd::kGoes, PastTheEnd::kStops, PastTheEnd::kFails}) {
      for (const bool legacy : {false, true}) {
        TestDecoder decoder(file);
        decoder.in.pastTheEnd = pastTheEnd;
        ThrowUnlessOk(legacy ? decoder.InitLegacy() : decoder.Init());
        EXPECT_EQ(EachTile(decoder, decoder.levels()), expected)
            << psot << (legacy ? " through the legacy procedures" : "") << ", past the end "
            << static_cast<int>(pastTheEnd);
      }
    }
    EXPECT_EQ(FromPipe(file), expected) << psot;
  }
}

TEST_F(DamagedStreamTest, RunsOfBitsEndWithTheData) {
  const StreamSpec spec;
  Bytes ones;
  // The bit after 0xFF is stuffing, so each pair reads as 15 ones and the 20 pairs as an unbroken
  // run of 300.
  for (int i = 0; i < 20; ++i) ones = ones + Bytes{0xFF, 0x7F};
  for (const Bytes& packet : {ones, Bytes{0xEF}, Bytes{0xC0} + Bytes(9000, 0)}) {
    const Bytes file = Codestream(MainHeader(spec), {{0, 0, 1, {}, packet}});
    EXPECT_EQ(Plainly(Head(file, file.size() - kMarkerSize))[0][0], MakeFlat(37, 29, 8, 0x80));
  }
}

// A walk over all code-blocks for each packet, or over the canvas for each precinct, would take minutes here.
TEST_F(DamagedStreamTest, WorkFollowsTheBytesAndNotTheShapeOfTheImage) {
  gHost.cap = 64 << 20;
  StreamSpec manyBlocks;
  manyBlocks.image = manyBlocks.firstTile = {0, 0, 2048, 2048};
  // Code-blocks of 4 by 4 samples: 512 by 512 of them, or 262144, in the one tile.
  manyBlocks.coding = {0, 2, 2};
  manyBlocks.layers = kMaxLayers;
  StreamSpec manyPositions;
  manyPositions.image = manyPositions.firstTile = {0, 0, kMaxImageSize, kMaxImageSize};
  manyPositions.coding = {kMaxLevels, 6, 6};
  manyPositions.components = {{255, 255}, {254, 254}};
  manyPositions.order = kJP2KOrderPCRL;
  manyPositions.layers = kMaxLayers;

  for (const StreamSpec& spec : {manyBlocks, manyPositions}) {
    // Packets that are not empty, and include nothing.
    TestDecoder decoder(Codestream(MainHeader(spec), {{0, 0, 1, {}, Bytes(30000, 0x80)}}));
    EXPECT_EQ(JP2KImageDecodeTilePlanar(decoder.Open(), 0, 0, 8, 255, 0), kJP2KOk);
  }
}

TEST_F(DamagedStreamTest, TooManyTileComponentsAreRefusedBeforeTheyAreMade) {
  StreamSpec spec;
  spec.image = {0, 0, 255, 255};
  spec.firstTile = {0, 0, 1, 1};
  spec.components.resize(300);
  // 255 by 255 tiles of 300 components would make 19507500 tile-components. The low peak below
  // shows that the refusal comes from the count and not from memory running out on the way.
  EXPECT_EQ(TestDecoder(Codestream(MainHeader(spec), {{}})).Init(), kJP2KOutOfMemory);
  EXPECT_LT(gHost.peakBytes, 1U << 20);
}

}  // namespace
