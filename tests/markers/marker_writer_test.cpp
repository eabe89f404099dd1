/*
 * Checks the marker writer byte for byte against segments put together by hand. Some tests read a
 * main or tile-part header into a record and write that record back; others have CreateTileHeader
 * build a main header from plain values, from a record or from encoder options. The defaults in
 * segments.h (a 64 by 64 canvas, three 8-bit components, two levels, exponents counted from 1)
 * have to agree with what the fixture passes, so a change to one side needs the same change on the
 * other.
 */
#include "markers/marker_writer.h"

#include "geometry/image_geometry.h"
#include "markers/header_builder.h"
#include "markers/marker_extras.h"
#include "markers/segments.h"
#include "support/fixture.h"

using namespace segments;

namespace {

class MarkerWriter : public HostTest {
 protected:
  MarkerWriter() {
    // Precincts of the largest size are the default of the format, so the expected COD lists no
    // precinct sizes. The code-block exponent 6 is stored less 2, which is the 4 in Cod().
    mCoding.precinctWidthExp = mCoding.precinctHeightExp = kMaxPrecinctExp;
    mCoding.codeBlockWidthExp = mCoding.codeBlockHeightExp = 6;
    mCoding.exponents = mCoding.mantissas = mExponents;
  }

  // The header of Siz(), Cod() and Qcd(), with what the arguments add.
  Bytes Create(const __JP2KTileComponentHdr__& record, bool hasROI, const JP2KClientData* comment) const {
    int length = 0;
    uint8_t* block = CreateTileHeader(&record, true, 2, 64, 64, 64, 64, 8, false, hasROI, 9, 3, 1, 0, 0, 0,
                                      kJP2KOrderLRCP, false, &mCoding, mExponents, mExponents, comment, 0, &length);
    return Take(block, length);
  }
  static Bytes Take(uint8_t* block, int length) {
    // The adopting temporary lives until the end of this expression, so the bytes have to be taken
    // from it here.
    return BytesAt(ScratchArray<uint8_t>::Adopt(block, length).data(), length);
  }

  // Two levels have 3 * 2 + 1 = 7 bands. The values match Exponents(2), where band b has the
  // exponent b + 1.
  int mExponents[NumBands(2)] = {1, 2, 3, 4, 5, 6, 7};
  __codingparams__ mCoding{};
};

Bytes Serialised(const Header& header) {
  return WrittenBy([&](JP2KEncDataMgr* out) { WriteHeader(&header, out); });
}

TEST_F(MarkerWriter, WritesBackWhatWasReadWithEitherWidthOfIndex) {
  // A component index takes one byte up to 256 components and two beyond. The last index, 255 or
  // 256, is thus the edge on either side.
  for (const int numComponents : {256, 257}) {
    const Bytes index = numComponents == 256 ? Bytes{255} : U16(256);
    const Bytes zero(index.size());
    const Bytes coding = Make(kMarkerCOD, {7, 4, 1, 44, 1, 1, 3, 2, 0x2A, 0, 0x76, 0x76}) +
                         Make(kMarkerCOC, index + Bytes{1, 0, 0, 8, 0x15, 1, 0x21}) +
                         Make(kMarkerQCD, {0x62, 0x81, 1, 0x72, 2, 0x63, 3, 0x54, 4}) +
                         Make(kMarkerQCC, zero + Bytes{0x21, 0x55, 0x66}) + Make(kMarkerQCC, index + Exponents(1)) +
                         Make(kMarkerRGN, index + Bytes{0, 11});
    const Bytes anywhere = Make(kMarkerPOC, Repeated(Bytes{1} + zero + Bytes{1, 2, 3} + index + Bytes{2}, 2)) +
                           Make(kMarkerCOM, U16(1) + Ascii("hello"));
    const Bytes mainBytes = U16(kMarkerSOC) + Siz({90, 7, 32, 3}, numComponents, {0x8B, 2, 3}) + coding + anywhere;
    Header main, tilePart;
    // The SOT ends the reading and is not part of the main header, so it is missing from what is
    // written back.
    ASSERT_EQ(main.ReadMain(mainBytes + Sot()), kJP2KOk);
    EXPECT_EQ(Serialised(main), mainBytes);

    const Bytes body = coding + anywhere + U16(kMarkerSOD);
    ASSERT_EQ(tilePart.ReadTilePart(Sot(300) + body + U16(kMarkerEOC), main), kJP2KOk);
    tilePart.bodyLength = 1000;
    // Psot counts the 12 bytes of the SOT segment, the header with its SOD (body) and the 1000
    // bytes of data: 1012 + body.size().
    EXPECT_EQ(Serialised(tilePart), Sot(300, 0, 1012 + body.size()) + body);
    tilePart.tilePartIndex = 1;
    // Coding, quantisation and region segments belong to the first tile-part of a tile, so with
    // index 1 just POC and COM remain. The SOD is no longer counted in a body, hence 12 + 2 + 1000
    // = 1014.
    EXPECT_EQ(Serialised(tilePart), Sot(300, 1, 1014 + anywhere.size()) + anywhere + U16(kMarkerSOD));
  }
}

TEST_F(MarkerWriter, BuildsAMainHeaderFromValues) {
  const Bytes plain = U16(kMarkerSOC) + Siz() + Cod() + Qcd();
  EXPECT_EQ(Create({}, false, nullptr), plain);

  Bytes text = Ascii("hello");
  JP2KClientData comment{5, text.data()};
  const Bytes regions = Make(kMarkerRGN, {0, 0, 9}) + Make(kMarkerRGN, {1, 0, 9}) + Make(kMarkerRGN, {2, 0, 9});
  FailEachAllocation([&] { EXPECT_EQ(Create({}, true, &comment), plain + regions + Make(kMarkerCOM, U16(1) + text)); });

  // The length now exceeds what text holds, so the refusal has to come before the comment is
  // copied.
  comment.length = kMaxCommentLength + 1;
  EXPECT_EQ(ThrownCode([&] { Create({}, false, &comment); }), kJP2KInvalidArgument);
}

TEST_F(MarkerWriter, TakesDepthsAndComponentSegmentsFromTheRecord) {
  Header given;
  const Bytes siz = Siz({}, 3, {15, 1, 1});
  // The segments are read as COD, QCD, COC, QCC but written with each component segment right
  // after its default. The depth byte 15 means 16 bits and replaces the 7 that an empty record
  // gives.
  ASSERT_EQ(given.ReadMain(MainHeader(siz + Cod() + Qcd() + Coc(2, 2) + Qcc(2, 2))), kJP2KOk);
  EXPECT_EQ(Create(given, false, nullptr), U16(kMarkerSOC) + siz + Cod() + Coc(2, 2) + Qcd() + Qcc(2, 2));
}

TEST_F(MarkerWriter, LeavesTheMaskOutOfAHeaderFromOptions) {
  // Component 1, with one bit, is the mask. The expected header has the three 8-bit components
  // that remain, and no RGN.
  const int depths[] = {8, 1, 8, 8};
  const int ones[] = {1, 1, 1, 1};
  Scoped<IJP2KImageGeometry> geometry;
  geometry.InitImageGeometry(64, 64, 0, 0, 64, 64, 0, 0, ones, ones, 4, depths);
  JP2KEncOpt options{};
  options.geometry = &geometry;
  options.levels = 2;
  options.layers = 1;
  options.hasROI = 1;
  options.roiComponent = 1;
  options.roiMethod = kJP2KROIRateWeighting;
  // The guard bits fill the top three bits of the quantisation style: 2 << 5 is the 0x40 in
  // Exponents().
  mCoding.guardBits = 2;

  int length = 0;
  uint8_t* block = CreateTileHeader(nullptr, true, 0, 0, 0, &options, &mCoding, nullptr, 0, &length);
  EXPECT_EQ(Take(block, length), U16(kMarkerSOC) + Siz() + Cod() + Qcd());
}

TEST_F(MarkerWriter, WritesPacketMarkers) {
  const Bytes bytes = WrittenBy([](JP2KEncDataMgr* out) {
    // The packet number in an SOP has 16 bits and wraps: 65836 becomes 300, or 0x012C.
    WriteSOPMarkerSegment(out, 65536 + 300);
    WriteEPHMarker(out);
  });
  EXPECT_EQ(bytes, (Bytes{0xFF, 0x91, 0x00, 0x04, 0x01, 0x2C, 0xFF, 0x92}));
}

}  // namespace
