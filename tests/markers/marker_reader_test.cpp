/*
 * Builds main and tile-part headers out of small segment helpers and checks what the marker reader
 * makes of them: its result, the coding and quantisation parameters it keeps, and the position
 * where it stops. A tile-part header is read against a main header, which supplies what the
 * tile-part leaves unsaid. The helpers add the required segments around the one under test, so a
 * refusal can be traced to that segment.
 */
#include <algorithm>

#include "markers/segments.h"
#include "support/fixture.h"

using namespace segments;

namespace {

using MarkerReader = HostTest;

// The extra segments follow a set that is complete without them, so they alone decide the result.
Bytes MainHeaderWith(const Bytes& extra) { return MainHeader(Siz() + Cod() + Qcd() + extra); }
Bytes MainHeaderWithSiz(const Bytes& siz) { return MainHeader(siz + Cod() + Qcd()); }
Bytes MainHeaderWithCod(const Bytes& parameters) { return MainHeader(Siz() + Make(kMarkerCOD, parameters) + Qcd(0)); }
Bytes Poc(const Bytes& parameters) { return Make(kMarkerPOC, parameters); }
constexpr unsigned int kMarkerCAP = 0xFF50;  // Of ISO/IEC 15444-15; what it announces, COD and COC tell.

TEST_F(MarkerReader, JudgesMainHeaders) {
  // Several cases stand on either side of a limit. 255 * 255 = 65025 tiles can be numbered in 16
  // bits, 256 * 256 = 65536 cannot. Code-block sizes are stored less 2, so 5 and 4 mean 128 by 64
  // = 8192 samples, twice what is allowed. A depth is stored less 1, so 38 means 39 bits.
  const struct {
    const char* name;
    // One level has two resolutions, so a COD that announces precincts needs two size bytes at its
    // end. In a POC entry the first byte is the first resolution and the fifth the one after the
    // last, so 2 and 2 cover nothing. An end component of 0 means 256.
    Bytes bytes;
    int result;
  } cases[] = {
      {"no QCD", MainHeader(Siz() + Cod()), kJP2KBadHeader},
      {"COD before SIZ", MainHeader(Cod() + Siz() + Qcd()), kJP2KBadHeader},
      {"second SIZ", MainHeaderWith(Siz({}, 200)), kJP2KBadHeader},
      {"SOD", MainHeaderWith(U16(kMarkerSOD)), kJP2KBadHeader},
      {"PPM", MainHeaderWith(Make(kMarkerPPM, {0})), kJP2KNotSupported},
      {"no marker", MainHeaderWith({0x12, 0x34, 0, 2}), kJP2KBadHeader},
      {"markers to pass over", MainHeaderWith(U16(0xFF30) + Make(kMarkerCAP, {1, 2}) + U16(kMarkerEPH)), kJP2KOk},
      {"skipped segment of length 0", MainHeaderWith(U16(kMarkerCAP) + U16(0)), kJP2KBadHeader},
      {"COM of length 3", MainHeaderWith(Make(kMarkerCOM, {0})), kJP2KBadHeader},
      {"no width", MainHeaderWithSiz(Siz({0})), kJP2KBadHeader},
      {"too wide", MainHeaderWithSiz(Siz({32767})), kJP2KOverflow},
      {"255 by 255 tiles", MainHeaderWithSiz(Siz({255, 0, 1})), kJP2KOk},
      {"256 by 256 tiles", MainHeaderWithSiz(Siz({256, 0, 1})), kJP2KOverflow},
      {"the largest tile", MainHeaderWithSiz(Siz({64, 9, UINT32_MAX, 5})), kJP2KOk},
      {"depth 39", MainHeaderWithSiz(Siz({}, 1, {38, 1, 1})), kJP2KBadHeader},
      {"sub-sampling 0", MainHeaderWithSiz(Siz({}, 1, {7, 1, 0})), kJP2KBadHeader},
      {"order 5", MainHeaderWithCod({0, 5, 0, 1, 0, 1, 4, 4, 0, 1}), kJP2KBadHeader},
      {"no layers", MainHeaderWithCod({0, 0, 0, 0, 0, 1, 4, 4, 0, 1}), kJP2KBadHeader},
      {"33 levels", MainHeaderWithCod({0, 0, 0, 1, 0, 33, 4, 4, 0, 1}), kJP2KBadHeader},
      {"8192 samples in a code-block", MainHeaderWithCod({0, 0, 0, 1, 0, 1, 5, 4, 0, 1}), kJP2KBadHeader},
      {"precincts announced only", MainHeaderWithCod({1, 0, 0, 1, 0, 1, 4, 4, 0, 1}), kJP2KBadField},
      {"too few precinct sizes", MainHeaderWithCod({1, 0, 0, 1, 0, 1, 4, 4, 0, 1, 0x55}), kJP2KBadHeader},
      {"exponent 0 at resolution 0", MainHeaderWithCod({1, 0, 0, 1, 0, 1, 4, 4, 0, 1, 0x00, 0x11}), kJP2KOk},
      {"exponent 0 above it", MainHeaderWithCod({1, 0, 0, 1, 0, 1, 4, 4, 0, 1, 0x11, 0x10}), kJP2KBadHeader},
      {"COC of no component", MainHeaderWith(Coc(3, 2)), kJP2KBadHeader},
      {"QCC of no component", MainHeaderWith(Qcc(3, 2)), kJP2KBadHeader},
      {"more bands than any levels", MainHeaderWith(Qcc(0, 3)), kJP2KBadHeader},
      {"more bands than can be", MainHeader(Siz() + Qcc(0, 40) + Cod() + Qcd()), kJP2KBadHeader},
      {"RGN of no component", MainHeaderWith(Make(kMarkerRGN, {3, 0, 5})), kJP2KBadHeader},
      {"RGN of another style", MainHeaderWith(Make(kMarkerRGN, {0, 1, 5})), kJP2KBadField},
      {"POC without entries", MainHeaderWith(Poc({})), kJP2KBadHeader},
      {"POC without resolutions", MainHeaderWith(Poc({2, 0, 0, 1, 2, 3, 0})), kJP2KBadHeader},
      {"POC in order 5", MainHeaderWith(Poc({0, 0, 0, 1, 2, 3, 5})), kJP2KBadHeader},
      {"POC up to component 256", MainHeaderWith(Poc({0, 0, 0, 1, 33, 0, 4})), kJP2KOk},
  };
  // A new Header for every case, so that nothing read by one can help or harm the next.
  for (const auto& test : cases) EXPECT_EQ(Header().ReadMain(test.bytes), test.result) << test.name;
}

TEST_F(MarkerReader, RefusesOffsetsThatDescribeNoCanvas) {
  // These are thrown as exceptions, unlike the result codes above. In the third canvas the tile
  // offset 4 lies beyond the image offset 3. In the last one the first tile ends at 4 + 16 = 20,
  // just where the image begins, and would be empty.
  for (const Canvas canvas :
       {Canvas{64, 64, 100}, Canvas{64, 0x80000000}, Canvas{64, 3, 64, 4}, Canvas{64, 20, 16, 4}}) {
    EXPECT_EQ(ThrownCode([&] { Header().ReadMain(MainHeaderWithSiz(Siz(canvas))); }), kJP2KInvalidArgument);
  }
}

TEST_F(MarkerReader, RefusesAHeaderThatIsCutAnywhere) {
  const Bytes bytes = MainHeaderWith(Coc(1, 1) + Qcc(1, 1) + Make(kMarkerTLM, {0, 0}) + Make(kMarkerCOM, {0, 1, 'a'}));
  // The longest prefix holds all segments but not the SOT after them. It must be refused too, as
  // only that marker ends a main header.
  for (size_t size = 1; size <= bytes.size() - Sot().size(); ++size) {
    EXPECT_EQ(Header().ReadMain(FirstBytes(bytes, size)), kJP2KBadHeader) << size;
  }
}

TEST_F(MarkerReader, KeepsEveryBandInAnyOrderOfSegments) {
  Header base;
  ASSERT_EQ(base.ReadMain(MainHeader(Siz() + Cod(1) + Qcd(1))), kJP2KOk);
  // The 6 switches on both packet markers. They, order 2 and the 9 layers are stated only here, as
  // a COC has no room for them.
  const Bytes codWithMarkers = Make(kMarkerCOD, {6, 2, 0, 9, 1, 3, 4, 4, 0, 1});
  std::vector<Bytes> order = {codWithMarkers, Coc(1, 7), Qcd(3), Qcc(1, 7)};
  // next_permutation visits all 24 orders only when it starts from the sorted one.
  std::sort(order.begin(), order.end());
  do {
    const Bytes contents = order[0] + order[1] + order[2] + order[3];
    Header main, tilePart;
    ASSERT_EQ(main.ReadMain(MainHeader(Siz() + contents)), kJP2KOk);
    // The base has a single level, so the seven levels and their bands must come from the
    // tile-part itself.
    ASSERT_EQ(tilePart.ReadTilePart(TilePartHeader(contents), base), kJP2KOk);
    for (const Header* header : {&main, &tilePart}) {
      __quantizationparams__ copy;
      CloneQp(&copy, &header->qccs[0]);
      // Seven levels have 3 * 7 + 1 = 22 bands, so index 21 is the last that the QCC fills, and
      // the entries after it must be 0 in a clone as well.
      EXPECT_EQ(copy.exponents[21], 22);
      EXPECT_EQ(copy.exponents[kMaxBands - 1], 0);
      FreeQp(&copy);
      EXPECT_EQ(header->qcd->exponents[9], 10);
      const __codingparams__& coc = header->cocs[0];
      // The COC has its own levels but takes layers, order and packet markers from the COD, even
      // where it was read before the COD.
      EXPECT_TRUE(coc.levels == 7 && coc.layers == 9 && coc.progressionOrder == 2 && coc.useSOP && coc.useEPH);
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(MarkerReader, LetsATileQuantiseTheLevelsOfAMainCOC) {
  Header main;
  ASSERT_EQ(main.ReadMain(MainHeaderWith(Coc(1, 5))), kJP2KOk);
  // The tile has no COC, so its QCC is measured against the five levels of the main header: 16
  // bands are enough, and the 19 bands of six levels are too many.
  EXPECT_EQ(Header().ReadTilePart(TilePartHeader(Qcc(1, 5)), main), kJP2KOk);
  EXPECT_EQ(Header().ReadTilePart(TilePartHeader(Qcc(1, 6)), main), kJP2KBadHeader);
}

TEST_F(MarkerReader, DerivesStepSizesUntilATileSaysOtherwise) {
  Header main, tilePart;
  // The top three bits of 0x41 are the 2 guard bits, and the low bits say that one step size
  // stands for all. It has an exponent of 10 and, in the lower 11 bits, a mantissa of 77.
  ASSERT_EQ(main.ReadMain(MainHeader(Siz() + Cod() + Make(kMarkerQCD, Bytes{0x41} + U16(10 << 11 | 77)))), kJP2KOk);
  // The lowest band and the three of the deepest level keep the exponent, and the next level up
  // has one less. The mantissa is shared by all.
  EXPECT_EQ(std::vector(main.qcd->exponents, main.qcd->exponents + 7), (std::vector{10, 10, 10, 10, 9, 9, 9}));
  EXPECT_EQ(main.qcd->mantissas[6], 77);
  EXPECT_EQ(main.qcd->guardBits, 2);

  ASSERT_EQ(tilePart.ReadTilePart(TilePartHeader(Qcd()), main), kJP2KOk);
  EXPECT_FALSE(tilePart.qcd->derived || tilePart.qcd->quantized);
  // The mantissas derived in the main header must not shine through once the tile has brought its
  // own QCD.
  EXPECT_EQ(tilePart.qcd->mantissas[6], 0);
}

TEST_F(MarkerReader, ReadsTheOnePrecinctSizeOfACOCWithoutLevels) {
  Header header;
  // Without levels there is one resolution and so one size byte. In 0x65 the low half is the width
  // exponent 5 and the high half the height exponent 6.
  ASSERT_EQ(header.ReadMain(MainHeaderWith(Make(kMarkerCOC, {2, 1, 0, 4, 4, 0, 1, 0x65}))), kJP2KOk);
  EXPECT_EQ(header.cocs[0].precinctWidthExps[0], 5);
  EXPECT_EQ(header.cocs[0].precinctHeightExps[0], 6);
}

TEST_F(MarkerReader, KeepsATilePartHeaderToItself) {
  Header main;
  ASSERT_EQ(main.ReadMain(MainHeaderWith({})), kJP2KOk);
  EXPECT_EQ(Header().ReadTilePart(TilePartHeader(U16(kMarkerSOC)), main), kJP2KBadHeader);
  EXPECT_EQ(Header().ReadTilePart(TilePartHeader(Siz()), main), kJP2KBadHeader);

  // The SOT gives a tile-part length that covers only its own segment, so the COD after it lies
  // outside. The reader must stop at the end of the SOT, without an error and without taking the
  // COD.
  CachedInput withoutSod(Sot(5, 0, kSotSegmentSize) + TilePartHeader(Cod(4)));
  Header header;
  ASSERT_EQ(header.ReadTilePart(&withoutSod.cache, main), kJP2KOk);
  EXPECT_TRUE(header.tileIndex == 5 && !header.hasCOD);
  EXPECT_EQ(withoutSod.cache.GetCurPos(), kSotSegmentSize);
}

TEST_F(MarkerReader, ReadsAHeaderLargerThanTheCacheFromAPipe) {
  // A segment length counts its own two bytes, so 65533 bytes of contents make the largest length,
  // 65535. The 3000 COCs name the same component, and all of them are kept.
  const Bytes bytes = MainHeaderWith(Repeated(Make(kMarkerTLM, Bytes(65533)), 4) + Repeated(Coc(2, 1), 3000));
  CachedInput pipe(bytes, CachedInput::kPipe);
  Header header;
  ASSERT_EQ(header.ReadMain(&pipe.cache), kJP2KOk);
  EXPECT_EQ(header.numCOCs, 3000);
  // The SOT has been recognised but not consumed, so that the first tile-part can be read from it.
  EXPECT_EQ(pipe.cache.GetCurPos(), static_cast<int64_t>(bytes.size() - Sot().size()));
}

TEST_F(MarkerReader, TakesPacketMarkersOnlyWhereTheyStand) {
  CachedInput input(Make(kMarkerSOP, U16(7)) + U16(kMarkerEPH) + Bytes(6));
  // An EPH is asked for where a SOP stands. The answer is 0 and the position stays, or the next
  // line would not find the SOP.
  EXPECT_EQ(ReadEPHMarker(&input.cache), 0);
  EXPECT_EQ(ReadSopMarkerSegment(&input.cache), 1);
  EXPECT_EQ(ReadSopMarkerSegment(&input.cache), 0);
  EXPECT_EQ(ReadEPHMarker(&input.cache), 1);
  // The SOP segment takes 6 bytes and the EPH 2, and the zeros after them are left alone.
  EXPECT_EQ(input.cache.GetCurPos(), 8);
}

TEST_F(MarkerReader, SurvivesEachFailedAllocation) {
  // Three of each repeated kind, so that an allocation can also fail when some segments are
  // already kept.
  const Bytes contents = Cod() + Qcd() + Repeated(Coc(1, 1) + Qcc(1, 1) + Make(kMarkerCOM, {0, 1, 'a'}), 3) +
                         Poc({0, 0, 0, 1, 2, 3, 0}) + Make(kMarkerRGN, {1, 0, 5});
  // The headers are made inside, so each attempt starts from nothing and gives up what it holds
  // when it fails.
  FailEachAllocation([&] {
    Header main;
    EXPECT_EQ(main.ReadMain(MainHeader(Siz() + contents)), kJP2KOk);
    EXPECT_EQ(Header().ReadTilePart(TilePartHeader(contents), main), kJP2KOk);
  });
}

}  // namespace
