/*
 * Checks the boxes that WriteFilePreamble puts before a codestream, mostly by comparing them with
 * bytes spelled out by hand. The fixture keeps one set of encoder options; a test changes the few
 * that concern it and calls Write, which builds the geometry and returns the bytes. Several tests
 * pass those bytes on to Format, so that the reader confirms what the writer produced. The
 * resolution test judges fractions against an exhaustive search instead of a fixed answer. The
 * last test leaves the writer aside and checks who owns the parts of a file-format record.
 */
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <tuple>

#include "base/error_sites.h"
#include "base/memory.h"
#include "boxes/box_types.h"
#include "boxes/boxes.h"
#include "boxes/file_preamble.h"
#include "support/fixture.h"

using namespace boxes;

namespace {

// Writes the boxes of a 20 by 10 image.
class BoxWriter : public HostTest {
 protected:
  // The options start zeroed, so a test that sets no more than these two gets three colour
  // channels and no metadata, palette, resolution or transparency.
  BoxWriter() {
    mOptions.numColorChannels = 3;
    mOptions.codeExtraChannels = 1;
  }

  // All components are written, unless `written` lists some.
  Bytes Write(std::vector<int> depths = {8, 8, 8}, std::vector<int> written = {}) const {
    // An empty list stands for all components: three depths give the indices 0, 1, 2.
    if (written.empty()) {
      written.resize(depths.size());
      std::iota(written.begin(), written.end(), 0);
    }
    // The geometry borrows the storage of `depths`, which outlives the call because WrittenBy runs
    // the lambda before Write returns.
    JP2KGeometryInitRec geometry{};
    geometry.numComponents = static_cast<int>(depths.size());
    geometry.bitDepths = depths.data();
    geometry.Xsiz = 20;
    geometry.Ysiz = 10;
    return WrittenBy([&](JP2KEncDataMgr* out) {
      WriteFilePreamble(out, mOptions, geometry, written.data(), static_cast<int>(written.size()));
    });
  }

  JP2KEncOpt mOptions{};
};

// Looks for `part` as one unbroken run at any offset. Passing several boxes joined together
// therefore also proves that nothing stands between them.
bool Holds(const Bytes& all, const Bytes& part) {
  return std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
}

// The four standard features that every 'rreq' here begins with. Each is a 16-bit number and a
// mask of `maskSize` bytes with one bit set, from the highest bit down, so the padding goes after
// the byte that holds the bit: with two bytes, the first mask is 0x80 0x00.
Bytes CommonFeatures(int maskSize) {
  const Bytes pad(maskSize - 1);
  return Bytes{0, 1, 0x80} + pad + Bytes{0, 5, 0x40} + pad + Bytes{0, 12, 0x20} + pad + Bytes{0, 18, 0x10} + pad;
}

TEST_F(BoxWriter, WritesThePlainPreamble) {
  const Bytes expected = Box("jP  ", {0x0D, 0x0A, 0x87, 0x0A}) +
                         Box("ftyp", Ascii("jp2 ") + U32(0) + Ascii("jp2 jpxbjpx ")) +
                         Box("rreq", Bytes{1, 0xF0, 0xF0, 0, 4} + CommonFeatures(1) + U16(0)) +
                         Box("jp2h", Ihdr() + Colr(16)) + Codestream();
  // 12 for the signature, 28 for 'ftyp', 27 for 'rreq', 45 for 'jp2h' and 8 for the header of the
  // codestream box. Checking the sum first catches a slip in the expected bytes themselves.
  ASSERT_EQ(expected.size(), 120U);
  EXPECT_EQ(Write(), expected);
}

// Component 1 is left out, so the file's channels 0 to 3 are the source's components 0, 2, 3 and
// 4. The transparency component is given by its source number, 3, and must come out as channel 2.
TEST_F(BoxWriter, DescribesTheWrittenComponentsOnly) {
  mOptions.numColorChannels = 1;
  mOptions.hasTransparency = 1;
  mOptions.transparencyComponent = 3;
  mOptions.transparencyType = kJP2KChannelPremultipliedOpacity;
  // Each entry is channel, type and association. The colour channel has association 1, the opacity
  // channel applies to the whole image with 0, and the other two are unspecified (65535) with
  // their own number plus one.
  const Bytes channels = U16(4) + Bytes{0, 0, 0, 0, 0, 1} + Bytes{0, 1, 255, 255, 0, 2} + Bytes{0, 2, 0, 2, 0, 0} +
                         Bytes{0, 3, 255, 255, 0, 4};
  // The depths written are 8, 8, 16 and 1. As they differ, 'ihdr' holds 0xFF and 'bpcc' lists each
  // depth less one.
  const Bytes header = Box("jp2h", Ihdr(4, 0xFF) + Box("bpcc", {7, 7, 15, 0}) + Colr(17) + Box("cdef", channels));
  FailEachAllocation([&] { EXPECT_TRUE(Holds(Write({8, 4, 8, 16, 1}, {0, 2, 3, 4}), header)); });
}

// A round trip: `rest` is read into a record, the record's pointers are handed to the options, and
// the writer must give back the same bytes behind its own 'rreq'. `format` owns what the options
// point to and has to live until Write is done.
TEST_F(BoxWriter, WritesBackTheMetadataThatWasRead) {
  const Bytes ranges = U32(1) + U32(2) + U32(3) + U32(4) + U32(5) + U32(6);
  // One colour box for each form of parameters: ranges with a colour temperature, ranges with a
  // plain illuminant, ranges alone, a profile of four bytes, and a vendor method whose 16-byte
  // identifier is followed by three bytes.
  const Bytes colors = Colr(14, ranges + Ascii("CT") + U16(6500)) + Colr(14, ranges + U32(0x00443635)) +
                       Colr(19, ranges) + Box("colr", {2, 9, 1, 1, 2, 3, 4}) +
                       Box("colr", Bytes{4, 9, 0} + Bytes(19, 5));
  // The second column's depth byte, 0x88, means signed with nine bits, so its values take two
  // bytes: the rows are 1, (2, 3) and 4, (5, 6).
  const Bytes palette = Box("pclr", {0, 2, 2, 7, 0x88, 1, 2, 3, 4, 5, 6}) + Box("cmap", {0, 1, 1, 0, 0, 0, 1, 1});
  const Bytes rest = Box("jp2h", Ihdr(2) + colors + palette) + Box("xml ", Ascii("<a/>")) + Box("xml ") +
                     Gml(Labeled("more", "<b/>")) + Repeated(Box("uuid", Bytes(18, 6)), 3) + Codestream();
  Format format;
  ASSERT_EQ(format.Read(rest), kJP2KAtCodestream);
  mOptions.hasXML = mOptions.hasUUID = mOptions.hasGML = mOptions.hasPalette = 1;
  mOptions.colorSpecs = format.colorSpecs;
  mOptions.palette = format.palette;
  mOptions.gml = format.gml;
  mOptions.xmlBoxes = format.xmlBoxes;
  mOptions.numXMLBoxes = 2;
  mOptions.uuidBoxes = format.uuidBoxes;
  mOptions.numUUIDBoxes = 3;

  const Bytes uuid(16, 6);
  // Six standard and three vendor features make nine, one more than a byte has bits, so each mask
  // takes two bytes. The bits run on from the standard list into the vendor list, down to 0x0080.
  const Bytes standard = U16(6) + CommonFeatures(2) + Bytes{0, 43, 0x08, 0} + Bytes{0, 67, 0x04, 0};
  // The three UUID boxes share one identifier, yet each gets an entry and a bit of its own.
  const Bytes vendor = U16(3) + uuid + U16(0x0200) + uuid + U16(0x0100) + uuid + U16(0x0080);
  EXPECT_TRUE(Holds(Write({8, 8}), Box("rreq", Bytes{2, 0xFF, 0, 0xF8, 0} + standard + vendor) + rest));
}

// Depths are given as the box stores them, less one: 8 means nine bits and two bytes, 7 means one
// byte. Each row thus holds three bytes for its two columns. Without mappings from the host,
// component 0 is mapped through each column in turn.
TEST_F(BoxWriter, TakesAPaletteByRows) {
  uint8_t first[] = {1, 2, 3}, second[] = {4, 5, 6};
  uint8_t* rows[] = {first, second};
  uint32_t depths[] = {8, 7};
  JP2KPalette palette{2, 2, depths, rows, kJP2KPaletteByRow, nullptr, nullptr, nullptr};
  mOptions.hasPalette = 1;
  mOptions.palette = &palette;
  EXPECT_TRUE(
      Holds(Write({1}), Box("pclr", {0, 2, 2, 8, 7, 1, 2, 3, 4, 5, 6}) + Box("cmap", {0, 0, 1, 0, 0, 0, 1, 1})));
}

// The host's mappings give the palette's channels, a direct one among them, and each extra component follows them as a
// channel of its own.
TEST_F(BoxWriter, MapsEachExtraComponentAfterTheHostsMappings) {
  uint8_t values[] = {1, 2};
  uint8_t* columns[] = {values, values, values};
  uint32_t depths[] = {7, 7, 7};
  uint32_t components[] = {0, 0, 1};
  uint8_t types[] = {kMappingPalette, kMappingPalette, kMappingDirect};
  uint8_t mappedColumns[] = {2, 0, 0};
  JP2KPalette palette{2, 3, depths, columns, kJP2KPaletteByColumn, components, types, mappedColumns};
  mOptions.hasPalette = mOptions.hasTransparency = 1;
  mOptions.palette = &palette;
  mOptions.numColorChannels = 2;
  mOptions.transparencyComponent = 3;
  mOptions.transparencyType = kJP2KChannelOpacity;
  // Each mapping is a 16-bit component, a type and a column. The host's three come first;
  // components 2 and 3 lie beyond the two colour components and follow as direct channels 3 and 4.
  const Bytes mappings = Bytes{0, 0, 1, 2, 0, 0, 1, 0, 0, 1, 0, 0} + Bytes{0, 2, 0, 0, 0, 3, 0, 0};
  // Two colour components have become three colour channels, with associations 1 to 3, so the
  // opacity of component 3 belongs to channel 4.
  const Bytes colors = U16(0) + U16(0) + U16(1) + U16(1) + U16(0) + U16(2) + U16(2) + U16(0) + U16(3);
  const Bytes extras = U16(3) + U16(kJP2KChannelUnspecified) + U16(4) + U16(4) + U16(kJP2KChannelOpacity) + U16(0);
  const Bytes written = Write({8, 8, 8, 8});
  EXPECT_TRUE(Holds(written, Box("cmap", mappings) + Box("cdef", U16(5) + colors + extras)));
  EXPECT_EQ(Format().Read(written), kJP2KAtCodestream);
}

// A resolution of 'resc' across, as VRcN / VRcD x 10^VRcE is one down (ISO/IEC 15444-1 I.5.3.7.1).
struct Fraction {
  int numerator;
  int denominator;
  int exponent;

  double Value() const { return static_cast<double>(numerator) / denominator * std::pow(10.0, exponent); }
  // Compares the fields, not the value: 2/2 and 1/1 are different here.
  bool operator==(const Fraction& other) const {
    return std::tie(numerator, denominator, exponent) == std::tie(other.numerator, other.denominator, other.exponent);
  }
};

// Takes the first 'resc' in the file, which must have one. Behind the type come numerator and
// denominator down, then both across at 4 to 7, then the exponents down and across at 8 and 9. The
// exponent is a signed byte.
Fraction AcrossIn(const Bytes& file) {
  const Bytes type = Ascii("resc");
  const auto fields = std::search(file.begin(), file.end(), type.begin(), type.end()) + type.size();
  return {fields[4] << 8 | fields[5], fields[6] << 8 | fields[7], static_cast<int8_t>(fields[9])};
}

// The least distance of any value of the fields from `perMetre`, by trial of every denominator at every exponent at
// which a fraction of the fields can come near.
double LeastDistanceByTrial(double perMetre) {
  double least = INFINITY;
  for (int exponent = 0; std::pow(10.0, exponent) <= perMetre * UINT16_MAX; ++exponent) {
    const double scale = std::pow(10.0, exponent);
    for (int denominator = 1; denominator <= UINT16_MAX; ++denominator) {
      // For a given denominator and exponent the nearest whole numerator is the best one, so a
      // single candidate is enough. The clamp keeps it within what a 16-bit field can hold and
      // above zero.
      const double numerator = std::clamp(std::round(perMetre * denominator / scale), 1.0, double{UINT16_MAX});
      least = std::min(least, std::fabs(numerator / denominator * scale - perMetre));
    }
  }
  return least;
}

// The host gives pixels per inch, of which 'resc' keeps whole pixels per metre. No fraction of the fields is exact for
// 39,370,080 = 2^5 x 5 x 246,063, the primes 65,537 and 1,000,003, 16,777,264 = 2^4 x 1,048,579 and the largest.
TEST_F(BoxWriter, WritesWholePixelsPerMetreExactlyWhereverTheFieldsCanHoldThem) {
  const struct {
    float perInch;
    // 72 pixels per inch are 2834.6 per metre, of which 2834 is kept. 94488 is too large for one
    // field and becomes 47244 / 5 x 10.
    double perMetre;
    Fraction exact;  // All 0 where none is.
  } cases[] = {
      {0.0254F, 1, {1, 1, 0}},      {72, 2834, {2834, 1, 0}},       {1664, 65511, {65511, 1, 0}},
      {2400, 94488, {47244, 5, 1}}, {4800, 188976, {47244, 25, 2}}, {1e6F, 39370080, {}},
      {1664.65F, 65537, {}},        {25400.09F, 1000003, {}},       {426142.5F, 16777264, {}},
      {8.6e36F, 3.3858268e38, {}},
  };
  mOptions.hasResolution = 1;
  mOptions.resolutionY = 300;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.perInch);
    mOptions.resolutionX = test.perInch;
    const Bytes file = Write();
    const Fraction written = AcrossIn(file);
    if (test.exact.denominator != 0) {
      EXPECT_EQ(written, test.exact);
    } else {
      // Distances are compared, not fractions, because several fractions may be equally near.
      EXPECT_NEAR(std::fabs(written.Value() - test.perMetre), LeastDistanceByTrial(test.perMetre),
                  test.perMetre * 1e-12);
    }
    Format format;
    ASSERT_EQ(format.Read(file), kJP2KAtCodestream);
    EXPECT_FLOAT_EQ(format.resolutionX, static_cast<float>(written.Value()));
    EXPECT_EQ(format.resolutionY, 11811);
  }
}

TEST_F(BoxWriter, StaysWellFormedWithManyRequirements) {
  std::vector<JP2KUUIDBox> entries(100);
  mOptions.hasUUID = 1;
  mOptions.uuidBoxes = entries.data();
  // With the four standard features, 28 boxes fill a mask of 32 bits exactly, and 29 need a 33rd
  // bit and so masks of eight bytes. 60 fill those 64 bits, and with 100 the last mask written is
  // still that of the 64th bit.
  for (const int count : {28, 29, 60, 100}) {
    mOptions.numUUIDBoxes = count;
    const Bytes bytes = Write();
    EXPECT_EQ(Format().Read(bytes), kJP2KAtCodestream);
    const Bytes lastMask = count == 28 ? U32(1) : count == 29 ? U32(0) + U32(0x80000000) : U32(0) + U32(1);
    EXPECT_TRUE(Holds(bytes, lastMask + U32(45) + Ascii("jp2h"))) << count;
  }
}

TEST_F(BoxWriter, RefusesRecordsThatAreAnnouncedButMissing) {
  mOptions.numXMLBoxes = mOptions.numUUIDBoxes = 1;
  // One flag at a time is raised over a null pointer and lowered again, so each refusal has a
  // single cause.
  for (int* flag : {&mOptions.hasXML, &mOptions.hasUUID, &mOptions.hasGML, &mOptions.hasPalette}) {
    *flag = 1;
    EXPECT_EQ(ThrownCode([&] { Write(); }), kJP2KInvalidArgument);
    *flag = 0;
  }
  JP2KColorSpec withoutProfile{};
  withoutProfile.method = kJP2KMethodAnyICC;
  JP2KColorSpecList list{1, &withoutProfile};
  mOptions.colorSpecs = &list;
  EXPECT_EQ(ThrownCode([&] { Write(); }), kJP2KInvalidArgument);
}

using FileFormatRecord = HostTest;

TEST_F(FileFormatRecord, GainsWhatItsFlagsAnnounceOrGivesItAllBack) {
  const auto check = [](JP2KFileFormat format, int line) {
    const IJP2KException error = Thrown([&] { InitJP2KFileFormat(&format); });
    EXPECT_EQ(error.line, line);
    if (line == 0) {
      EXPECT_NE(format.imageHeader, nullptr);
      EXPECT_EQ(format.channelDefinition == nullptr, !format.hasChannelDefinition);
      EXPECT_EQ(format.iccProfile == nullptr, !format.hasICCProfile);
      EXPECT_EQ(format.uuidBoxes == nullptr, !format.hasUUID);
      EXPECT_EQ(format.xmlBoxes == nullptr, !format.hasXML);
      // These three are released by the test itself, before the record is freed.
      Release(format.iccProfile);
      Release(format.uuidBoxes);
      Release(format.xmlBoxes);
    } else {
      EXPECT_EQ(std::tuple(error.code, error.severity, std::string(error.file)),
                std::tuple(kJP2KOutOfMemory, kJP2KSeverityFatal, std::string(kOriginFileFormat)));
      EXPECT_EQ(format.imageHeader, nullptr);
    }
    FreeJP2KFileFormat(&format);
  };
  JP2KFileFormat format{};
  check(format, 0);
  format.hasChannelDefinition = format.hasICCProfile = format.hasUUID = format.hasXML = 1;
  format.numUUIDBoxes = 2;
  format.numXMLBoxes = 1;
  check(format, 0);
  // An announced list with a count of zero fails as out of memory. When both counts are zero, the
  // error comes from the UUID list, which is therefore set up before the XML list.
  format.numXMLBoxes = 0;
  check(format, 186);
  format.numUUIDBoxes = 0;
  check(format, 173);

  // Without its flag, a channel definition is not the record's to release.
  JP2KChannelDefinition unowned{};
  JP2KFileFormat borrowing{};
  borrowing.channelDefinition = &unowned;
  FreeJP2KFileFormat(&borrowing);
  EXPECT_EQ(borrowing.channelDefinition, &unowned);
}

}  // namespace
