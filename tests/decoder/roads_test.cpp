// Every road gives the samples of the plain decode, or an error.
#include "decoder/roads.h"

namespace {

using RoadsTest = HostTest;

// Calls check for each of the five orders with each of the five divisions. The index into byLevel
// is the level itself: byLevel[0] is the smallest picture and byLevel[2] the full one.
template <class Check>
void ForEachArrangement(Check check) {
  StreamSpec spec = AwkwardSpec();
  for (spec.order = kJP2KOrderLRCP; spec.order <= kJP2KOrderCPRL; ++spec.order) {
    // RLCP and PCRL get the irreversible transform, the others the reversible one. Samples may
    // differ between the two, so the expected tiles are decoded anew for each order.
    spec.coding.irreversible = spec.order % 2 == 1;
    const Bytes plain = Codestream(spec);
    const std::vector<Tiles> byLevel{Plainly(plain, 2), Plainly(plain, 1), Plainly(plain)};
    for (const Division division : kDivisions) {
      SCOPED_TRACE(testing::Message() << "order " << spec.order << ", division " << static_cast<int>(division));
      check(spec, division, byLevel);
    }
  }
}

TEST_F(RoadsTest, AFileCanBeDecodedInAnyOrderOfLevels) {
  ForEachArrangement([](const StreamSpec& spec, Division division, const std::vector<Tiles>& byLevel) {
    TestDecoder decoder(Codestream(spec, division, /*interleaved=*/true));
    decoder.Open();
    EXPECT_EQ(EachTile(decoder, 1), byLevel[1]);
    // Comes after a first decode on purpose: the switch to incremental decoding has to work on an
    // image that has already been read from.
    JP2KImageIncrementalDecodingIsRequired(decoder.image.get());
    // Goes up, down and twice to the same level, so a decode can't rely on the previous one having
    // been smaller.
    for (const int level : {0, 1, 2, 0, 2, 1, 1, 0}) EXPECT_EQ(EachTile(decoder, level), byLevel[level]) << level;
    EXPECT_EQ(WholeImage(decoder), byLevel[2]);
  });
}

TEST_F(RoadsTest, APipeDeliversItsTilesInTurn) {
  ForEachArrangement([](const StreamSpec& spec, Division division, const std::vector<Tiles>& byLevel) {
    const Bytes file = Codestream(spec, division);
    for (const bool incremental : {false, true}) {
      TestDecoder decoder(file);
      MakePipe(decoder);
      decoder.Open();
      if (incremental) JP2KImageIncrementalDecodingIsRequired(decoder.image.get());
      // Without incremental decoding each tile can be had once, here at level 0. With it, the
      // levels have to be asked for in rising order.
      for (int level = 0; level <= (incremental ? 2 : 0); ++level) EXPECT_EQ(EachTile(decoder, level), byLevel[level]);
      // The data of tile 0 has gone by and can't be read again, whichever way it was decoded.
      EXPECT_EQ(ThrownCode([&] { decoder.DecodeTile(0, 2, 8); }), kJP2KInvalidArgument);
      EXPECT_EQ(ThrownCode([&] { WholeImage(decoder); }), kJP2KInvalidArgument);
    }
    EXPECT_EQ(FromPipe(Codestream(spec, division, /*interleaved=*/true)), byLevel[2]);
  });
}

TEST_F(RoadsTest, APipeRefusesATileWhoseDataLiesBeyondAnothers) {
  StreamSpec spec = AwkwardSpec();
  spec.order = kJP2KOrderRLCP;
  const Bytes file = Codestream(spec, Division::kByLevel, /*interleaved=*/true);
  TestDecoder stepwise(file);
  MakePipe(stepwise);
  JP2KImageIncrementalDecodingIsRequired(stepwise.Open());
  // Tile 0 lies in front of tile 1 in the pipe. The refusal must not use up any data, as the loop
  // below still expects every tile from the same decoder.
  EXPECT_EQ(ThrownCode([&] { stepwise.DecodeTile(1, 0, 8); }), kJP2KInvalidArgument);
  for (int level = 0; level <= 2; ++level) EXPECT_EQ(EachTile(stepwise, level), Plainly(file, 2 - level));

  TestDecoder atOnce(file);
  MakePipe(atOnce);
  // Level 2 of tile 0 comes after level 0 of tile 1, so one call for the whole tile would have to
  // read past another tile's data.
  EXPECT_EQ(JP2KImageDecodeTilePlanar(atOnce.Open(), 0, 2, 8, 255, 0), kJP2KInvalidArgument);
}

TEST_F(RoadsTest, AFailedAllocationIsReportedAndTheNextDecodeIsRight) {
  StreamSpec spec;
  spec.components = {{1, 1}, {2, 2}};
  spec.coding = {1, 4, 4};
  spec.bitPlanes = 12;
  spec.layers = 6;
  spec.order = kJP2KOrderRLCP;
  spec.progressions = {{0, 0, 6, 2, 2, kJP2KOrderRLCP}};
  std::vector<TilePart> parts = TileParts(spec, 0, Division::kByLevel);
  // Coding style, quantization and progression are all given again in the tile's header, so that
  // the allocations made for a tile's own parameters get their turn to fail too.
  parts[0].header = CodSegment(spec) + QccSegment(spec, 1) + PocSegment(spec.progressions);
  parts[1].header = PocSegment(spec.progressions);
  const Bytes file = Codestream(MainHeader(spec), parts);
  const Tiles expected = Plainly(file);

  FailEachAllocation([&] { EXPECT_EQ(FromPipe(file), expected); });
  FailEachAllocation([&] {
    TestDecoder decoder(file);
    JP2KImageIncrementalDecodingIsRequired(decoder.Open());
    const int code = ThrownCode([&] {
      decoder.DecodeTileInterleaved(0, 0, 8);
      EXPECT_EQ(EachTile(decoder, 1), expected);
    });
    // An error must appear exactly when an allocation failed: a swallowed failure breaks this as
    // much as an error without a cause.
    EXPECT_EQ(code != kJP2KOk, gHost.allocation.struck());
    if (code != kJP2KOk) {
      // The same decoder is used again, so a failure must not leave half-built state that spoils
      // the next decode.
      EXPECT_EQ(EachTile(decoder, 1), expected);
    }
    // Hands the failure on to FailEachAllocation, which would otherwise see this run end normally.
    ThrowUnlessOk(code);
  });
}

// Too large for the read cache.
StreamSpec LargeSpec(int order) {
  StreamSpec spec;
  spec.image = {0, 0, 512, 512};
  spec.coding = {2, 5, 5};
  spec.bitPlanes = 12;
  spec.order = order;
  spec.layers = 2;
  return spec;
}

TEST_F(RoadsTest, AFailedSeekIsReported) {
  const Bytes file = Codestream(LargeSpec(kJP2KOrderLRCP), Division::kByLayer);
  const Tiles expected = Plainly(file, 2);
  for (int n = 1;; ++n) {
    TestDecoder decoder(file);
    decoder.Open();
    // Set after Open, so that n counts only the seeks of the decode itself.
    decoder.in.seek.FailAt(n);
    const int code = ThrownCode([&] { EXPECT_EQ(EachTile(decoder, 0), expected) << n; });
    // The n-th seek was never reached, so each one has had its turn. This run has no error to
    // check, hence the test before the expectations.
    if (!decoder.in.seek.struck()) break;
    EXPECT_EQ(code, kJP2KInvalidArgument) << n;
    EXPECT_EQ(EachTile(decoder, 0), expected) << n;
  }
}

TEST_F(RoadsTest, AReducedDecodeReadsLittleOfTheFile) {
  for (const int order : {kJP2KOrderLRCP, kJP2KOrderRLCP}) {
    TestDecoder decoder(Codestream(LargeSpec(order)));
    decoder.Open();
    decoder.DecodeTile(0, 0, 8);
    // Level 0 is 128 x 128 of 512 x 512 samples, a sixteenth. In LRCP its packets are spread over
    // both layers, so the larger levels between them have to be skipped, not read.
    EXPECT_LT(decoder.in.bytesRead, decoder.in.data.size() / 2) << order;
  }
}

TEST_F(RoadsTest, RepeatedDecodesDoNotGrow) {
  StreamSpec spec = AwkwardSpec();
  spec.order = kJP2KOrderRLCP;
  for (const bool incremental : {false, true}) {
    TestDecoder decoder(Codestream(spec, Division::kByLevel));
    decoder.Open();
    if (incremental) JP2KImageIncrementalDecodingIsRequired(decoder.image.get());
    decoder.DecodeTile(1, 0, 8);
    const auto heldAfterRounds = [&](int rounds) {
      // A round takes levels 0, 1 and 2, so both measurements are made right after a decode at
      // level 2 and compare like with like.
      for (int i = 0; i < 3 * rounds; ++i) decoder.DecodeTile(0, i % 3, 8);
      return gHost.bytes.load();
    };
    const size_t early = heldAfterRounds(1);
    EXPECT_EQ(heldAfterRounds(40), early);
  }
}

}  // namespace
