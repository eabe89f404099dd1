#include "decoder/roads.h"

namespace {

using OutputTest = HostTest;

constexpr JP2KImageOrientation kTurns[] = {kJP2KTurn90, kJP2KTurn180, kJP2KTurn270};

// Entries of channel, type and association.
Bytes ChannelBox(std::initializer_list<int> fields) {
  Bytes contents = Field(fields.size() / 3, 2);
  for (const int field : fields) contents = contents + Field(field, 2);
  return Box("cdef", contents);
}

StreamSpec WithComponents(const std::vector<ComponentSpec>& components) {
  StreamSpec spec;
  spec.components = components;
  return spec;
}

TEST_F(OutputTest, ATurnedDecodeIsTheUprightOneTurned) {
  const StreamSpec spec = AwkwardSpec();
  std::vector<TilePart> parts = AllTileParts(spec, Division::kNone);
  parts.erase(parts.begin() + 1);
  TestDecoder decoder(Codestream(MainHeader(spec), parts));
  decoder.Open();
  for (const auto& [level, bits] : {std::pair{2, 8}, {1, 16}, {2, 5}}) {
    JP2KImageSetOrientationForDecode(decoder.image.get(), kJP2KUpright);
    const Tiles upright = EachTile(decoder, level, bits);
    for (const JP2KImageOrientation turn : kTurns) {
      JP2KImageSetOrientationForDecode(decoder.image.get(), turn);
      for (int tile = 0; tile < decoder.tiles(); ++tile) {
        if (tile == 1 && bits == 5) continue;  // Its grey is a matter of bytes, not of samples.
        EXPECT_EQ(decoder.DecodeTile(tile, level, bits), Turn(upright[tile], turn)) << turn << " at " << bits;
      }
    }
  }
}

TEST_F(OutputTest, ATileWithoutDataIsMidGrey) {
  StreamSpec spec;
  spec.image.x1 = 40;
  spec.firstTile.x1 = 37;
  TestDecoder decoder(Codestream(MainHeader(spec), TileParts(spec, 1)));
  decoder.Open();
  EXPECT_EQ(decoder.DecodeTile(0, 2, 8)[0], MakeFlat(37, 29, 8, 0x80));
  EXPECT_EQ(decoder.DecodeTileInterleaved(0, 1, 16)[0], MakeFlat(19, 15, 16, 32768));
  EXPECT_EQ(WholeImage(decoder)[0][0], MakeFlat(37, 29, 8, 0x80));
}

TEST_F(OutputTest, AComponentWithoutSamplesDoesNotHoldUpTheOthers) {
  StreamSpec spec = WithComponents({{1, 1}, {1, 1}});
  spec.image = {1, 0, 4, 29};
  const Plane expected = Plainly(Codestream(spec))[0][1];
  spec.components[0].dx = 4;
  EXPECT_EQ(Plainly(Codestream(spec))[0], (Picture{MakeFlat(3, 29, 8, 0x80), expected}));

  spec.image = {1, 1, 2, 2};
  TestDecoder decoder(Codestream(spec));
  decoder.Open();
  EXPECT_EQ(decoder.DecodeTileInterleaved(0, 0, 8)[0].width, 0);
}

// Dividing a sub-sampling out of one axis alone would stretch the picture. Where it cannot go from both, the components
// are interpolated to the whole canvas, as in a file whose header states the canvas's size.
TEST_F(OutputTest, ThePictureKeepsTheShapeOfTheCanvas) {
  struct Case {
    std::vector<ComponentSpec> components;
    int width, tileWidth, factor;
  };
  const Case cases[] = {
      {{{2, 2}}, 37, 999, 2},  // Divided out of both axes.
      {{{2, 1}}, 37, 999, 1},  // Unequal factors.
      {{{4, 4}}, 34, 33, 1},   // The second tile would lose its only column.
  };
  for (const Case& c : cases) {
    StreamSpec spec;
    spec.image = {0, 0, c.width, 29};
    spec.firstTile.x1 = c.tileWidth;
    spec.components = c.components;
    const Tiles bare = Plainly(Codestream(spec));
    const Tiles boxed = Plainly(Jp2File(spec, kJP2KSpaceGreyscale));
    ASSERT_EQ(bare.size(), boxed.size());
    for (size_t tile = 0; tile < bare.size(); ++tile) {
      const Plane& plane = bare[tile][0];
      const Plane& whole = boxed[tile][0];
      ASSERT_EQ(std::pair(plane.width, plane.height),
                std::pair(CeilDiv(whole.width, c.factor), CeilDiv(whole.height, c.factor)))
          << "case " << &c - cases;
      for (int y = 0; y < plane.height; ++y) {
        for (int x = 0; x < plane.width; ++x) ASSERT_EQ(plane.at(x, y), whole.at(x * c.factor, y * c.factor));
      }
    }
  }
}

TEST_F(OutputTest, TheFusedPathAgreesWithTheGeneralOne) {
  StreamSpec spec = WithComponents({{}, {}, {}, {1, 1, 5}, {2, 3, 8}});
  const Bytes reversedChannels = ChannelBox({0, 0, 3, 1, 0, 2, 2, 0, 1, 3, 1, 0, 4, 65535, 65535});
  for (int variant = 0; variant < 8; ++variant) {
    spec.componentTransform = (variant & 1) != 0;
    spec.coding.irreversible = (variant & 2) != 0;
    TestDecoder decoder(Jp2File(spec, kJP2KSpaceSYCC, reversedChannels));
    decoder.options->convertYCbCr = (variant & 4) != 0;
    decoder.Open();
    const Picture upright = decoder.DecodeTile(0, 2, 8);
    JP2KImageSetOrientationForDecode(decoder.image.get(), kJP2KTurn90);
    EXPECT_LE(PeakError(decoder.DecodeTile(0, 2, 8), Turn(upright, kJP2KTurn90)), 1) << variant;

    // Neither the order of the channels nor what the host declares bears on a component transform.
    const bool isConverted = decoder.options->convertYCbCr && !spec.componentTransform;
    EXPECT_EQ(upright == Plainly(Codestream(spec))[0], !isConverted) << variant;
  }
}

TEST_F(OutputTest, SubSampledYCbCrBecomesRGBOnlyInAFileWithBoxes) {
  const StreamSpec spec = WithComponents({{}, {2, 2}, {2, 2}});
  for (const int bits : {8, 16}) {
    const auto decode = [&](const Bytes& file) {
      TestDecoder decoder(file);
      decoder.options->convertYCbCr = 1;
      decoder.Open();
      return decoder.DecodeTile(0, 2, bits);
    };
    const Picture ycc = Plainly(Codestream(spec), 0, bits)[0];
    EXPECT_EQ(decode(Codestream(spec)), ycc);

    Plane red = ycc[0];
    for (size_t i = 0; i < red.samples.size(); ++i) {
      const double chroma = static_cast<double>(ycc[2].samples[i]) - (1 << (bits - 1));
      red.samples[i] = std::clamp(static_cast<int>(red.samples[i] + 1.402 * chroma + 0.5), 0, FullRange(bits));
    }
    EXPECT_LE(PeakError(decode(Jp2File(spec, kJP2KSpaceSYCC))[0], red), 1) << bits;
  }
}

TEST_F(OutputTest, InterleavingTakesTheColorChannelsInTheirOrder) {
  const StreamSpec spec = WithComponents({{}, {}, {2, 2}, {}});
  TestDecoder decoder(Jp2File(spec, kJP2KSpaceSRGB, ChannelBox({0, 1, 0, 1, 0, 2, 2, 0, 3, 3, 0, 1})));
  decoder.Open();
  for (const int bits : {8, 16, 11}) {
    const Picture planes = decoder.DecodeTile(0, 2, bits);
    const Plane gone(0, 0, bits);
    EXPECT_EQ(decoder.DecodeTileInterleaved(0, 2, bits), (Picture{planes[3], planes[1], planes[2]}));
    EXPECT_EQ(decoder.OutputPlanes(0, bits), (Picture{planes[0], gone, gone, gone}));
  }
}

// A definition may describe a channel more than once, as long as it describes each: here the first component is the
// opacity of two colours, and the blue of an RGB image is written twice.
TEST_F(OutputTest, AChannelMayBeDescribedTwice) {
  const StreamSpec five = WithComponents({{}, {}, {}, {}, {}});
  TestDecoder decoder(
      Jp2File(five, kJP2KSpaceSRGB, ChannelBox({4, 0, 1, 2, 0, 2, 3, 0, 3, 0, 1, 1, 0, 1, 2, 1, 1, 3})));
  ASSERT_EQ(decoder.Init(), 0);
  IJP2KImage* image = decoder.image.get();
  const Picture planes = decoder.DecodeTile(0, 2, 8);
  EXPECT_EQ(decoder.DecodeTileInterleaved(0, 2, 8), (Picture{planes[4], planes[2], planes[3]}));
  const int types[] = {kJP2KChannelOpacity, kJP2KChannelOpacity, kJP2KChannelColor, kJP2KChannelColor,
                       kJP2KChannelColor};
  for (int component = 0; component < 5; ++component) {
    EXPECT_EQ(JP2KImageGetComponentType(image, component), types[component]) << component;
  }
  const int channels[][2] = {{1, 4}, {2, 2}, {3, 3}}, opacities[][2] = {{1, 0}, {2, 0}, {3, 1}};
  for (const auto& [color, channel] : channels) EXPECT_EQ(JP2KImageGetChannelIndex(image, color), channel);
  for (const auto& [color, channel] : opacities) EXPECT_EQ(JP2KImageGetTransparencyChannelNum(image, color), channel);
  EXPECT_TRUE(JP2KImageTransparencyChannelPresent(image));
  EXPECT_FALSE(JP2KImageGlobalTransparencyChannelPresent(image));
  const JP2KChannelDefinition& definition = *decoder.options->parameters->channelDefinition;
  EXPECT_EQ(std::vector<uint32_t>(definition.orderMap, definition.orderMap + 6),
            (std::vector<uint32_t>{4, 2, 3, 0, 1, UINT32_MAX}))
      << "the colours, the other channels, and no more";

  const StreamSpec three = WithComponents({{}, {}, {}});
  TestDecoder rgb(Jp2File(three, kJP2KSpaceSRGB, ChannelBox({0, 0, 1, 1, 0, 2, 2, 0, 3, 2, 0, 3})));
  EXPECT_EQ(JP2KImageGetNumColorChannels(rgb.Open()), 3) << "blue is one colour";
  EXPECT_EQ(rgb.DecodeTileInterleaved(0, 2, 8), rgb.DecodeTile(0, 2, 8));
}

// The colours of a definition, in order, from the planes of a tile.
Picture ColorsOf(const Picture& planes, const std::vector<int>& channels) {
  Picture colors;
  for (const int channel : channels) colors.push_back(planes[channel]);
  return colors;
}

// A colour belongs to one channel: an entry that gives a colour to the whole image, one beyond the colour space, or one
// that another channel already is, gives no colour of its own. Every road then delivers the colours of the others,
// and the queries answer alike; a definition whose colours leave one out below another that they name is refused.
TEST_F(OutputTest, AColourBelongsToOneChannel) {
  const int unspecified = kJP2KChannelUnspecified;
  const struct {
    const char* name;
    int space;
    Bytes definition;
    std::vector<int> types;     // Of the components.
    std::vector<int> channels;  // Of colours 1, 2, ...
  } cases[] = {
      {"red also green", kJP2KSpaceSRGB, ChannelBox({0, 0, 1, 1, 0, 2, 2, 0, 3, 0, 0, 2}), {0, 0, 0}, {0, 1, 2}},
      {"blue also the whole image",
       kJP2KSpaceSRGB,
       ChannelBox({0, 0, 1, 1, 0, 2, 2, 0, 3, 2, 0, 0}),
       {0, 0, 0},
       {0, 1, 2}},
      {"a fourth colour",
       kJP2KSpaceSRGB,
       ChannelBox({0, 0, 1, 1, 0, 2, 2, 0, 3, 3, 0, 4}),
       {0, 0, 0, unspecified},
       {0, 1, 2}},
      {"a colour of the whole image beside three",
       kJP2KSpaceSRGB,
       ChannelBox({3, 0, 0, 0, 0, 1, 1, 0, 2, 2, 0, 3}),
       {0, 0, 0, unspecified},
       {0, 1, 2}},
      {"grey also colour 2", kJP2KSpaceGreyscale, ChannelBox({0, 0, 1, 0, 0, 2}), {0}, {0}},
      {"grey first the whole image", kJP2KSpaceGreyscale, ChannelBox({0, 0, 0, 0, 0, 1}), {0}, {0}},
      {"grey the whole image and colour 2", kJP2KSpaceGreyscale, ChannelBox({0, 0, 0, 0, 0, 2}), {0}, {0}},
      {"grey twice the whole image", kJP2KSpaceGreyscale, ChannelBox({0, 0, 0, 1, 0, 0}), {0, unspecified}, {0}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const StreamSpec spec = WithComponents(std::vector<ComponentSpec>(test.types.size()));
    const Bytes file = Jp2File(spec, test.space, test.definition);
    TestDecoder decoder(file);
    ASSERT_EQ(decoder.Init(), kJP2KOk);
    IJP2KImage* image = decoder.image.get();
    ASSERT_EQ(JP2KImageGetNumColorChannels(image), static_cast<int>(test.channels.size()));
    for (size_t k = 0; k < test.channels.size(); ++k) {
      EXPECT_EQ(JP2KImageGetChannelIndex(image, static_cast<int>(k) + 1), test.channels[k]) << "colour " << k + 1;
    }
    for (size_t component = 0; component < test.types.size(); ++component) {
      EXPECT_EQ(JP2KImageGetComponentType(image, static_cast<int>(component)), test.types[component]) << component;
    }

    std::vector<Picture> levels;
    for (int level = 0; level <= decoder.levels(); ++level) {
      levels.push_back(ColorsOf(decoder.DecodeTile(0, level, 8), test.channels));
      EXPECT_EQ(decoder.DecodeTileInterleaved(0, level, 8), levels.back()) << level;
    }
    TestDecoder incremental(file);
    JP2KImageIncrementalDecodingIsRequired(incremental.Open());
    for (int level = 0; level <= decoder.levels(); ++level) {
      EXPECT_EQ(incremental.DecodeTileInterleaved(0, level, 8), levels[level]) << "incrementally at " << level;
    }
    TestDecoder region(file);
    const JP2KRect box{3, 2, 30, 20};
    region.Open();
    unsigned int budget = 1 << 20;
    while (JP2KImageEstimateSizeofRegionToDecode(region.image.get(), decoder.levels(), budget, box).width == 0) {
      budget *= 2;
    }
    while (JP2KImageCompletedDecoding(region.image.get()) == 0) {
      const auto pixels = Own(JP2KImageDataCreate(), JP2KImageDataDestroy);
      JP2KRect strip{};
      ASSERT_EQ(JP2KImageDecodeImageRegion(region.image.get(), decoder.levels(), 8, 255, 0, pixels.get(), &strip), 0);
      EXPECT_EQ(SamplesOf(pixels.get(), static_cast<int>(test.channels.size()), 8), Crop(levels.back(), strip));
    }
  }

  // Colours that leave out one of the space's: below another, as the last, or all of them.
  const struct {
    int space;
    int components;
    Bytes definition;
  } contradictions[] = {
      {kJP2KSpaceSRGB, 3, ChannelBox({0, 0, 1, 1, 0, 1, 2, 0, 3})},
      {kJP2KSpaceSRGB, 3, ChannelBox({0, 0, 2, 0, 0, 1, 1, 0, 2, 2, 0, 3})},
      {kJP2KSpaceSRGB, 3, ChannelBox({0, 0, 1, 1, 0, 2, 2, 0, 4})},
      {kJP2KSpaceSRGB, 3, ChannelBox({0, 0, 0, 1, 0, 0, 2, 0, 0})},
      {kJP2KSpaceGreyscale, 2, ChannelBox({0, 0, 2, 1, 1, 0})},
  };
  for (const auto& [space, components, definition] : contradictions) {
    const StreamSpec spec = WithComponents(std::vector<ComponentSpec>(components));
    EXPECT_EQ(TestDecoder(Jp2File(spec, space, definition)).Init(), kJP2KBadBox);
  }
}

// Grey through a palette of one column, from the first of two components: the definition of its one channel, written
// once or twice, leaves the other component to the mapping.
TEST_F(OutputTest, APalettesOneChannelIsDescribedOnce) {
  const StreamSpec two = WithComponents({{}, {}});
  const Bytes palette = Box("pclr", Field(3, 2) + Bytes{1, 7, 0, 100, 200}) + Box("cmap", {0, 0, 1, 0});
  for (const Bytes& channels : {ChannelBox({0, 0, 1}), ChannelBox({0, 0, 1, 0, 0, 1})}) {
    TestDecoder decoder(Jp2File(two, kJP2KSpaceGreyscale, palette + channels));
    IJP2KImage* image = decoder.Open();
    EXPECT_TRUE(JP2KImagePalettePresent(image));
    EXPECT_EQ(JP2KImageGetChannelIndex(image, 1), 0);
    const Picture planes = decoder.DecodeTile(0, 2, 8);
    EXPECT_EQ(decoder.DecodeTileInterleaved(0, 2, 8), Picture{planes[0]});
  }
}

// A colour that no channel is, here the second. A channel beyond the components is refused with the boxes.
TEST_F(OutputTest, AChannelWithoutAComponentIsAnError) {
  const StreamSpec spec = WithComponents({{}, {}, {}});
  TestDecoder decoder(Jp2File(spec, kJP2KSpaceSRGB, ChannelBox({0, 0, 1, 1, 0, 3, 2, 1, 0})));
  decoder.Open();
  EXPECT_EQ(ThrownCode([&] { decoder.DecodeTileInterleaved(0, 2, 8); }), kJP2KInvalidArgument);
  for (const Bytes& channels :
       {ChannelBox({0, 0, 1, 1, 0, 2, 3, 0, 3, 2, 1, 0}), ChannelBox({0, 0, 1, 1, 0, 2, 2, 0, 3, 3, 0, 4})}) {
    EXPECT_EQ(TestDecoder(Jp2File(spec, kJP2KSpaceSRGB, channels)).Init(), kJP2KBadBox);
  }
}

// Interleaving moves the planes out, so a tile that has none to give, never decoded or already interleaved, gives no
// buffer, and says so only by that.
TEST_F(OutputTest, ATileWithoutPlanesInterleavesToNothing) {
  TestDecoder decoder(Codestream(WithComponents({{}, {}, {}})));
  IJP2KImage* image = decoder.Open();
  const auto interleave = [&] {
    const auto pixels = Own(JP2KImageDataCreate(), JP2KImageDataDestroy);
    EXPECT_EQ(JP2KImageGetInterleavedColorData(image, 8, 0, pixels.get()), kJP2KOk);
    return JP2KImageDataGetImageBuffer(pixels.get()) != nullptr;
  };
  EXPECT_FALSE(interleave()) << "before a decode";
  ASSERT_EQ(JP2KImageDecodeTilePlanar(image, 0, 2, 8, 255, 0), kJP2KOk);
  EXPECT_TRUE(interleave());
  EXPECT_FALSE(interleave()) << "once more";
  ASSERT_EQ(decoder.DecodeTileInterleaved(0, 2, 8).size(), 3U);
  EXPECT_FALSE(interleave()) << "after an interleaved decode";
}

TEST_F(OutputTest, ArgumentsOutOfRangeAreRefused) {
  TestDecoder decoder(Codestream(StreamSpec()));
  IJP2KImage* image = decoder.Open();
  const int calls[][3] = {{-1, 2, 8}, {1, 2, 8}, {0, -1, 8}, {0, 3, 8}, {0, 2, 0}, {0, 2, 33}};
  for (const auto& [tile, level, bits] : calls) {
    EXPECT_EQ(JP2KImageDecodeTilePlanar(image, tile, level, bits, 255, 0), kJP2KInvalidArgument);
  }
  EXPECT_EQ(JP2KImageDecodeImageWithoutSeeking(image, 33, 255, 0), kJP2KInvalidArgument);

  // Planes of one depth cannot be interleaved as another.
  const auto pixels = Own(JP2KImageDataCreate(), JP2KImageDataDestroy);
  const Picture planes = decoder.DecodeTile(0, 2, 8);
  EXPECT_EQ(JP2KImageGetInterleavedColorData(image, 16, 0, pixels.get()), kJP2KInvalidArgument);
  EXPECT_EQ(JP2KImageGetInterleavedColorData(image, 8, 0, pixels.get()), kJP2KOk);
  EXPECT_EQ(SamplesOf(pixels.get(), 1, 8), planes);
}

}  // namespace
