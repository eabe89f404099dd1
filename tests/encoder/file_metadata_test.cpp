// The boxes around the codestream, as this library's decoder and an independent validator see them.
#include <cmath>
#include <cstdlib>

#include "file_layout.h"
#include "support/byte_io.h"
#include "support/codec.h"
#include "support/fixture.h"

namespace {

// Leaves out the terminating zero, so a length taken from the result counts the characters alone.
Bytes Text(const std::string& text) { return {text.begin(), text.end()}; }

// Makes a record that views the bytes and owns none. The vector has to outlive the record and keep
// its size while the record is in use, which is why temporaries do not bind here.
template <class Record>
Record Holding(Bytes& contents) {
  // The braces zero whatever the two assignments below do not set, such as the identifier of a
  // UUID box, which the caller then fills in.
  Record record{};
  record.length = static_cast<decltype(record.length)>(contents.size());
  record.data = contents.data();
  return record;
}

// Goes the other way from Holding, but copies, so the result compares by value and does not depend
// on the record afterwards.
template <class Record>
Bytes ContentsOf(const Record& record) {
  return {record.data, record.data + record.length};
}

// A record for each box, valid as it stands, for an index and an opacity component. Each case of a table edits them.
struct BoxRecords {
  // Both specifications are filled in although the list counts one, so the case with two has only
  // to raise the count and link the second.
  BoxRecords() {
    for (JP2KColorSpec& spec : specs) spec.method = kJP2KMethodEnumerated, spec.colorSpace = kJP2KSpaceSRGB;
  }

  // The options receive pointers into this object, not copies of it. It must therefore stay where
  // it is until the encoder is done, and an edit made to the records after this call still reaches
  // the encoder.
  void Attach(JP2KEncOpt& options) {
    options.hasTransparency = options.hasPalette = options.hasXML = options.hasUUID = options.hasResolution = 1;
    // Component 0 holds the palette's indices, which leaves component 1 for the opacity.
    options.transparencyComponent = 1;
    options.palette = &palette;
    options.colorSpecs = &colorSpecs;
    options.numXMLBoxes = options.numUUIDBoxes = 1;
    options.xmlBoxes = &xml;
    options.uuidBoxes = &uuid;
    options.resolutionX = options.resolutionY = 72;
  }

  // One buffer serves as all three columns, of which the palette takes four entries each, and as
  // the four bytes of the UUID box. The members below take addresses from it and from each other
  // as they are initialised, so the order of declaration matters.
  Bytes text = Bytes(20, 5);
  Bytes document = Text("<a/>");
  uint8_t* columns[3] = {text.data(), text.data(), text.data()};
  // A depth is the number of bits less one, with 0x80 added for a signed column: 7 means 8
  // unsigned bits, and 0x80 | 37 means 38 signed ones.
  uint32_t depths[3] = {7, 7, 7};
  // These three arrays run in parallel, one entry to a channel: the component it reads, 1 for a
  // mapping through the palette or 0 for a direct one, and the palette's column. As they stand,
  // component 0 makes three colours from columns 0, 1 and 2.
  uint32_t components[3] = {0, 0, 0};
  uint8_t mappingTypes[3] = {1, 1, 1};
  uint8_t mappedColumns[3] = {0, 1, 2};
  JP2KPalette palette{4, 3, depths, columns, kJP2KPaletteByColumn, components, mappingTypes, mappedColumns};
  JP2KColorSpec specs[2] = {};
  JP2KColorSpecList colorSpecs{1, specs};
  JP2KXML xml{4, document.data()};
  JP2KUUIDBox uuid{4, {1}, text.data()};
  JP2KICCProfile emptyProfile{};
};

// A monochrome input profile with a linear tone curve.
Bytes MakeGreyProfile() {
  // The header's 128 bytes, a tag table of 4 + 12 bytes and a curve of 12 bytes add up to 156.
  // What is not put below stays zero.
  Bytes profile(156);
  // Copies without a check of its own, so a field has to end within the 156 bytes.
  const auto put = [&](size_t position, const Bytes& field) {
    std::copy(field.begin(), field.end(), &profile[position]);
  };
  // The size is a big-endian number of four bytes. Filling the last one alone works as long as the
  // profile stays below 256 bytes.
  put(0, {0, 0, 0, static_cast<uint8_t>(profile.size())});
  put(8, {2, 0x20});  // Version.
  // Three signatures of four characters each, so the space after XYZ is part of the field.
  put(12, Text("scnrGRAYXYZ "));
  put(36, Text("acsp"));
  put(68, {0, 0, 0xF6, 0xD6, 0, 1, 0, 0, 0, 0, 0xD3, 0x2D});  // D50.
  // A count of one tag, then its entry: the signature, the offset 144 and the length 12. The
  // offset and the length have to match where the curve is put below.
  put(128, {0, 0, 0, 1, 'k', 'T', 'R', 'C', 0, 0, 0, 144, 0, 0, 0, 12});
  // The eight bytes that follow stay zero. The last four of them are the number of curve entries,
  // and a curve with none is the identity, hence linear.
  put(144, Text("curv"));
  return profile;
}

// The builders encode files from the members below, and the tests compare what comes back with
// those same members. The records and lists that a builder hands to the options are its locals,
// which works because the encoding is finished before the builder returns.
class FileMetadata : public HostTest {
 protected:
  // Colour with a 1-bit alpha, and every kind of annotation.
  Bytes Annotated() {
    Picture source = MakeScene(20, 20);
    // The alpha goes behind the three colour components, which makes it the component 3 that the
    // options name.
    source.push_back(MakeNoise(20, 20, 1, 1)[0]);
    JP2KClientData comment = Holding<JP2KClientData>(mComment);
    JP2KXML xml[] = {Holding<JP2KXML>(mDocuments[0]), Holding<JP2KXML>(mDocuments[1])};
    auto uuid = Holding<JP2KUUIDBox>(mComment);
    // The copy is as long as mUuid, whose 16 characters fill the identifier exactly.
    std::copy(mUuid.begin(), mUuid.end(), uuid.uuid);
    // The GML nodes form a chain, built from its end: the schema node has no successor, and the
    // root points to it. Both documents thus go into the file twice, as XML boxes of their own and
    // inside the GML data.
    JP2KGMLNode schema{{Holding<JP2KLabel>(mLabels[2]), xml[1]}, nullptr};
    JP2KGMLData gml{Holding<JP2KLabel>(mLabels[0]), {{Holding<JP2KLabel>(mLabels[1]), xml[0]}, &schema}};
    const auto annotate = [&](JP2KEncOpt& options) {
      options.hasTransparency = options.hasXML = options.hasUUID = options.hasGML = options.hasResolution = 1;
      options.transparencyComponent = 3;
      options.transparencyType = kJP2KChannelPremultipliedOpacity;
      options.comment = &comment;
      options.numXMLBoxes = 2;
      options.xmlBoxes = xml;
      options.numUUIDBoxes = 1;
      options.uuidBoxes = &uuid;
      options.gml = &gml;
      options.resolutionX = 300;
      options.resolutionY = 72;
    };
    return Encode(source, annotate, 12, 12);
  }

  Bytes Profiled() {
    auto profile = Holding<JP2KICCProfile>(mProfile);
    JP2KColorSpec spec{};
    spec.method = kJP2KMethodRestrictedICC;
    spec.iccProfile = &profile;
    JP2KColorSpecList list{1, &spec};
    // The scene has a single component, as the profile describes grey.
    return Encode(MakeScene(20, 20, 1), [&](JP2KEncOpt& options) {
      options.colorSpecs = &list;
      options.irreversible = 1;
      options.quality = 50;
    });
  }

  // Names its colour space explicitly, whereas the other palette files here leave the choice to
  // the encoder.
  Bytes Indexed() {
    JP2KColorSpec spec{};
    spec.method = kJP2KMethodEnumerated;
    spec.colorSpace = kJP2KSpaceSRGB;
    JP2KColorSpecList list{1, &spec};
    return Indexed(1, 3, [&](JP2KEncOpt& options) { options.colorSpecs = &list; });
  }

  // Component 0 indexes a palette of four entries and `numColumns` columns; the further components are extra channels.
  Bytes Indexed(int numComponents, uint32_t numColumns, const AdjustOptions& adjust = nullptr) {
    // Samples of 2 bits run from 0 to 3, so each of them finds one of the palette's four entries.
    Picture source = MakeNoise(20, 20, 1, 2);
    for (int c = 1; c < numComponents; ++c) source.push_back(MakeNoise(20, 20, 1, 8, c)[0]);
    uint32_t depths[] = {7, 7, 7, 7};
    // There are four columns to draw on, and the palette uses the first `numColumns` of them,
    // which must therefore not exceed 4.
    uint8_t* columns[] = {mColumns[0].data(), mColumns[1].data(), mColumns[2].data(), mColumns[3].data()};
    // With null in place of the three mapping arrays the encoder works out the component mapping
    // itself. PaletteWithOpacityMapsEveryChannel checks what it arrives at.
    JP2KPalette palette{4, numColumns, depths, columns, kJP2KPaletteByColumn, nullptr, nullptr, nullptr};
    return Encode(source, [&](JP2KEncOpt& options) {
      // Counts the components that carry colour in the source, which is the index alone, and not
      // the channels that the palette makes of it.
      options.numColorChannels = 1;
      options.hasPalette = 1;
      options.palette = &palette;
      // Runs last, so that a caller can override what is set above.
      if (adjust) adjust(options);
    });
  }

  Bytes IndexedWithOpacity() {
    return Indexed(2, 3, [](JP2KEncOpt& options) {
      options.hasTransparency = 1;
      options.transparencyComponent = 1;
    });
  }

  Bytes mComment = Text("a comment");
  Bytes mDocuments[2] = {Text("<first/>"), Text("<second>2</second>")};
  Bytes mLabels[3] = {Text("gml.data"), Text("gml.root-instance"), Text("schema.xsd")};
  Bytes mUuid = Text("0123456789abcdef");
  Bytes mProfile = MakeGreyProfile();
  Bytes mColumns[4] = {{1, 2, 3, 4}, {50, 60, 70, 80}, {255, 0, 255, 0}, {9, 8, 7, 6}};
};

TEST_F(FileMetadata, AnnotationsReadBackEqual) {
  TestDecoder decoder(Annotated());
  IJP2KImage* image = decoder.Open();
  EXPECT_EQ(JP2KImageGetGlobalTransparencyChannelNum(image), 3);
  EXPECT_EQ(JP2KImageGetTransparencyType(image), kJP2KTransparencyPremultiplied);
  // The file holds pixels per metre, so inches do not come back exactly: 72 / 0.0254 is 2,834.6,
  // and 2,835 per metre reads back as 72.009.
  EXPECT_NEAR(decoder.options->parameters->resolutionX, 300, 0.05);
  EXPECT_NEAR(decoder.options->parameters->resolutionY, 72, 0.05);

  // The counts are asserted ahead of the loop and the dereference below, which would otherwise
  // read past what the decoder returned.
  ASSERT_EQ(JP2KImageGetNumXMLBoxes(image), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(ContentsOf(JP2KImageGetXMLBoxes(image)[i]), mDocuments[i]);
  ASSERT_EQ(JP2KImageGetNumUUIDBoxes(image), 1);
  const JP2KUUIDBox& uuid = *JP2KImageGetUUIDBoxes(image);
  EXPECT_EQ(Bytes(std::begin(uuid.uuid), std::end(uuid.uuid)), mUuid);
  EXPECT_EQ(ContentsOf(uuid), mComment);

  const JP2KGMLData* gml = JP2KImageGetGMLData(image);
  ASSERT_TRUE(gml != nullptr && gml->root.next != nullptr);
  EXPECT_EQ(ContentsOf(gml->root.contents.xml), mDocuments[0]);
  EXPECT_EQ(ContentsOf(gml->root.next->contents.label), mLabels[2]);
  EXPECT_EQ(ContentsOf(gml->root.next->contents.xml), mDocuments[1]);

  // The comment is taken from the main header of the file itself and not through the decoder.
  const Bytes comment = FileLayout(decoder.in.data).main.Only(kMarkerCOM);
  // The first two bytes of a COM segment's parameters say what kind of data follows, so the text
  // begins after them.
  EXPECT_EQ(Bytes(comment.begin() + 2, comment.end()), mComment);
}

// 'resc' keeps whole pixels per metre, exactly where its fields can hold them: 2,400 pixels per inch, 94,488 per metre,
// came back as 2,399.79 when only a numerator and a power of ten held them.
TEST_F(FileMetadata, CaptureResolutionsReadBackInWholePixelsPerMetre) {
  // The expected value is the whole number of pixels per metre, turned back into inches: 300 /
  // 0.0254 is 11,811.02, which is held as 11,811 and reads back as 299.9994.
  const struct {
    float perInch;
    float readBack;
  } cases[] = {
      {300, 11811 * 0.0254F},         {2400, 94488 * 0.0254F},
      {4800, 188976 * 0.0254F},       {1664.65F, 65537 * 0.0254F},  // A prime, as near as the fields come.
      {25400.09F, 1000000 * 0.0254F},  // 1,000,003, a prime, to which nothing nearer comes.
  };
  for (const auto& test : cases) {
    TestDecoder decoder(Encode(MakeScene(8, 8), [&](JP2KEncOpt& options) {
      options.hasResolution = 1;
      options.resolutionX = options.resolutionY = test.perInch;
    }));
    decoder.Open();
    // The tolerance is relative, a millionth of the value. At 2,400 per inch it allows 0.0024, so
    // an error of 0.2 fails.
    EXPECT_NEAR(decoder.options->parameters->resolutionX, test.readBack, test.readBack * 1e-6) << test.perInch;
    EXPECT_NEAR(decoder.options->parameters->resolutionY, test.readBack, test.readBack * 1e-6) << test.perInch;
  }
}

// The signature and the file type lead, the requirements precede the header, and the codestream, which runs to the end
// when the stream cannot seek, comes last.
TEST_F(FileMetadata, BoxesComeInTheirOrder) {
  const Bytes file = Annotated();
  std::vector<std::string> types;
  for (size_t position = 0; position < file.size();) {
    // A box starts with four bytes of length and four of type. The type has no terminator, so the
    // string is made from a range of exactly four characters.
    const auto* type = reinterpret_cast<const char*>(&file.at(position + 4));
    types.emplace_back(type, type + 4);
    const size_t length = BigEndianAt(file, position, 4);
    // The length counts the box's own header, so adding it leads to the next box. A length of 0
    // means that the box runs to the end of the file, and without this case the loop would stay on
    // it forever.
    position = length != 0 ? position + length : file.size();
  }
  // Only the outermost boxes are listed. The two documents inside the GML data belong to the asoc
  // box and do not show up as further xml entries.
  EXPECT_EQ(types, (std::vector<std::string>{"jP  ", "ftyp", "rreq", "jp2h", "xml ", "xml ", "asoc", "uuid", "jp2c"}));
}

TEST_F(FileMetadata, ProfileAndPaletteReadBackEqual) {
  TestDecoder profiled(Profiled());
  const JP2KICCProfile* profile = JP2KImageGetICCProfile(profiled.Open());
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(ContentsOf(*profile), mProfile);

  TestDecoder indexed(Indexed());
  const JP2KPalette* palette = JP2KImageGetPalette(indexed.Open());
  // The loop below reads four bytes from each of three columns, so both counts have to hold first.
  ASSERT_TRUE(palette != nullptr && palette->numEntries == 4 && palette->numColumns == 3);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(Bytes(palette->values[c], palette->values[c] + 4), mColumns[c]);
}

// A reader takes the parameters that CIELab and CIEJab are written without from the depths of components 1 and 2.
TEST_F(FileMetadata, CIESpacesWithoutParametersNeedThreeComponents) {
  for (const uint32_t space : {kJP2KSpaceDefaultCIELab, kJP2KSpaceDefaultCIEJab}) {
    JP2KColorSpec spec{};
    spec.method = kJP2KMethodEnumerated;
    spec.colorSpace = space;
    JP2KColorSpecList list{1, &spec};
    // The same specification fails here and passes below with three components, so the refusal
    // comes from the number of components alone.
    for (const int components : {1, 2}) {
      TestEncoder encoder(MakeScene(8, 8, components));
      encoder.options->colorSpecs = &list;
      EXPECT_EQ(encoder.Init(), kJP2KInvalidArgument) << space << ' ' << components;
      EXPECT_TRUE(encoder.out.data.empty());
    }
    const Bytes file = Encode(MakeScene(8, 8, 3), [&](JP2KEncOpt& options) { options.colorSpecs = &list; });
    EXPECT_EQ(Decode(file).size(), 3U) << space;
  }
}

// A reader makes the channels of a palette's file through the component mapping (ISO/IEC 15444-1 I.5.3.5): the
// palette's columns from the index, then the opacity component as it is; the channel definition numbers channels.
TEST_F(FileMetadata, PaletteWithOpacityMapsEveryChannel) {
  const Bytes file = IndexedWithOpacity();
  // Each entry takes four bytes: two for the component, then the mapping type and the column. The
  // first three send component 0 through columns 0 to 2, and the last, 0 1 0 0, takes component 1
  // directly.
  EXPECT_EQ(BoxContents(file, "cmap"), (Bytes{0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 2, 0, 1, 0, 0}));
  // Each channel is given as its number, its type and what it belongs to: channels 0, 1 and 2 are
  // colours 1, 2 and 3.
  const Bytes colors = U16(0) + U16(0) + U16(1) + U16(1) + U16(0) + U16(2) + U16(2) + U16(0) + U16(3);
  // The opacity is channel 3 here although it is component 1, because the palette's three columns
  // come before it. Its association of 0 stands for the whole image.
  EXPECT_EQ(BoxContents(file, "cdef"), U16(4) + colors + U16(3) + U16(kJP2KChannelOpacity) + U16(0));
  EXPECT_EQ(BoxContents(file, "colr"), (Bytes{1, 0, 0} + U32(kJP2KSpaceSRGB)));
  // Decoding yields the components as they were coded, the index and the opacity, and not the four
  // channels.
  EXPECT_EQ(Decode(file).size(), 2U);

  // The decoder answers with the components that make the channels.
  TestDecoder decoder(file);
  IJP2KImage* image = decoder.Open();
  EXPECT_EQ(JP2KImageGetNumColorChannels(image), 3);
  // All three colours lead to component 0, since the one index selects an entry in each column.
  for (const int color : {1, 2, 3}) EXPECT_EQ(JP2KImageGetChannelIndex(image, color), 0) << color;
  EXPECT_EQ(JP2KImageGetComponentType(image, 0), kJP2KChannelColor);
  EXPECT_EQ(JP2KImageGetComponentType(image, 1), kJP2KChannelOpacity);
  EXPECT_EQ(JP2KImageGetGlobalTransparencyChannelNum(image), 1);
  EXPECT_EQ(BytesAt(JP2KImageGetPalette(image)->values[1], 4), mColumns[1]);
}

// Without a colour specification the file names the space of the channels that the palette makes.
TEST_F(FileMetadata, PaletteColumnsChooseTheDefaultColourSpace) {
  // The colour space changes between two and three columns, and the cases stand on both sides of
  // that step. The first pair is spelled out so that the type of the list can be deduced.
  for (const auto& [columns, space] :
       {std::pair{1U, kJP2KSpaceGreyscale}, {2U, kJP2KSpaceGreyscale}, {3U, kJP2KSpaceSRGB}, {4U, kJP2KSpaceSRGB}}) {
    const Bytes file = Indexed(1, columns);
    EXPECT_EQ(BoxContents(file, "colr"), (Bytes{1, 0, 0} + U32(space))) << columns;
    EXPECT_EQ(Decode(file).size(), 1U);
  }
}

// What no box can carry as the options say is refused before a byte is written; the limits themselves are taken.
TEST_F(FileMetadata, BoxOptionsOutOfRangeAreRefused) {
  // Each edit is applied to fresh records that are valid without it, as the first case proves, so
  // a refusal is owed to that edit. The code is what Init is to return.
  const struct {
    const char* what;
    int code;
    std::function<void(JP2KEncOpt&, BoxRecords&)> edit;
  } cases[] = {
      {"the records as they are", kJP2KOk, [](auto&, auto&) {}},
      {"a direct mapping of a second colour", kJP2KOk,
       [](auto& o, auto& r) {
         // Component 1 becomes a second colour in place of the opacity. The third mapping takes it
         // directly, with type 0 and column 0.
         o.hasTransparency = 0, o.numColorChannels = 2, r.components[2] = 1, r.mappingTypes[2] = r.mappedColumns[2] = 0;
       }},
      {"a direct mapping with a column", kJP2KInvalidArgument,
       [](auto& o, auto& r) {
         // Differs from the case above in one value: the third mapping still names column 2,
         // whereas a direct mapping has to leave the column at 0.
         o.hasTransparency = 0, o.numColorChannels = 2, r.components[2] = 1, r.mappingTypes[2] = 0;
       }},
      {"a column beyond the palette", kJP2KInvalidArgument, [](auto&, auto& r) { r.mappedColumns[2] = 3; }},
      {"a column twice", kJP2KInvalidArgument, [](auto&, auto& r) { r.mappedColumns[2] = 0; }},
      {"a mapping of type 2", kJP2KInvalidArgument, [](auto&, auto& r) { r.mappingTypes[1] = 2; }},
      {"a component not written", kJP2KInvalidArgument, [](auto&, auto& r) { r.components[0] = 2; }},
      {"the opacity through the palette", kJP2KInvalidArgument, [](auto&, auto& r) { r.components[2] = 1; }},
      {"a colour that no mapping reads", kJP2KInvalidArgument,
       [](auto& o, auto&) { o.hasTransparency = 0, o.numColorChannels = 2; }},
      {"a second colour without mappings", kJP2KInvalidArgument,
       [](auto& o, auto& r) { o.hasTransparency = 0, o.numColorChannels = 2, r.palette.components = nullptr; }},
      {"mappings without columns", kJP2KInvalidArgument, [](auto&, auto& r) { r.palette.mappedColumns = nullptr; }},
      {"a signed column of 38 bits", kJP2KOk, [](auto&, auto& r) { r.depths[2] = 0x80 | 37; }},
      {"a column of 39 bits", kJP2KInvalidArgument, [](auto&, auto& r) { r.depths[0] = 38; }},
      {"a depth beyond a byte", kJP2KInvalidArgument, [](auto&, auto& r) { r.depths[1] = 0x107; }},
      {"two colour specifications", kJP2KOk,
       [](auto&, auto& r) { r.colorSpecs.count = 2, r.specs[0].next = &r.specs[1]; }},
      {"no colour specification", kJP2KInvalidArgument, [](auto&, auto& r) { r.colorSpecs.count = 0; }},
      {"a count beyond the chain", kJP2KInvalidArgument, [](auto&, auto& r) { r.colorSpecs.count = 2; }},
      {"a chain beyond the count", kJP2KInvalidArgument, [](auto&, auto& r) { r.specs[0].next = &r.specs[1]; }},
      {"method 0", kJP2KInvalidArgument, [](auto&, auto& r) { r.specs[0].method = 0; }},
      {"method 5", kJP2KInvalidArgument, [](auto&, auto& r) { r.specs[0].method = 5; }},
      {"precedence and approximation 255", kJP2KOk,
       [](auto&, auto& r) { r.specs[0].precedence = r.specs[0].approximation = 255; }},
      {"precedence 256", kJP2KInvalidArgument, [](auto&, auto& r) { r.specs[0].precedence = 256; }},
      {"approximation 300", kJP2KInvalidArgument, [](auto&, auto& r) { r.specs[0].approximation = 300; }},
      {"an empty ICC profile", kJP2KInvalidArgument,
       [](auto&, auto& r) { r.specs[0].method = kJP2KMethodAnyICC, r.specs[0].iccProfile = &r.emptyProfile; }},
      {"CIEJab with its parameters", kJP2KOk, [](auto&, auto& r) { r.specs[0].colorSpace = kJP2KSpaceCIEJab; }},
      {"CIEJab with an illuminant", kJP2KInvalidArgument,
       [](auto&, auto& r) {
         r.specs[0].colorSpace = kJP2KSpaceCIEJab, r.specs[0].cie.illuminantKind = kJP2KIlluminantCode;
       }},
      {"1 pixel per metre and 8.6e36 per inch", kJP2KOk,
       [](auto& o, auto&) { o.resolutionX = 0.0254F, o.resolutionY = 8.6e36F; }},
      {"any resolution without its flag", kJP2KOk, [](auto& o, auto&) { o.hasResolution = 0, o.resolutionX = NAN; }},
      {"a resolution of 0", kJP2KInvalidArgument, [](auto& o, auto&) { o.resolutionX = 0; }},
      {"a negative resolution", kJP2KInvalidArgument, [](auto& o, auto&) { o.resolutionY = -5; }},
      {"a resolution that is no number", kJP2KInvalidArgument, [](auto& o, auto&) { o.resolutionX = NAN; }},
      {"an infinite resolution", kJP2KInvalidArgument, [](auto& o, auto&) { o.resolutionY = INFINITY; }},
      {"below 1 pixel per metre", kJP2KInvalidArgument, [](auto& o, auto&) { o.resolutionX = 0.0253F; }},
      {"beyond a float per metre", kJP2KInvalidArgument, [](auto& o, auto&) { o.resolutionY = 8.7e36F; }},
      {"no XML box under its flag", kJP2KOk, [](auto& o, auto&) { o.numXMLBoxes = 0; }},
      {"a negative count of XML boxes", kJP2KInvalidArgument, [](auto& o, auto&) { o.numXMLBoxes = -1; }},
      {"a negative count of UUID boxes", kJP2KInvalidArgument, [](auto& o, auto&) { o.numUUIDBoxes = -1; }},
      {"XML too long for a box", kJP2KOutOfMemory, [](auto&, auto& r) { r.xml.length = UINT32_MAX - 6; }},
      {"premultiplied opacity", kJP2KOk, [](auto& o, auto&) { o.transparencyType = kJP2KChannelPremultipliedOpacity; }},
      {"opacity of the colour type", kJP2KInvalidArgument,
       [](auto& o, auto&) { o.transparencyType = kJP2KChannelColor; }},
      {"opacity of type 3", kJP2KInvalidArgument, [](auto& o, auto&) { o.transparencyType = 3; }},
  };
  for (const auto& test : cases) {
    // Two components to suit the records: 2-bit indices for the four palette entries, and 8 bits
    // of opacity.
    TestEncoder encoder({MakeNoise(8, 8, 1, 2)[0], MakeNoise(8, 8, 1, 8)[0]});
    BoxRecords records;
    records.Attach(*encoder.options);
    // The edit comes after Attach, which would otherwise overwrite the flags and counts that some
    // cases change, and before Init, which judges them.
    test.edit(*encoder.options, records);
    EXPECT_EQ(encoder.Init(), test.code) << test.what;
    // A refused case ends here, once it is clear that nothing was written. An accepted one must
    // also encode and decode, so that passing Init is not enough.
    if (test.code != kJP2KOk) {
      EXPECT_TRUE(encoder.out.data.empty()) << test.what;
      continue;
    }
    EXPECT_EQ(encoder.EncodeWhole(), kJP2KOk) << test.what;
    EXPECT_EQ(Decode(encoder.out.data).size(), 2U) << test.what;
  }
}

TEST_F(FileMetadata, JpylyzerCallsTheFilesValid) {
  // The shell's exit status tells whether the program can be found. Where it cannot, the test is
  // skipped and does not fail.
  if (std::system("command -v jpylyzer > /dev/null") != 0) GTEST_SKIP() << "jpylyzer is not installed";
  // mkdtemp replaces the six X in place with characters that make the name unique, so the string
  // cannot be const.
  std::string folder = testing::TempDir() + "jp2k-XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);

  TestEncoder streamed(MakeScene(21, 20), 10, 10);
  // Adds a file written tile by tile and with packet markers, which none of the builders asks for.
  streamed.options->useSOP = streamed.options->useEPH = 1;
  ThrowUnlessOk(streamed.Init());
  ThrowUnlessOk(streamed.EncodeTileByTile());
  streamed.image.reset();

  const std::string path = folder + "/picture.jp2";
  const std::string reportPath = folder + "/report.xml";
  for (const Bytes& file : {Annotated(), Profiled(), Indexed(), IndexedWithOpacity(), streamed.out.data}) {
    WriteFile(path, file);
    // The single quotes keep a folder name with spaces in one piece. Error output goes into the
    // report as well, so a failure message can show it.
    EXPECT_EQ(std::system(("jpylyzer '" + path + "' > '" + reportPath + "' 2>&1").c_str()), 0);
    const Bytes bytes = ReadFile(reportPath);
    const std::string report(bytes.begin(), bytes.end());
    // The search begins at the closing bracket of the opening tag, so attributes of that tag do
    // not matter. On failure the message stops where the lengthy properties begin.
    EXPECT_NE(report.find(">True</isValid>"), std::string::npos) << report.substr(0, report.find("<properties>"));
  }
  // The folder comes last, because remove deletes a directory only when it is empty.
  for (const std::string& entry : {path, reportPath, folder}) std::remove(entry.c_str());
}

}  // namespace
