/*
 * Checks what is settled when a decoder starts, before a tile is decoded: whether a file is
 * accepted, which error refuses it, which canvas it has, and what the queries say about channels
 * and parameters. The tests assemble small files from a StreamSpec and hand-made boxes, start a
 * TestDecoder on them, and ask the image. Where samples matter, the expected ones come from the
 * bare codestream of the same spec.
 */
#include <algorithm>

#include "decoder/roads.h"
#include "image/image.h"
#include "image/tile_component.h"

namespace {

using DecoderStartTest = HostTest;

// Starts the decoder itself, because the geometry is known only after the headers have been read.
JP2KGeometryInitRec CanvasOf(TestDecoder& decoder) {
  JP2KGeometryInitRec canvas;
  JP2KImageGeometryGetParams(&canvas, JP2KImageGetGeometryParams(decoder.Open()));
  return canvas;
}

// A JP2 file must begin with its signature box, a codestream with SOC and SIZ, and 12 bytes at least: a host that
// cannot seek is told so as one that can, although the library looks at the bytes in its read cache.
TEST_F(DecoderStartTest, EveryHostIsToldWhatIsNoJPEG2000) {
  const Bytes file = Jp2File(StreamSpec(), kJP2KSpaceGreyscale);
  Bytes withoutSignature = file;
  // The first four bytes are the length of the signature box, so this changes the first letter of
  // its type and leaves the length right.
  withoutSignature[4] ^= 1;
  const Bytes cases[] = {
      {}, Bytes(100, 7), FirstBytes(file, 10), FirstBytes(Codestream(StreamSpec()), 10), withoutSignature};
  for (const Bytes& bytes : cases) {
    for (const bool seekable : {true, false}) {
      TestDecoder decoder(bytes);
      decoder.in.seekable = seekable;
      EXPECT_EQ(decoder.Init(), kJP2KNotJPEG2000) << bytes.size() << " bytes" << (seekable ? "" : " from a pipe");
    }
  }
}

TEST_F(DecoderStartTest, AFailedStartLeavesNoDecoder) {
  StreamSpec withSign;
  withSign.components[0].depth |= 0x80;
  const Bytes sound = Codestream(StreamSpec());
  // One case for each stage: bytes of no known format, a header that breaks off, and a complete
  // header that asks for signed samples. SOC and SIZ take 2 + 43 = 45 bytes with one component, so
  // a cut at 50 falls into the segment after them.
  const std::pair<Bytes, int> cases[] = {
      {Bytes(100, 7), kJP2KNotJPEG2000},
      {Bytes(sound.begin(), sound.begin() + 50), kJP2KBadHeader},
      {Codestream(MainHeader(withSign), {{}}), kJP2KNotSupported},
  };
  for (const auto& [file, code] : cases) {
    TestDecoder decoder(file);
    EXPECT_EQ(decoder.Init(), code);
    EXPECT_EQ(JP2KImageGetErrorDetails(decoder.image.get()).code, code);
    // Both decoding calls must notice that no decoder was made and refuse the arguments; the error
    // kept in the image is still that of the start.
    EXPECT_EQ(JP2KImageDecodeTilePlanar(decoder.image.get(), 0, 0, 8, 255, 0), kJP2KInvalidArgument);
    EXPECT_EQ(JP2KImageDecodeImageWithoutSeeking(decoder.image.get(), 8, 255, 0), kJP2KInvalidArgument);

    // The image and its options can be used again, more than once.
    decoder.in.data = sound;
    decoder.Open();
    decoder.Open();
    EXPECT_EQ(EachTile(decoder, 2), Plainly(sound));
  }
}

// Only from both axes at once, so that the canvas keeps its shape.
TEST_F(DecoderStartTest, ACommonSubSamplingIsDividedOutOfBothAxesWhereEveryTileKeepsItsSamples) {
  struct Case {
    int start, end, tileWidth;
    std::vector<ComponentSpec> components;
    int factor;
  };
  // The greatest common divisors of the two axes have to agree. In the first case 2, 4, 6 across
  // and 2, 2, 2 down both give 2, which is divided out. In the third, 2 across and 4 down leave
  // everything as it is, although 2 divides both.
  const Case cases[] = {
      {0, 64, 999, {{2, 2}, {4, 2}, {6, 2}}, 2},
      {0, 64, 999, {{1, 2}, {2, 2}}, 1},  // Nothing in common across.
      {0, 64, 999, {{2, 4}, {4, 4}}, 1},  // Unequal factors.
      {1, 64, 30, {{3, 3}, {9, 3}}, 3},
      {0, 64, 31, {{3, 3}}, 1},  // The second tile would start one column early.
      {0, 62, 61, {{3, 3}}, 1},  // The last tile, or the first, would have no column.
      {29, 64, 30, {{3, 3}}, 1},
      {1, 3, 999, {{3, 3}}, 1},
  };
  for (const Case& c : cases) {
    StreamSpec spec;
    spec.image = {c.start, 0, c.end, 16};
    // A width of 999 is more than the widest canvas here and so makes a single tile.
    spec.firstTile.x1 = c.tileWidth;
    spec.components = c.components;
    TestDecoder raw(Codestream(spec));
    const JP2KGeometryInitRec canvas = CanvasOf(raw);
    EXPECT_EQ(std::pair(canvas.XRsiz[0], canvas.YRsiz[0]),
              std::pair(c.components[0].dx / c.factor, c.components[0].dy / c.factor))
        << "case " << &c - cases;
    // The far edges are rounded up: with a factor of 3, a canvas of 64 by 16 ends at 22 and 6.
    EXPECT_EQ(std::pair(canvas.Xsiz, canvas.Ysiz), std::pair(CeilDiv(c.end, c.factor), CeilDiv(16, c.factor)));

    TestDecoder boxed(Jp2File(spec, kJP2KSpaceSRGB));
    // With boxes the canvas keeps its 16 rows even in the cases that have a factor, since the
    // header box states its size.
    EXPECT_EQ(CanvasOf(boxed).Ysiz, 16);
  }
}

TEST_F(DecoderStartTest, TheParametersTellWhatTheFileSays) {
  StreamSpec spec;
  spec.coding.irreversible = true;
  spec.layers = 3;
  spec.order = kJP2KOrderPCRL;
  spec.roiShift = 5;
  // The last four bytes are two fields in one, type and association, both 65535 for unspecified.
  // As the only channel of a grey image it still has to be reported as colour below.
  const Bytes unspecifiedChannel = Box("cdef", Field(1, 2) + Field(0, 2) + Field(0xFFFFFFFF, 4));
  // The vertical resolution comes first, then the horizontal, each a numerator and denominator of
  // 16 bits in samples per metre, and at the end two exponents of zero. Per inch, 1000 * 0.0254 =
  // 25.4 across and 500 * 0.0254 = 12.7 down.
  const Bytes resolution = Box("res ", Box("resc", Field(500 << 16 | 1, 4) + Field(1000 << 16 | 1, 4) + Field(0, 2)));
  TestDecoder decoder(Jp2File(spec, kJP2KSpaceGreyscale, unspecifiedChannel + resolution));
  MakePipe(decoder);
  ASSERT_EQ(decoder.InitLegacy(), kJP2KOk);

  const JP2KEncOpt& read = *decoder.options->parameters;
  EXPECT_EQ(std::tuple(read.width, read.levels, read.irreversible, read.layers, read.progressionOrder, read.hasROI),
            std::tuple(37, 2, 1, 3, int{kJP2KOrderPCRL}, 1));
  EXPECT_FLOAT_EQ(read.resolutionX, 25.4F);
  EXPECT_FLOAT_EQ(read.resolutionY, 12.7F);
  EXPECT_EQ(JP2KImageGetComponentType(decoder.image.get(), 0), kJP2KChannelColor);
  EXPECT_EQ(decoder.DecodeTileInterleaved(0, 2, 8), Plainly(Codestream(spec))[0]);
}

// As some converters write it: the grey channel, like the opacity, is associated with the whole image.
TEST_F(DecoderStartTest, GreyWithOpacityOfTheWholeImageIsGrey) {
  StreamSpec spec;
  spec.components.resize(2);
  const auto entry = [](int channel, int type) { return Field(channel, 2) + Field(type, 2) + Field(0, 2); };
  const Bytes channels = Box("cdef", Field(2, 2) + entry(0, kJP2KChannelColor) + entry(1, kJP2KChannelOpacity));
  TestDecoder decoder(Jp2File(spec, kJP2KSpaceGreyscale, channels));
  decoder.Open();
  EXPECT_EQ(JP2KImageGetChannelIndex(decoder.image.get(), 1), 0);
  EXPECT_EQ(JP2KImageGetGlobalTransparencyChannelNum(decoder.image.get()), 1);
  // Opacity is not a colour, so interleaving leaves its plane out and gives the grey one alone.
  EXPECT_EQ(decoder.DecodeTileInterleaved(0, 2, 8), Picture{Plainly(Codestream(spec))[0][0]});
}

// An index component through a palette of three columns, and a component of opacity mapped as it is: the channels
// answer with the components that make them.
TEST_F(DecoderStartTest, WithAPaletteTheChannelsAnswerWithTheirComponents) {
  StreamSpec spec;
  spec.components.resize(2);
  const auto mapping = [](int component, int type, int column) {
    return Field(component, 2) + Field(type, 1) + Field(column, 1);
  };
  const auto entry = [](int channel, int type, int association) {
    return Field(channel, 2) + Field(type, 2) + Field(association, 2);
  };
  const Bytes palette = Box("pclr", Field(2, 2) + Field(3, 1) + Bytes{7, 7, 7, 1, 2, 3, 4, 5, 6});
  // The first three mappings send component 0 through the palette's columns 0, 1 and 2, and the
  // last passes component 1 on directly. This makes four channels, 0 to 3, out of two components.
  const Bytes mappings = Box("cmap", mapping(0, 1, 0) + mapping(0, 1, 1) + mapping(0, 1, 2) + mapping(1, 0, 0));
  const Bytes entries = entry(0, kJP2KChannelColor, 1) + entry(1, kJP2KChannelColor, 2) +
                        entry(2, kJP2KChannelColor, 3) + entry(3, kJP2KChannelOpacity, 0);
  const Bytes channels = Box("cdef", Field(4, 2) + entries);
  TestDecoder decoder(Jp2File(spec, kJP2KSpaceSRGB, palette + mappings + channels));
  IJP2KImage* image = decoder.Open();
  EXPECT_EQ(JP2KImageGetNumColorChannels(image), 3);
  for (const int color : {1, 2, 3}) EXPECT_EQ(JP2KImageGetChannelIndex(image, color), 0) << color;
  EXPECT_EQ(JP2KImageGetChannelIndex(image, 4), -1);
  EXPECT_EQ(JP2KImageGetComponentType(image, 0), kJP2KChannelColor);
  EXPECT_EQ(JP2KImageGetComponentType(image, 1), kJP2KChannelOpacity);
  // The opacity is channel 3 of the definition, but the answer is component 1, which makes it.
  EXPECT_EQ(JP2KImageGetGlobalTransparencyChannelNum(image), 1);
  EXPECT_EQ(JP2KImageGetTransparencyType(image), kJP2KTransparencyOpacity);
  // Decoded planes are those of the codestream: the first still holds indices, to which the
  // palette has not been applied.
  EXPECT_EQ(decoder.DecodeTile(0, 2, 8), Plainly(Codestream(spec))[0]);

  // A channel definition that names a channel which no mapping makes says nothing that can be trusted.
  const Bytes fifth = entry(4, kJP2KChannelUnspecified, kJP2KChannelUnspecified);
  // The mappings make channels 0 to 3, so the fifth entry, for channel 4, has nothing to describe.
  TestDecoder unmapped(Jp2File(spec, kJP2KSpaceSRGB, palette + mappings + Box("cdef", Field(5, 2) + entries + fifth)));
  EXPECT_EQ(unmapped.Init(), kJP2KBadBox);
}

TEST_F(DecoderStartTest, TheImageHeaderCountsTheComponentsOfTheCodestream) {
  const Bytes kIhdr{'i', 'h', 'd', 'r'};
  StreamSpec spec;
  spec.components.resize(3);
  const Bytes file = Jp2File(spec, kJP2KSpaceSRGB);
  // Behind the box type come four bytes each of height and width and two of the component count.
  // Offset 9 is the low byte of that count, here 3, and the loop tries one less and one more.
  const auto numComponents = std::search(file.begin(), file.end(), kIhdr.begin(), kIhdr.end()) + kIhdr.size() + 9;
  for (const uint8_t count : {2, 4}) {
    Bytes wrong = file;
    wrong[numComponents - file.begin()] = count;
    EXPECT_EQ(TestDecoder(wrong).Init(), kJP2KBadBox) << int{count};
  }
  EXPECT_EQ(TestDecoder(Box("jP  ", {0x0D, 0x0A, 0x87, 0x0A}) + Box("jp2c", Codestream(spec))).Init(), kJP2KOk)
      << "a file without a header box";
}

TEST_F(DecoderStartTest, EachTileComponentKeepsARangeForEachLevel) {
  StreamSpec spec;
  spec.coding.levels = 2;
  TestDecoder decoder(Codestream(spec));
  IJP2KImage* image = decoder.Open();
  // Starting values that no answer below contains, so that the zeros expected next must have been
  // written by the call.
  float min = -1;
  float max = -1;
  EXPECT_EQ(image->GetDynRange(0, 0, 2, &min, &max), kJP2KOk);
  EXPECT_EQ(std::pair(min, max), std::pair(0.0F, 0.0F)) << "nothing has noted a range yet";

  ASSERT_EQ(image->GetTileComponent(0, 0)->SaveDynRange(1, -3.5F, 7), kJP2KOk);
  EXPECT_EQ(image->GetDynRange(0, 0, 1, &min, &max), kJP2KOk);
  EXPECT_EQ(std::pair(min, max), std::pair(-3.5F, 7.0F));

  // With 2 levels there are ranges for 0, 1 and 2. The four calls go wrong in one argument each: a
  // level too high, a negative level, a second tile, a sixth component.
  for (const auto& [tile, component, level] : {std::tuple(0, 0, 3), {0, 0, -1}, {1, 0, 0}, {0, 5, 0}}) {
    EXPECT_EQ(image->GetDynRange(tile, component, level, &min, &max), kJP2KInvalidArgument) << level;
  }
  EXPECT_EQ(image->GetTileComponent(0, 0)->SaveDynRange(3, 0, 1), kJP2KInvalidArgument);
}

}  // namespace
