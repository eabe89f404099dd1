// The conformance streams of ISO/IEC 15444-4, which are not part of this repository.
#include <cmath>
#include <sstream>

#include "decoder/roads.h"

namespace {

class ConformanceTest : public HostTest {
 protected:
  // Skipping in SetUp keeps the test body from running, so a machine without the streams reports
  // these tests as skipped and no test tries to load from an empty folder name.
  void SetUp() override {
    if (ConformanceFolder().empty()) GTEST_SKIP() << "JP2K_CONFORMANCE_DIR is not set";
  }
};

Bytes Load(const std::string& name) { return ReadFile(ConformanceFolder() + "/" + name); }

// Both kinds of reference end in their samples, pixel by pixel, most significant byte first.
Picture TrailingSamples(const Bytes& file, int width, int height, int components, int depth) {
  Picture picture(components, Plane(width, height, depth));
  // Counting back from the end passes over a header of whatever length without parsing it. The
  // sizes given must therefore be exact: 303 by 179 grey samples of 8 bits are the last 54237
  // bytes, and a wrong size would start among other samples. Depths above 8 take two bytes for
  // each sample. The leading size_t makes the whole product one of that type.
  const uint8_t* next = file.data() + file.size() - size_t{1} * width * height * components * (depth > 8 ? 2 : 1);
  for (int i = 0; i < width * height; ++i) {
    for (Plane& plane : picture) {
      plane.samples[i] = *next++;
      if (depth > 8) plane.samples[i] = plane.samples[i] << 8 | *next++;
    }
  }
  return picture;
}

Plane ReadPgx(const std::string& name) {
  const Bytes file = Load(name);
  // The text after the five letters gives depth, width and height in this order. Extraction
  // accepts a plus sign, so "+8" reads as 8. The samples behind the header are in this string too,
  // but reading stops after three numbers.
  std::istringstream header(std::string(file.begin() + std::string("PG ML").size(), file.end()));
  int depth = 0;
  int width = 0;
  int height = 0;
  header >> depth >> width >> height;
  return TrailingSamples(file, width, height, 1, depth)[0];
}

// A component at its own size: upsampling leaves its samples where they were.
Plane OwnSamples(const Bytes& file, const Plane& decoded, int component, int width, int height) {
  // This second decoder is opened just for the sub-sampling factors of the components; the samples
  // come from the plane that the caller has decoded.
  TestDecoder decoder(file);
  JP2KGeometryInitRec canvas;
  JP2KImageGeometryGetParams(&canvas, JP2KImageGetGeometryParams(decoder.Open()));
  Plane plane(width, height, decoded.depth);
  // The decoded plane covers the canvas, so the component's samples lie one factor apart in it:
  // with a factor of 2 across, column 5 of the component is column 10 of the plane.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      plane.at(x, y) = decoded.at(x * canvas.XRsiz[component], y * canvas.YRsiz[component]);
  }
  return plane;
}

TEST_F(ConformanceTest, ProfileStreamsMeetTheirLimits) {
  // Bounds for one component, which is the one at the same index in its stream's list: the largest
  // difference of a sample and the mean of the squared differences. Both zero demands equality.
  struct Limit {
    int peak;
    double meanSquare;
  };
  const Limit exact{0, 0};
  const std::pair<std::string, std::vector<Limit>> streams[] = {
      {"p0_01", {exact}},
      {"p0_02", {exact}},
      {"p0_04", {{7, 0.65}, {5, 0.40}, {7, 1.15}}},
      {"p0_06", {{640, 11400}, {410, 6200}, {385, 4020}, exact}},
      {"p0_09", {{1, 1}}},
      {"p0_10", {exact, exact, exact}},
      {"p0_11", {exact}},
      {"p0_12", {exact}},
      {"p0_13", {exact, exact, exact, exact}},
      {"p1_04", {{630, 3100}}},
      {"p1_07", {exact, exact}},
  };
  for (const auto& [name, limits] : streams) {
    const Bytes file = Load(name + ".j2k");
    const Picture decoded = Decode(file);
    for (size_t c = 0; c < limits.size(); ++c) {
      SCOPED_TRACE(name + " component " + std::to_string(c));
      // Each component has a reference file of its own: component 2 of p0_04 is compared with
      // c1p0_04_2.pgx. That file's header also gives the size to which the decoded plane is
      // brought back.
      const Plane reference = ReadPgx("c1" + name + "_" + std::to_string(c) + ".pgx");
      const Plane plane = OwnSamples(file, decoded[c], c, reference.width, reference.height);
      EXPECT_LE(PeakError(plane, reference), limits[c].peak);
      EXPECT_LE(MeanSquareError(plane, reference), limits[c].meanSquare);
    }
  }
}

TEST_F(ConformanceTest, LosslessStreamsAreExact) {
  for (const std::string name :
       {"a1_mono", "a2_colr", "a5_mono", "b1_mono", "c1_mono", "c2_mono", "d1_colr", "e1_colr", "f1_mono"}) {
    // The name decides both the number of components and the size that TrailingSamples is given,
    // so a stream added to the list must fit one of the two shapes.
    const bool isColor = name.find("colr") != std::string::npos;
    const Bytes reference = Load(name + ".ppm");
    EXPECT_EQ(Decode(Load(name + ".j2c")),
              isColor ? TrailingSamples(reference, 256, 149, 3, 8) : TrailingSamples(reference, 303, 179, 1, 8))
        << name;
  }
}

TEST_F(ConformanceTest, StreamsWithoutAReferenceDecodeAlikeFromFileAndPipe) {
  for (const char* name : {"b2_mono.j2c", "e2_colr.j2c", "file3.jp2", "file9.jp2"}) {
    // With no reference at hand this shows that the two roads agree, not that the samples are
    // right.
    EXPECT_EQ(FromPipe(Load(name)), Plainly(Load(name))) << name;
  }
}

TEST_F(ConformanceTest, UnsupportedStreamsAreRefused) {
  for (const char* name : {"p0_03.j2k", "p0_05.j2k", "p1_06.j2k", "g1_colr.j2c"}) {
    EXPECT_EQ(ThrownCode([&] { Plainly(Load(name)); }), kJP2KNotSupported) << name;
  }
}

TEST_F(ConformanceTest, FilesReportTheirMetadata) {
  TestDecoder withXml(Load("file1.jp2"));
  IJP2KImage* image = withXml.Open();
  EXPECT_EQ(JP2KImageGetColorSpecList(image)->first->colorSpace, kJP2KSpaceSRGB);
  // This has to be an assertion: the loop below steps a pointer through two entries and would run
  // past the end if there were fewer.
  ASSERT_EQ(JP2KImageGetNumXMLBoxes(image), 2);
  const JP2KXML* xml = JP2KImageGetXMLBoxes(image);
  for (const uint32_t length : {431U, 741U}) {
    EXPECT_EQ(xml->length, length);
    EXPECT_EQ(std::string(xml->data, xml->data + 5), "<?xml");
    ++xml;
  }
  EXPECT_FALSE(JP2KImagePalettePresent(image));
  EXPECT_EQ(JP2KImageGetICCProfile(image), nullptr);

  TestDecoder reversed(Load("file2.jp2"));
  image = reversed.Open();
  EXPECT_EQ(JP2KImageGetColorSpecList(image)->first->colorSpace, kJP2KSpaceSYCC);
  // The file stores its colours backwards: colour 1 is component 2, colour 2 is component 1 and
  // colour 3 is component 0. Planar output keeps the order of the components while interleaving
  // follows the colours, hence the reversed picture below.
  for (int channel = 1; channel <= 3; ++channel) EXPECT_EQ(JP2KImageGetChannelIndex(image, channel), 3 - channel);
  const Picture planes = reversed.DecodeTile(0, 1, 8);
  EXPECT_EQ(reversed.DecodeTileInterleaved(0, 1, 8), Picture(planes.rbegin(), planes.rend()));

  TestDecoder withProfile(Load("file7.jp2"));
  image = withProfile.Open();
  EXPECT_EQ(JP2KImageGetBitDepths(image)[2], 16);
  EXPECT_EQ(JP2KImageGetNumColorChannels(image), 3);
  const JP2KICCProfile* profile = JP2KImageGetICCProfile(image);
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->length, 13332U);
  // An ICC profile begins with its own size, most significant byte first, here 00 00 34 14 for
  // 13332. The match shows that the data starts where the profile does.
  EXPECT_EQ(Bytes(profile->data, profile->data + 4), Field(profile->length, 4));
  // A restricted profile, then the enumerated e-sRGB.
  const JP2KColorSpecList* specs = JP2KImageGetColorSpecList(image);
  ASSERT_EQ(specs->count, 2);
  EXPECT_EQ(specs->first->method, static_cast<uint32_t>(kJP2KMethodRestrictedICC));
  ASSERT_NE(specs->first->next, nullptr);
  EXPECT_EQ(specs->first->next->method, static_cast<uint32_t>(kJP2KMethodEnumerated));
  EXPECT_EQ(specs->first->next->colorSpace, 20U);

  TestDecoder indexed(Load("file9.jp2"));
  image = indexed.Open();
  ASSERT_TRUE(JP2KImagePalettePresent(image));
  EXPECT_EQ(JP2KImageGetPalette(image)->numEntries, 256U);
  const JP2KPalette* palette = JP2KImageGetPalette(image);
  ASSERT_EQ(palette->numColumns, 3U);
  // Entries 1 and 2: white, then 17 0C 15.
  const uint8_t entries[][3] = {{0xFF, 0xFF, 0xFF}, {0x17, 0x0C, 0x15}};
  for (uint32_t column = 0; column < palette->numColumns; ++column) {
    // Depths are kept as the file writes them, one less than the number of bits, so 7 stands for
    // entries of 8 bits.
    EXPECT_EQ(palette->depths[column], 7U);
    // All three columns are looked up with the one index component, and each channel takes the
    // column of its own number.
    EXPECT_EQ(palette->components[column], 0U);
    EXPECT_EQ(palette->mappingTypes[column], 1);
    EXPECT_EQ(palette->mappedColumns[column], column);
    EXPECT_EQ(palette->values[column][1], entries[0][column]);
    EXPECT_EQ(palette->values[column][2], entries[1][column]);
  }
  EXPECT_EQ(indexed.DecodeTileInterleaved(0, 1, 8), indexed.DecodeTile(0, 1, 8));
}

}  // namespace
