/*
 * Feeds hand-built JP2 and JPX box sequences to the box reader and checks both the result code and
 * the record it fills. Small builders nest boxes into a header, a layer or an association, and a
 * codestream box usually closes the input, so that reaching it is the sign of success. The same
 * bytes can come from a seekable input or from a pipe, which forbids going back. Further tests
 * cover lengths that lie, boxes in unusual order, and failing allocations or damaged bytes, after
 * which nothing may stay allocated.
 */
#include <algorithm>
#include <tuple>
#include <vector>

#include "boxes/box_types.h"
#include "boxes/boxes.h"
#include "boxes/color_spec.h"
#include "support/fixture.h"

using namespace boxes;

namespace {

using BoxReader = HostTest;

// 'ihdr' goes first because a header box that starts with anything else is refused.
Bytes Jp2h(const Bytes& parts, int numComponents = 3) { return Box("jp2h", Ihdr(numComponents) + parts); }
// A valid header precedes the layer, so that a failure can be put down to the layer's own boxes.
Bytes Jplh(const Bytes& parts) { return Jp2h({}) + Box("jplh", parts); }

// Two entries in three columns of 8, 9 and 1 bits.
Bytes Pclr() { return Box("pclr", {0, 2, 3, 7, 8, 0, 10, 1, 11, 0, 20, 1, 21, 1}); }
// Two bytes of component, one of mapping type, one of palette column. Type 1 goes through the
// palette; a mapping of four zero bytes passes component 0 on directly.
Bytes Mapping(uint8_t column) { return {0, 0, 1, column}; }
Bytes Cmap(const Bytes& mappings) { return Box("cmap", mappings); }
// Each entry is channel, type and association, two bytes apiece. Channel 0 belongs to colour 3,
// channel 1 to colour 2 and channel 2 to colour 1, so the order map starts with channel 2.
Bytes Cdef() { return Box("cdef", U16(3) + Bytes{0, 0, 0, 0, 0, 3, 0, 1, 0, 0, 0, 2, 0, 2, 0, 0, 0, 1}); }
// Colours 1, 2, ... in these channels.
Bytes ColorChannels(const Bytes& channels) {
  Bytes entries;
  // The association counts from 1 in the order of the arguments: {2, 0, 1} makes channel 2 the
  // first colour, channel 0 the second and channel 1 the third.
  for (size_t i = 0; i < channels.size(); ++i) entries = entries + U16(channels[i]) + U16(0) + U16(i + 1);
  return Box("cdef", U16(channels.size()) + entries);
}
Bytes Resc(const Bytes& fields) { return Box("res ", Box("resc", fields) + Box("resd", Bytes(10))); }

// Every box that makes a sub-record, twice.
Bytes RichFile() {
  // Three colour specifications, one each by number, by a profile of 4 bytes and by a vendor's
  // identifier of 16 bytes with 2 more behind it.
  const Bytes colors = Colr(14) + Box("colr", {2, 0, 0, 1, 2, 3, 4}) + Box("colr", Bytes{4, 0, 0} + Bytes(18, 5));
  // The third mapping is direct, so the last channel has no palette values of its own.
  const Bytes header =
      Box("bpcc", {7, 7, 7}) + colors + Pclr() + Repeated(Cmap(Mapping(2) + Mapping(0) + Bytes(4)), 2) + Cdef();
  const Bytes layer = Box("cgrp", colors) + Cdef() + Resc(Bytes(10, 1));
  // The fragment's offset is 64 bits wide, written as 1 and 2 in its two halves, then come a
  // length of 3 and data reference 4.
  const Bytes all = Jp2h(header) + Box("jplh", layer) + Box("jplh", Box("opct", {2, 2, 9, 8})) +
                    Box("ftbl", Box("flst", U16(1) + U32(1) + U32(2) + U32(3) + U16(4))) + Box("xml ", Ascii("<a/>")) +
                    Box("uuid", Bytes(18, 6)) + Gml(Labeled("more", "<b/>"));
  // The second copy makes the reader meet records that exist already, which it has to extend or
  // replace without losing the memory of the first.
  return Repeated(all, 2) + Codestream();
}

// A channel definition must describe each channel at least once and name none that is missing.
// With three channels {0, 1, 1} fails because 2 is left out, while {0, 1, 2, 2} passes beside a
// palette. Where a palette is mapped, the mappings and not the components make the channels, so
// one mapping over two components needs just one entry. A layer's definition may name channel 3,
// since it can belong to another codestream.
TEST_F(BoxReader, JudgesBoxes) {
  // Some rows sit right at a limit. A depth byte holds the depth less 1, with the top bit for a
  // sign: 37 and 0xA5 both mean 38 bits, stored in 5 bytes, and 38 means 39 bits, which is
  // refused. The extended length of 53 is 16 bytes of header, 22 of 'ihdr' and 15 of 'colr'. The
  // overrun association claims 20 bytes, but its 8 bytes of header and 16 of label make 24.
  const struct {
    const char* name;
    Bytes bytes;
    // kJP2KAtCodestream means that the boxes were accepted and the reader went on to the
    // codestream.
    int result;
  } cases[] = {
      {"wrong signature", Box("jP  ", {13, 10, 0x87, 11}), kJP2KBadBox},
      {"length below the header's", BoxOfLength(7, "free"), kJP2KBadBoxHeader},
      {"short 'ftyp'", Box("ftyp", Ascii("jp2 ")), kJP2KBadBoxLength},
      {"ragged 'ftyp'", Box("ftyp", Ascii("jpx ....jp")), kJP2KAtCodestream},
      {"'rreq' with wide masks", Box("rreq", Bytes(40, 9)), kJP2KBadBox},
      {"'rreq' without its features", Box("rreq", {1, 0, 0, 0, 2, 0, 1, 0}), kJP2KBadBoxLength},
      {"'colr' first", Box("jp2h", Colr(16) + Ihdr()), kJP2KMissingImageHeader},
      {"other compression", Box("jp2h", Box("ihdr", Bytes(14, 1))), kJP2KBadBox},
      {"'jp2h' without a length", BoxOfLength(0, "jp2h", Ihdr() + Colr(16)), kJP2KAtCodestream},
      {"'jp2h' with an extended length", BoxOfLength(1, "jp2h", U32(0) + U32(53) + Ihdr() + Colr(16)),
       kJP2KAtCodestream},
      {"unknown box without a length", BoxOfLength(0, "what"), kJP2KAtCodestream},
      {"short 'bpcc'", Jp2h(Box("bpcc", {7, 7})), kJP2KBadBox},
      {"'colr' without its space", Jp2h(Box("colr", {1, 0, 0, 0})), kJP2KBadBoxLength},
      {"'colr' without its vendor", Jp2h(Box("colr", {4, 0, 0, 1, 2})), kJP2KBadBoxLength},
      {"CIE defaults for one component", Jp2h(Colr(14), 1), kJP2KBadBox},
      {"CIE defaults for depth 128", Box("jp2h", Ihdr(3, 127) + Colr(19)), kJP2KAtCodestream},
      {"1024 palette entries", Jp2h(Box("pclr", U16(1024) + Bytes{1, 7} + Bytes(1024))), kJP2KAtCodestream},
      {"1025 palette entries", Jp2h(Box("pclr", U16(1025) + Bytes{1, 7} + Bytes(1025))), kJP2KBadBox},
      {"wide entries that do not fit", Jp2h(Box("pclr", {0, 2, 1, 15, 1, 2, 3})), kJP2KBadBox},
      {"palette column of 38 bits", Jp2h(Box("pclr", U16(1) + Bytes{2, 37, 0xA5} + Bytes(10))), kJP2KAtCodestream},
      {"palette column of 39 bits", Jp2h(Box("pclr", U16(1) + Bytes{1, 38} + Bytes(5))), kJP2KBadBox},
      {"signed palette column of 128 bits", Jp2h(Box("pclr", U16(1) + Bytes{1, 0xFF} + Bytes(16))), kJP2KBadBox},
      {"'cmap' without 'pclr'", Jp2h(Cmap(Mapping(0))), kJP2KBadBox},
      {"mapping of no column before its palette", Jp2h(Cmap(Mapping(3)) + Pclr()), kJP2KBadBox},
      {"mapping of no component", Jp2h(Pclr() + Cmap({0, 3, 0, 0})), kJP2KBadBox},
      {"mapping of no column", Jp2h(Pclr() + Cmap(Mapping(3))), kJP2KBadBox},
      {"column mapped twice", Jp2h(Pclr() + Cmap(Mapping(1) + Mapping(1))), kJP2KBadBox},
      {"mapping without a slot", Jp2h(Pclr() + Cmap(Bytes(12) + Mapping(0))), kJP2KBadBox},
      {"'cdef' of too few channels", Jp2h(Cdef(), 4), kJP2KBadBox},
      {"'cdef' without its entries", Jp2h(Box("cdef", U16(3))), kJP2KBadBoxLength},
      {"'cdef' of no such channel", Jp2h(Box("cdef", {0, 1, 0, 1, 0, 0, 0, 1}), 1), kJP2KBadBox},
      {"channels in another order", Jp2h(ColorChannels({2, 0, 1})), kJP2KAtCodestream},
      {"a channel described twice, which leaves another out", Jp2h(ColorChannels({0, 1, 1})), kJP2KBadBox},
      {"blue described twice word for word",
       Jp2h(Box("cdef", U16(4) + Bytes{0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 2, 0, 2, 0, 0, 0, 3, 0, 2, 0, 0, 0, 3})),
       kJP2KAtCodestream},
      {"a channel that is the opacity of two colours",
       Jp2h(Box("cdef", U16(5) + Bytes{0, 3, 0, 0, 0, 1, 0, 1, 0, 0, 0, 2, 0, 2, 0,
                                       0, 0, 3, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 2}),
            4),
       kJP2KAtCodestream},
      {"a channel beyond the components", Jp2h(ColorChannels({0, 1, 2, 3})), kJP2KBadBox},
      {"a layer's channel beyond the components, of another codestream", Jplh(ColorChannels({0, 1, 2, 3})),
       kJP2KAtCodestream},
      {"a palette's channel described twice, which leaves another out",
       Jp2h(Pclr() + Cmap(Mapping(0) + Mapping(1) + Mapping(2)) + ColorChannels({0, 1, 1}), 1), kJP2KBadBox},
      {"a palette's channel described twice besides the others",
       Jp2h(Pclr() + Cmap(Mapping(0) + Mapping(1) + Mapping(2)) + ColorChannels({0, 1, 2, 2}), 1), kJP2KAtCodestream},
      {"short 'resc'", Jp2h(Resc(Bytes(9))), kJP2KBadBox},
      {"key of too many channels", Jplh(Box("opct", {2, 4, 1, 2, 3, 4})), kJP2KBadBox},
      {"'flst' without its entries", Box("ftbl", Box("flst", U16(1))), kJP2KBadBoxLength},
      {"empty association", Box("asoc"), kJP2KAtCodestream},
      {"association that is overrun", BoxOfLength(20, "asoc", Box("lbl ", Ascii("overlong"))), kJP2KBadBox},
      {"a defined channel without a mapping", Jp2h(Pclr() + Cmap(Mapping(0) + Mapping(1)) + Cdef(), 1), kJP2KBadBox},
      {"a defined channel beyond the columns", Jp2h(Box("pclr", {0, 1, 2, 7, 7, 0, 0}) + Cdef(), 1), kJP2KBadBox},
      {"defined channels of a palette", Jp2h(Pclr() + Cmap(Mapping(0) + Mapping(1) + Mapping(2)) + Cdef(), 1),
       kJP2KAtCodestream},
      {"a definition of components beside a palette",
       Jp2h(Pclr() + Cmap(Mapping(0) + Mapping(1) + Mapping(2)) +
                Box("cdef", U16(2) + Bytes{0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0}),
            2),
       kJP2KBadBox},
      {"a palette's one channel of two components, described once",
       Jp2h(Pclr() + Cmap(Mapping(0)) + ColorChannels({0}), 2), kJP2KAtCodestream},
      {"a palette's one channel of two components, described twice",
       Jp2h(Pclr() + Cmap(Mapping(0)) + Box("cdef", U16(2) + Bytes{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}), 2),
       kJP2KAtCodestream},
      {"channels that the definition leaves out",
       Jp2h(Pclr() + Cmap(Mapping(0) + Mapping(1) + Mapping(2) + Bytes(4)) + Cdef(), 1), kJP2KBadBox},
  };
  // Each row gets a fresh record, so nothing read from one row can affect the next.
  for (const auto& test : cases) EXPECT_EQ(Format().Read(test.bytes + Codestream()), test.result) << test.name;
}

// A box inside another that runs to the end of the file runs past the box that holds it.
TEST_F(BoxReader, RefusesAnInnerBoxWithoutALength) {
  for (const char* type : {"bpcc", "colr", "pclr", "cdef", "res ", "cgrp", "opct", "flst", "lbl ", "asoc", "free"}) {
    // A length of 0 means "to the end of the file". Outer boxes have a definite length here, so
    // the inner one cannot be honoured, even for a type that the outer box has no use for.
    const Bytes inner = BoxOfLength(0, type, Bytes(40));
    for (const Bytes& outer : {Jp2h(inner), Jplh(inner), Box("ftbl", inner), Box("asoc", inner), Gml(inner)}) {
      EXPECT_EQ(Format().Read(outer + Codestream()), kJP2KBadBox) << type;
    }
  }
}

// Each box claims one byte more than it holds, which the next box would have to give.
TEST_F(BoxReader, RefusesABoxThatRunsPastTheBoxThatHoldsIt) {
  const auto overlong = [](Bytes box) {
    // Byte 3 is the lowest of the big-endian length. The boxes below are far shorter than 255
    // bytes, so the increment does not carry.
    ++box[3];
    return box;
  };
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"'ihdr' in 'jp2h'", Box("jp2h", overlong(Ihdr()))},
      {"'colr' in 'jp2h'", Jp2h(overlong(Colr(16)))},
      {"'pclr' in 'jp2h'", Jp2h(overlong(Pclr()))},
      {"'resc' in 'res '", Jp2h(Box("res ", overlong(Box("resc", Bytes(10)))))},
      {"'opct' in 'jplh'", Jplh(overlong(Box("opct", {0})))},
      {"'colr' in 'cgrp'", Jplh(Box("cgrp", overlong(Colr(16))))},
      {"'flst' in 'ftbl'", Box("ftbl", overlong(Box("flst", U16(0))))},
      {"'lbl ' in 'asoc'", Box("asoc", overlong(Box("lbl ", Ascii("gml.data"))))},
      {"'xml ' in a GML document", Gml(Box("asoc", Box("lbl ", Ascii("more")) + overlong(Box("xml ", Ascii("<b/>")))))},
      {"a GML document in 'asoc'", Gml(overlong(Labeled("more", "<b/>")))},
  };
  for (const auto& test : cases) {
    // The 'free' box supplies the extra byte, so the refusal has to come from the bounds of the
    // holding box and not from the end of the input.
    EXPECT_EQ(Format().Read(test.bytes + Box("free", Bytes(20)) + Codestream()), kJP2KBadBox) << test.name;
  }
}

TEST_F(BoxReader, KeepsExtendedLengthsWhole) {
  // A length field of 1 announces a 64-bit length after the type. It counts its own 16 bytes of
  // header, so 20 stands for the 4 bytes of "<a/>".
  const auto extended = [](uint64_t length, const char* type, const Bytes& contents) {
    return U32(1) + Ascii(type) + U32(static_cast<uint32_t>(length >> 32)) + U32(static_cast<uint32_t>(length)) +
           contents;
  };
  const Bytes filler(900, 0);
  Format format;
  ASSERT_EQ(format.Read(extended(20, "xml ", Ascii("<a/>")) + Codestream()), kJP2KAtCodestream);
  EXPECT_EQ(Contents(format.xmlBoxes[0]), Ascii("<a/>"));

  // Cut to 32 bits, each of these lengths would be 21.
  const uint64_t beyond = (uint64_t{1} << 32) + 21;
  // 21 would be 16 bytes of header and the 5 of "<a/>.", a complete box. A reader that dropped the
  // upper half would therefore carry on as if nothing were wrong.
  for (const char* type : {"xml ", "uuid", "free", "jplh", "asoc"}) {
    EXPECT_EQ(Format().Read(extended(beyond, type, Ascii("<a/>.") + filler) + Codestream()), kJP2KBadBox) << type;
  }
  EXPECT_EQ(Format().Read(Jp2h(extended(beyond, "colr", {1, 0, 0, 0, 0, 0, 16})) + Codestream()), kJP2KBadBox);

  Format huge;
  ASSERT_EQ(huge.Read(extended(beyond, "jp2c", {0xFF, 0x4F})), kJP2KAtCodestream);
  // The contents would be 2^32 + 21 - 16 bytes, too many for the 32-bit field, which is held at
  // its maximum. The codestream's length is not checked against the two bytes that are there.
  EXPECT_EQ(huge.codestreamLength, UINT32_MAX);
}

// The same box with an extended length.
Bytes Extended(const Bytes& box) {
  // Drops the 8 bytes of the plain header and counts the contents afresh, so the length in the
  // given box does not matter. For 'ihdr' the new length is 14 + 16 = 30.
  const Bytes contents(box.begin() + 8, box.end());
  return U32(1) + Bytes(box.begin() + 4, box.begin() + 8) + U32(0) + U32(contents.size() + 16) + contents;
}

// Boxes of a fixed size are known by their contents, whatever form their length takes; but for the signature.
TEST_F(BoxReader, TakesABoxOfAFixedSizeWithAnExtendedLength) {
  const Bytes signature = Box("jP  ", {0x0D, 0x0A, 0x87, 0x0A});
  const Bytes imageHeader = Ihdr();
  // Down comes before across, each as numerator and denominator: 2800 / 1 and 3 / 2, with both
  // exponents 0.
  const Bytes resolution = Box("resc", U16(2800) + U16(1) + U16(3) + U16(2) + Bytes{0, 0});
  // One byte appended to a box becomes part of its contents, as Extended() measures them again;
  // 'ihdr' then holds 15 bytes instead of 14.
  const Bytes longer = {0};
  const struct {
    const char* name;
    Bytes bytes;
    int result;
    float resolutionY;
  } cases[] = {
      {"image header", Box("jp2h", Extended(imageHeader) + Box("res ", resolution)), kJP2KAtCodestream, 2800},
      {"capture resolution", Jp2h(Box("res ", Extended(resolution))), kJP2KAtCodestream, 2800},
      {"signature, which is 12 bytes as they stand", Extended(signature) + Jp2h({}), kJP2KBadBox, 0},
      {"long signature", Extended(signature + longer), kJP2KBadBox, 0},
      {"long image header", Box("jp2h", Extended(imageHeader + longer)), kJP2KBadBox, 0},
      {"short capture resolution", Jp2h(Box("res ", Extended(Box("resc", Bytes(9))))), kJP2KBadBox, 0},
  };
  for (const auto& test : cases) {
    Format format;
    ASSERT_EQ(format.Read(test.bytes + Codestream()), test.result) << test.name;
    // A refused input leaves no complete header to look at.
    if (test.result != kJP2KAtCodestream) continue;
    // Values from the middle of 'ihdr' show that its fields were read from behind the longer
    // header.
    EXPECT_EQ(std::tuple(format.imageHeader->numComponents, format.imageHeader->width), std::tuple(3U, 20U))
        << test.name;
    EXPECT_EQ(format.resolutionY, test.resolutionY) << test.name;
  }
}

// Some writers leave the length of the header box open. What follows its header boxes is the rest of the file.
TEST_F(BoxReader, ReadsTheBoxesOfASuperBoxWithoutALengthAsItsOwn) {
  // One component spread over three palette columns gives the three channels that the definition
  // describes.
  const Bytes header = Ihdr(1) + Colr(16) + Pclr() + Cmap(Mapping(0) + Mapping(1) + Mapping(2)) + Cdef();
  const Bytes layer = Box("opct", {0}) + Box("cgrp", Colr(17));
  Format format;
  // Two open boxes in a row: 'jplh' has to end the boxes of 'jp2h', and 'xml ' those of 'jplh'. If
  // either were swallowed by the box before it, the opacity or the XML count below would be
  // missing.
  ASSERT_EQ(format.Read(BoxOfLength(0, "jp2h", header) + BoxOfLength(0, "jplh", layer) + Box("xml ", Ascii("<a/>")) +
                        Codestream()),
            kJP2KAtCodestream);
  EXPECT_TRUE(format.hasPalette);
  ASSERT_NE(format.palette->components, nullptr);
  EXPECT_EQ(BytesAt(format.palette->mappedColumns, 3), (Bytes{0, 1, 2}));
  EXPECT_TRUE(format.hasChannelDefinition);
  // One specification comes from the header and one from the layer's colour group.
  EXPECT_EQ(format.colorSpecs->count, 2);
  EXPECT_TRUE(format.hasOpacity);
  EXPECT_EQ(format.numXMLBoxes, 1U);
  EXPECT_EQ(format.codestreamLength, 0U);
}

// What a header box says, as a list of numbers to compare.
std::vector<uint32_t> HeaderValues(const JP2KFileFormat& format) {
  // Expects a header with a palette, a complete mapping and a channel definition, as the pointers
  // are followed unchecked.
  const JP2KImageHeader& header = *format.imageHeader;
  std::vector<uint32_t> values(header.bitsPerComponent, header.bitsPerComponent + header.numComponents);
  for (const JP2KColorSpec& spec : ColorSpecsOf(format.colorSpecs)) {
    const JP2KCIEParams& cie = spec.cie;
    values.insert(values.end(), {spec.colorSpace, cie.kind, cie.rangeL, cie.offsetL, cie.rangeA, cie.offsetA,
                                 cie.rangeB, cie.offsetB, cie.illuminantKind, cie.illuminant});
  }
  const JP2KPalette& palette = *format.palette;
  // Runs over columns but reads the mappings as well, so there must be as many mappings as
  // columns. Each must go through the palette, because a direct mapping has no values to copy.
  for (uint32_t i = 0; i < palette.numColumns; ++i) {
    values.insert(values.end(),
                  {palette.depths[i], palette.components[i], palette.mappingTypes[i], palette.mappedColumns[i]});
    values.insert(values.end(), palette.values[i], palette.values[i] + palette.numEntries);
  }
  const JP2KChannelDefinition& channels = *format.channelDefinition;
  for (const uint32_t* field : {channels.channels, channels.types, channels.associations, channels.orderMap}) {
    values.insert(values.end(), field, field + channels.count);
  }
  values.push_back(static_cast<uint32_t>(format.resolutionY));
  return values;
}

// After 'ihdr' the boxes of 'jp2h' may come in any order (ISO/IEC 15444-1 I.5.3). Read forward only, the defaults of
// a CIE space wait for the depths, and a component mapping for its palette.
TEST_F(BoxReader, ReadsTheBoxesOfAHeaderInAnyOrder) {
  // The depths are 8, 9 and 11 bits. The defaults of the CIELab space follow from them: offsetA is
  // 2^8 for 9 bits, and offsetB is 2^9 + 2^8 = 768 for 11 bits. They would come out differently if
  // computed before 'bpcc' was read.
  const Bytes parts[] = {Box("bpcc", {7, 8, 10}),
                         Colr(kJP2KSpaceCIELab),
                         Box("pclr", U16(2) + Bytes{3, 7, 7, 7, 1, 2, 3, 4, 5, 6}),
                         Cmap(Mapping(2) + Mapping(0) + Mapping(1)),
                         ColorChannels({2, 0, 1}),
                         Resc(U16(2800) + U16(1) + U16(3) + U16(2) + Bytes{0, 0})};
  // next_permutation stops after the last order, so it must start from the sorted one to pass
  // through all 720.
  std::vector<size_t> order = {0, 1, 2, 3, 4, 5};
  std::vector<uint32_t> inOrder;
  do {
    Bytes header = Ihdr(3, kDepthsDiffer);
    for (const size_t part : order) header = header + parts[part];
    // On a pipe the reader cannot return to an earlier box, so it has to keep what it needs until
    // the rest arrives.
    CachedInput pipe(Box("jp2h", header) + Codestream(), CachedInput::kPipe);
    Format format;
    ASSERT_EQ(format.Read(&pipe.cache), kJP2KAtCodestream) << ::testing::PrintToString(order);
    // The first order serves as the reference for the others and is itself checked against known
    // values, since all orders could agree on something wrong.
    if (inOrder.empty()) {
      inOrder = HeaderValues(format);
      const JP2KCIEParams& cie = format.colorSpecs->first->cie;
      EXPECT_EQ(std::tuple(cie.offsetA, cie.offsetB), std::tuple(1U << 8, (1U << 9) + (1U << 8))) << "9 and 11 bits";
      // The first channel maps to column 2, whose entries in the rows 1 2 3 and 4 5 6 are 3 and 6.
      // The values are thus indexed by channel and not by column.
      EXPECT_EQ(BytesAt(format.palette->values[0], 2), (Bytes{3, 6}));
      EXPECT_EQ(format.channelDefinition->orderMap[0], 2U);
    }
    EXPECT_EQ(HeaderValues(format), inOrder) << ::testing::PrintToString(order);
  } while (std::next_permutation(order.begin(), order.end()));
}

// Of repeated boxes, the last palette counts, and the first mapping of the header box.
TEST_F(BoxReader, MapsTheLastPaletteOfAHeaderByItsFirstMapping) {
  // Three columns against two, so numColumns tells which palette was kept.
  const Bytes wide = Box("pclr", U16(1) + Bytes{3, 7, 7, 7, 1, 2, 3});
  const Bytes narrow = Box("pclr", U16(1) + Bytes{2, 7, 7, 4, 5});
  const Bytes first = Cmap(Mapping(1) + Mapping(0));
  const Bytes second = Cmap(Mapping(0) + Mapping(1));
  // In the first two orders the mapping arrives before the last palette and must be applied to it
  // afterwards; in the third a later mapping must be ignored. The first channel then takes column
  // 1 of the narrow palette, whose value is 5.
  for (const Bytes& parts : {wide + first + narrow, first + narrow + second, narrow + first + second}) {
    Format format;
    ASSERT_EQ(format.Read(Jp2h(parts, 1) + Codestream()), kJP2KAtCodestream);
    EXPECT_EQ(format.palette->numColumns, 2U);
    ASSERT_NE(format.palette->mappedColumns, nullptr);
    EXPECT_EQ(BytesAt(format.palette->mappedColumns, 2), (Bytes{1, 0}));
    EXPECT_EQ(format.palette->values[0][0], 5);
  }
}

TEST_F(BoxReader, AllocatesByTheDataAndNotByTheDeclaredLength) {
  // The cap of 2 MiB is ample for the 300000 bytes at hand but far below the declared 2^31 - 1.
  // Reserving by declaration would end in a lack of memory instead of kJP2KBadBox.
  gHost.cap = 2 << 20;
  const Bytes little(300000, 2);
  for (const char* type : {"xml ", "uuid", "jp2h"}) {
    // The header box needs its 'ihdr' to get as far as the filler. The string_view makes this a
    // comparison of text, where two char pointers would compare addresses.
    EXPECT_EQ(Format().Read(BoxOfLength(0x7FFFFFFF, type, type == std::string_view("jp2h") ? Ihdr() + little : little)),
              kJP2KBadBox)
        << type;
  }
  // The inner box lies about its length too, and here the outer box is complete and bounds it.
  EXPECT_EQ(Format().Read(Jp2h(BoxOfLength(0x7FFFFFFF, "colr", little))), kJP2KBadBox);
}

// A metadata box that runs to the end of the file leaves no room for the codestream, and a 'uuid' box too short for its
// UUID holds none: each is a box's fault, not a lack of memory, on a stream that can seek and on one that cannot.
TEST_F(BoxReader, AnOpenOrShortMetadataBoxIsTooShort) {
  // The last box is closed but holds 15 bytes where an identifier takes 16.
  for (const Bytes& box : {BoxOfLength(0, "xml ", Ascii("<a/>")), BoxOfLength(0, "uuid", Bytes(20, 6)),
                           BoxOfLength(0, "asoc", Box("lbl ", Ascii("gml.data"))), Box("uuid", Bytes(15, 6))}) {
    const Bytes file = Jp2h({}) + box + Codestream();
    EXPECT_EQ(Format().Read(file), kJP2KBadBoxLength);
    CachedInput pipe(file, CachedInput::kPipe);
    EXPECT_EQ(Format().Read(&pipe.cache), kJP2KBadBoxLength);
  }
}

TEST_F(BoxReader, ReadsBoxesLargerThanTheCacheFromAPipe) {
  // 630000 bytes of profile. Its period of 7 makes a piece that is lost or read twice visible when
  // the contents are compared.
  const Bytes profile = Repeated({1, 2, 3, 4, 5, 6, 7}, 90000);
  // The largest palette in both directions: 255 columns of 8 bits by 1024 entries, 261120 bytes of
  // values.
  const Bytes palette = Box("pclr", U16(1024) + Bytes{255} + Bytes(255, 7) + Bytes(1024 * 255, 9));
  const Bytes bytes = Jp2h(Box("colr", Bytes{3, 0, 0} + profile) + palette) + Box("free", profile) + Codestream();
  CachedInput pipe(bytes, CachedInput::kPipe);
  Format format;
  ASSERT_EQ(format.Read(&pipe.cache), kJP2KAtCodestream);
  EXPECT_EQ(Contents(*format.colorSpecs->first->iccProfile), profile);
  EXPECT_EQ(format.palette->values[254][1023], 9);
  // The reader stops behind the header of the codestream box, which ends this input. The large
  // 'free' box had to be passed by reading, as a pipe cannot skip.
  EXPECT_EQ(pipe.cache.GetCurPos(), static_cast<int64_t>(bytes.size()));
}

TEST_F(BoxReader, GoesBeyondTheCodestreamOnlyIfItMaySeek) {
  // The 'xml ' box lies behind the first codestream, and the second codestream is longer, so the
  // lengths tell them apart.
  const Bytes bytes = Box("jp2c", Bytes(5)) + Box("xml ") + Box("jp2c", Bytes(9));
  for (const bool maySeek : {false, true}) {
    CachedInput input(bytes);
    input.cache.SetSeekableFlag(maySeek);
    Format format;
    ASSERT_EQ(format.Read(&input.cache), kJP2KAtCodestream);
    EXPECT_EQ(format.numXMLBoxes, maySeek ? 1U : 0U);
    EXPECT_EQ(format.codestreamLength, 5U);
    // After looking ahead, the reader has to return to the first codestream's data, right behind
    // its 8-byte header.
    EXPECT_EQ(input.cache.GetCurPos(), 8);
  }
}

TEST_F(BoxReader, FillsTheRecord) {
  Format format;
  ASSERT_EQ(format.Read(RichFile()), kJP2KAtCodestream);
  // Three specifications in the header and three in the layer, twice over. Colour specifications
  // accumulate instead of being replaced.
  EXPECT_EQ(format.colorSpecs->count, 12);
  // The default for 8 bits is 2^6 + 2^5 = 96.
  EXPECT_EQ(format.colorSpecs->first->cie.offsetB, 96U);
  EXPECT_EQ(format.channelDefinition->orderMap[0], 2U);
  EXPECT_EQ(format.opacity->chromaKey->values[1], 8);
  EXPECT_EQ(format.fragments[0].offset, 0x100000002U);
  EXPECT_EQ(format.fragments[0].dataReference, 4);

  const JP2KPalette& palette = *format.palette;
  // The mapping starts with column 2, the one of 1 bit, and then takes column 0, so the values 10
  // and 20 appear under the second channel. The third channel is direct and has none.
  EXPECT_EQ(BytesAt(palette.values[0], 2), (Bytes{0, 1}));
  EXPECT_EQ(BytesAt(palette.values[1], 2), (Bytes{10, 20}));
  EXPECT_EQ(palette.values[2], nullptr);
  EXPECT_EQ(BytesAt(palette.mappingTypes, 3), (Bytes{1, 1, 0}));
}

TEST_F(BoxReader, ReadsAChromaKeyOfAnyDepthUpTo32Bits) {
  // A key takes as many whole bytes as the depth needs, and bits above the depth are dropped. At
  // 25 bits four bytes of 0xFF give 0x1FFFFFF; at 31 bits 0xC0000001 gives 0x40000001.
  const struct {
    uint8_t depth;  // Less 1, as the image header holds it.
    Bytes key;
    uint32_t value;
  } cases[] = {
      {0, {0xFF}, 1},
      {7, {0xFF}, 0xFF},
      {23, {0xAB, 0xCD, 0xEF}, 0xABCDEF},
      {24, {0xFF, 0xFF, 0xFF, 0xFF}, 0x1FFFFFF},
      {30, {0xC0, 0, 0, 1}, 0x40000001},
      {31, {0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF},
      {31, {0x80, 0, 0, 0}, 0x80000000},
  };
  for (const auto& c : cases) {
    Format format;
    const Bytes file = Box("jp2h", Ihdr(1, c.depth)) + Box("jplh", Box("opct", Bytes{2, 1} + c.key)) + Codestream();
    ASSERT_EQ(format.Read(file), kJP2KAtCodestream);
    // The cast compares the bit pattern, since at 32 bits the highest bit of a key may be set.
    EXPECT_EQ(static_cast<uint32_t>(format.opacity->chromaKey->values[0]), c.value) << c.depth + 1 << " bits";
  }
}

// Only a capture resolution that says something counts.
TEST_F(BoxReader, ScalesTheResolution) {
  // The exponents are signed bytes, down first: 0xFE is -2, so 2800 / 1 becomes 28, and 3 / 2 with
  // exponent 3 becomes 1500. An exponent of 127 exceeds the range of a float. One unusable
  // direction discards both, yet the boxes are still accepted.
  const struct {
    const char* name;
    Bytes resolution;
    bool isPresent;
    float down, across;
  } cases[] = {
      {"scaled", Resc(U16(2800) + U16(1) + U16(3) + U16(2) + Bytes{0xFE, 3}), true, 28, 1500},
      {"display only", Box("res ", Box("resd", U16(2800) + U16(1) + U16(3) + U16(2) + Bytes{0, 0})), false, 0, 0},
      {"no denominator", Resc(U16(2800) + U16(0) + U16(3) + U16(2) + Bytes{0, 0}), false, 0, 0},
      {"nothing across", Resc(U16(2800) + U16(1) + U16(0) + U16(2) + Bytes{0, 0}), false, 0, 0},
      {"beyond a float", Resc(U16(2800) + U16(1) + U16(3) + U16(2) + Bytes{0x7F, 0}), false, 0, 0},
  };
  for (const auto& test : cases) {
    Format format;
    ASSERT_EQ(format.Read(Jp2h(test.resolution) + Codestream()), kJP2KAtCodestream) << test.name;
    EXPECT_EQ(format.hasResolution != 0, test.isPresent) << test.name;
    EXPECT_EQ(format.resolutionY, test.down) << test.name;
    EXPECT_EQ(format.resolutionX, test.across) << test.name;
  }
}

TEST_F(BoxReader, KeepsTheFirstAssociationThatIsGML) {
  const Bytes wrongLabel = Box("asoc", Box("lbl ", Ascii("gml.dat")) + Labeled("gml.root-instance", "<no/>"));
  const Bytes wrongRoot = Box("asoc", Box("lbl ", Ascii("gml.data")) + Labeled("gml.root", "<no/>"));
  // None of these adds a document: the first association has its XML ahead of its label, the
  // second has a label but no XML, and the third box is no association.
  const Bytes noDocuments = Box("asoc", Box("xml ") + Box("lbl ")) + Box("asoc", Box("lbl ", {'x'})) + Box("free");
  Format format;
  ASSERT_EQ(format.Read(wrongLabel + wrongRoot + Gml(noDocuments + Labeled("more", "<b/>")) + Gml() + Codestream()),
            kJP2KAtCodestream);
  EXPECT_EQ(Contents(format.gml->root.contents.xml), Ascii("<root/>"));
  EXPECT_EQ(Contents(format.gml->root.next->contents.label), Ascii("more"));
  // The chain ends after "more", so neither the incomplete associations nor the second GML box
  // added to it.
  EXPECT_EQ(format.gml->root.next->next, nullptr);
}

TEST_F(BoxReader, LeavesNothingBehindWhateverGoesWrong) {
  const Bytes bytes = RichFile();
  // Runs the whole reading again with one allocation after another refused, so each step of
  // building the record has its failure tried.
  FailEachAllocation([&] { EXPECT_EQ(Format().Read(bytes), kJP2KAtCodestream); });
  for (size_t at = 1; at < bytes.size(); ++at) {
    // No shorter beginning may pass for a complete input, since the codestream box comes last and
    // is cut in each of them or missing.
    EXPECT_NE(Format().Read(FirstBytes(bytes, at)), kJP2KAtCodestream) << "cut at " << at;
    // In a length field 0x00 can open or shorten a box, and 0x7F in its first byte makes it
    // enormous. The damage may or may not be noticed, so the result is ignored and only the memory
    // counts.
    for (const uint8_t value : {0x00, 0x7F}) {
      Bytes damaged = bytes;
      damaged[at] = value;
      Thrown([&] { Format().Read(damaged); });
    }
    // An assertion, so the first position that leaves memory behind ends the test and is not
    // buried under later reports.
    ASSERT_EQ(Leftovers(), "") << "at " << at;
  }
}

}  // namespace
