// What the encoder writes: files that decode to their source, under headers that say what was coded.
#include <numeric>
#include <random>

#include "file_layout.h"
#include "support/codec.h"
#include "support/fixture.h"

namespace {

using CodestreamWriting = HostTest;
using Ints = std::vector<int>;

constexpr int kOrders[] = {kJP2KOrderLRCP, kJP2KOrderRLCP, kJP2KOrderCPRL};
// The component number takes byte 0 of the segment, so the style byte, with the guard bits in its
// upper part, is byte 1.
constexpr int kQccStyleOffset = 1;

// Failures throw, so a test that compares the returned bytes cannot go on with a partial file.
Bytes Finish(TestEncoder& encoder, bool tileByTile) {
  ThrowUnlessOk(encoder.Init());
  ThrowUnlessOk(tileByTile ? encoder.EncodeTileByTile() : encoder.EncodeWhole());
  return encoder.out.data;
}

Ints Counting(int count) {
  Ints numbers(count);
  std::iota(numbers.begin(), numbers.end(), 0);
  return numbers;
}

// The region excludes x1 and y1. The mask is 1 inside it at any depth, not the maximum, so a
// reader must treat any value but 0 as marked.
Plane MakeMask(int width, int height, int depth, const JP2KRect& region) {
  Plane mask(width, height, depth);
  Paste(MakeFlat(region.x1 - region.x0, region.y1 - region.y0, depth, 1), region.x0, region.y0, mask);
  return mask;
}

// Blue against green in the signs of the 5/3 low-pass filter, which drives LL beyond what two guard bits hold.
Picture MakeSaturated(int depth) {
  Picture picture(3, Plane(16, 16, depth));
  for (int y = 0; y < 16; ++y) {
    // Pixel (0, 0) is blue, (2, 0) green and (2, 2) blue. The magnitudes of the filter taps add up
    // to 1.5, and to 2.25 in two dimensions. At 8 bits, blue minus green can thus reach about 573,
    // while the 9 planes of LL end at 511.
    for (int x = 0; x < 16; ++x) picture[(x % 4 == 2) == (y % 4 == 2) ? 2 : 1].at(x, y) = picture[0].maximum();
  }
  return picture;
}

TEST_F(CodestreamWriting, IsLosslessUnderAnyMixOfOptions) {
  std::mt19937 random(7);
  // Both ends are included. The seed is fixed, so adding or removing a draw changes the options of
  // all that follows it.
  const auto between = [&](int low, int high) { return low + static_cast<int>(random() % (high - low + 1)); };
  for (int round = 0; round < 60; ++round) {
    const int width = between(1, 50);
    const int height = between(1, 50);
    const int depth = Ints{1, 3, 8, 8, 12, 16, 20}[between(0, 6)];
    const auto make = round % 2 != 0 ? MakeScene : MakeNoise;
    const Picture source = make(width, height, between(1, 5), depth, round);
    // A tile is larger than a third of the image, so there are at most three across and three
    // down. It may also exceed the image.
    TestEncoder encoder(source, between(width / 3 + 1, width + 3), between(height / 3 + 1, height + 3));
    JP2KEncOpt& options = *encoder.options;
    // 32 is the most that the format allows. With at most 50 samples a side, nearly all of those
    // levels split a single row or column.
    options.levels = round % 20 == 0 ? 32 : between(0, 6);
    options.codeBlockWidthExp = between(2, 7);
    options.codeBlockHeightExp = between(2, 5);
    options.layers = between(1, 3);
    options.progressionOrder = kOrders[between(0, 2)];
    options.rateMode = round % 3 == 0 ? kJP2KRateQuality : kJP2KRateNone;
    // The quality mode could otherwise drop passes, and the comparison below is exact.
    options.keepEverything = 1;
    for (int* flag : {&options.resetContexts, &options.terminateEachPass, &options.segmentationSymbols, &options.useSOP,
                      &options.useEPH, &options.componentTransform}) {
      *flag = between(0, 1);
    }
    encoder.out.seekable = between(0, 1) != 0;
    ASSERT_EQ(Decode(Finish(encoder, between(0, 1) != 0)), source) << "round " << round;
  }
}

TEST_F(CodestreamWriting, CutsATileAlongTheOutermostLoopAndNumbersItsPacketsThrough) {
  // The outermost loop runs over 2 layers, 6 resolutions or 3 components, and gets one tile-part
  // for each step.
  for (const auto& [order, parts] : {std::pair{kJP2KOrderLRCP, 2}, {kJP2KOrderRLCP, 6}, {kJP2KOrderCPRL, 3}}) {
    TestEncoder encoder(MakeScene(40, 40));
    encoder.options->progressionOrder = order;
    encoder.options->layers = 2;
    encoder.options->useSOP = 1;
    const FileLayout file(Finish(encoder, false));
    ASSERT_EQ(file.tileParts.size(), static_cast<size_t>(parts));
    Ints numbers;
    for (int index = 0; index < parts; ++index) {
      EXPECT_EQ(file.tileParts[index].index, index);
      EXPECT_EQ(file.tileParts[index].count, parts);
      for (const int number : file.tileParts[index].SopNumbers()) numbers.push_back(number);
    }
    // 2 layers, 6 resolutions and 3 components make 36 packets. Their numbers must not start again
    // at a new tile-part.
    EXPECT_EQ(numbers, Counting(2 * 6 * 3));
  }
}

// The second tile is one sample wide, and has none at resolutions 0 and 1.
TEST_F(CodestreamWriting, EmptyResolutionsHaveNoPacketsAndNoSequenceNumbers) {
  for (const int order : kOrders) {
    for (const bool tileByTile : {false, true}) {
      // The second tile is column 5. Halved and rounded up, its edges 5 and 6 both become 3, and
      // then both 2, so only the full resolution holds samples.
      TestEncoder encoder(MakeScene(6, 4, 2), 5, 4);
      encoder.options->levels = 2;
      encoder.options->layers = 2;
      encoder.options->useSOP = 1;
      encoder.options->progressionOrder = order;
      Ints numbers;
      Ints indices;
      for (const TilePartLayout& part : FileLayout(Finish(encoder, tileByTile)).tileParts) {
        if (part.tile == 0) continue;
        for (const int number : part.SopNumbers()) numbers.push_back(number);
        indices.push_back(part.index);
        // Two layers or two components give two parts. By resolution, encoding tile by tile still
        // writes a part for each of the three, while encoding the whole image writes only the one
        // with packets.
        EXPECT_EQ(part.count, order != kJP2KOrderRLCP ? 2 : tileByTile ? 3 : 1);
      }
      // One resolution, 2 layers and 2 components leave 4 packets.
      EXPECT_EQ(numbers, Counting(4));
      EXPECT_EQ(indices, Counting(static_cast<int>(indices.size())));
    }
  }
}

TEST_F(CodestreamWriting, SequenceNumbersWrapAfter65535) {
  TestEncoder encoder(MakeScene(2, 2, 1));
  encoder.options->levels = 1;
  // Two resolutions in 32769 layers make 65538 packets. The number has 16 bits, so the last two
  // packets start again at 0 and 1.
  encoder.options->layers = 32769;
  encoder.options->useSOP = 1;
  const Ints numbers = FileLayout(Finish(encoder, false)).tileParts.back().SopNumbers();
  EXPECT_EQ(Ints(numbers.end() - 3, numbers.end()), (Ints{65535, 0, 1}));
}

TEST_F(CodestreamWriting, ReportsItsLengthsAndPatchesTheBoxWhereItCan) {
  for (const bool seekable : {true, false}) {
    for (const bool tileByTile : {false, true}) {
      TestEncoder encoder(MakeNoise(160, 160), 150, 160);  // More than the stream buffers.
      encoder.out.seekable = seekable;
      const Bytes bytes = Finish(encoder, tileByTile);
      const FileLayout file(bytes);
      // A box length of 0 means that the box runs to the end of the file. The true length is known
      // only at the end, so it takes a seekable output, and it is filled in only when the image is
      // encoded as a whole.
      EXPECT_EQ(file.boxLength, seekable && !tileByTile ? file.bytesInBox : 0);
      EXPECT_EQ(encoder.reportedLength, static_cast<int>(bytes.size()) + (tileByTile ? -2 : 8));
    }
  }
}

TEST_F(CodestreamWriting, OptionsThatTheCoderIgnoresLeaveNoTrace) {
  const Picture grey = MakeScene(40, 30, 1);
  // The source has one component, so the component transform has nothing to work on. The other
  // options must not reach the headers either, or the bytes would differ.
  const Bytes asked = Encode(grey, [](JP2KEncOpt& options) {
    options.bypass = options.verticallyCausal = options.predictableTermination = options.componentTransform = 1;
    options.precinctWidthExp = options.precinctHeightExp = 4;
  });
  EXPECT_EQ(asked, Encode(grey));
}

TEST_F(CodestreamWriting, EachComponentHasItsOwnDepthAndExtraChannelsStayLossless) {
  Picture source = MakeScene(33, 21);
  source.push_back(MakeNoise(33, 21, 1, 1)[0]);
  source.push_back(MakeNoise(33, 21, 1, 16)[0]);
  for (const int rateMode : {kJP2KRateNone, kJP2KRateQuality}) {
    const Bytes bytes = Encode(source, [&](JP2KEncOpt& options) {
      options.rateMode = rateMode;
      // The irreversible path is meant for the colours. The extra channels must stay reversible,
      // which is why they need a COC as well as a QCC.
      options.irreversible = options.terminateEachPass = 1;
      options.quality = 60;
    });
    const FileLayout file(bytes);
    EXPECT_EQ(file.main.Column(kMarkerCOC, 0), (Ints{3, 4}));
    EXPECT_EQ(file.main.Column(kMarkerQCC, 0), (Ints{3, 4}));
    // The low bits of the style are 0, which means no quantization. The 1-bit channel gets 3 guard
    // bits and the 16-bit one 2.
    EXPECT_EQ(file.main.Column(kMarkerQCC, kQccStyleOffset), (Ints{3 << kGuardBitsShift, 2 << kGuardBitsShift}));
    const Picture decoded = Decode(bytes);
    EXPECT_GT(PSNR({decoded[0]}, {source[0]}), 30);
    EXPECT_EQ(decoded[3], source[3]);
    EXPECT_EQ(decoded[4], source[4]);
  }
}

// The main header states the defaults before the components that differ from them, and the comment last.
TEST_F(CodestreamWriting, TheMainHeaderKeepsItsSegmentsInOrder) {
  Picture source = MakeScene(24, 16);
  source.push_back(MakeNoise(24, 16, 1, 1)[0]);
  uint8_t text[] = {'n', 'o', 't', 'e'};
  // The size is that of the array, 4 bytes without a closing zero. Text and struct must outlive
  // Encode, since the options hold only a pointer.
  JP2KClientData comment{sizeof text, text};
  const FileLayout file(Encode(source, [&](JP2KEncOpt& options) { options.comment = &comment; }));
  std::vector<uint32_t> markers;
  for (const auto& segment : file.main.segments) markers.push_back(segment.first);
  EXPECT_EQ(markers, (std::vector<uint32_t>{kMarkerSIZ, kMarkerCOD, kMarkerCOC, kMarkerQCD, kMarkerQCC, kMarkerCOM}));
}

TEST_F(CodestreamWriting, ColourChannelsOfUnequalDepthsGetTheirOwnSteps) {
  const Picture source{MakeScene(30, 20, 1, 5)[0], MakeScene(30, 20, 1, 12)[0], MakeScene(30, 20, 1, 6)[0]};
  for (const int irreversible : {0, 1}) {
    const Bytes file = Encode(source, [&](JP2KEncOpt& options) {
      // The transform mixes three channels and needs them to be of equal depth.
      options.componentTransform = 0;
      options.irreversible = irreversible;
      options.rateMode = kJP2KRateQuality;
      options.keepEverything = 1;
    });
    // The factor makes the bound 0 for the reversible path and 3 levels for the other. No pass is
    // dropped, so what error remains comes from the steps.
    EXPECT_LE(PeakError(Decode(file), source), 3 * irreversible);
  }
}

TEST_F(CodestreamWriting, ComponentsThatAreNotWrittenLeaveNoGap) {
  Picture source = MakeScene(20, 20, 6);  // Colour, the mask, another channel, transparency.
  const auto written = [&](int codeExtraChannels, int codeTransparency, bool tileByTile) {
    TestEncoder encoder(source, 12, 12);
    JP2KEncOpt& options = *encoder.options;
    options.hasROI = options.hasTransparency = 1;
    options.roiComponent = 3;
    options.transparencyComponent = 5;
    options.codeExtraChannels = codeExtraChannels;
    options.codeTransparency = codeTransparency;
    // With components outermost, each has its own tile-parts, so a component left out could tear a
    // hole in their numbering as well.
    options.progressionOrder = kJP2KOrderCPRL;
    return Finish(encoder, tileByTile);
  };
  for (const bool tileByTile : {false, true}) {
    // Transparency counts as an extra channel: without codeExtraChannels it is left out even
    // though codeTransparency is set.
    EXPECT_EQ(Decode(written(0, 1, tileByTile)), (Picture{source[0], source[1], source[2]}));
    EXPECT_EQ(Decode(written(1, 0, tileByTile)), (Picture{source[0], source[1], source[2], source[4]}));
    EXPECT_EQ(Decode(written(1, 1, tileByTile)), (Picture{source[0], source[1], source[2], source[4], source[5]}));
  }
  TestDecoder decoder(written(1, 1, false));
  // The mask is not written, so the transparency moves from component 5 to channel 4.
  EXPECT_EQ(JP2KImageGetGlobalTransparencyChannelNum(decoder.Open()), 4);
}

TEST_F(CodestreamWriting, EachTileCarriesTheStepsThatItsQualityChose) {
  const Picture source = MakeScene(70, 50);
  double lastPSNR = 0;
  size_t lastSize = 0;
  for (const int quality : {20, 50, 80}) {
    TestEncoder encoder(source, 48, 48);
    encoder.options->irreversible = 1;
    encoder.options->quality = quality;
    const Bytes bytes = Finish(encoder, true);
    for (const TilePartLayout& part : FileLayout(bytes).tileParts) {
      // The steps stand once, in the first part of a tile, with a QCC for each of the three
      // components. Later parts must have none.
      EXPECT_EQ(part.Column(kMarkerQCC, 0), Counting(part.index == 0 ? 3 : 0));
    }
    const double psnr = PSNR(Decode(bytes), source);
    // The floor is 22, 34 and 46 dB for the three qualities, and each result must also beat the
    // one before it.
    EXPECT_GT(psnr, std::max(lastPSNR, 14 + 0.4 * quality));
    EXPECT_GT(bytes.size(), lastSize);
    lastPSNR = psnr;
    lastSize = bytes.size();
  }
}

TEST_F(CodestreamWriting, ExtremeStepsStillFitTheirFields) {
  struct Case {
    int depth;
    int levels;
    int quality;
    float leastPSNR;
  };
  // A step is stored as an exponent of 5 bits and a mantissa of 11. Shallow samples, many levels
  // and extreme qualities push the exponent towards its ends, where a wrapped value would ruin the
  // picture.
  for (const Case& c : {Case{1, 32, 99, 40}, {8, 0, 70, 40}, {16, 32, 100, 80}, {8, 5, 0, 25}}) {
    const Picture source = MakeScene(24, 24, 1, c.depth);
    const Bytes file = Encode(source, [&](JP2KEncOpt& options) {
      options.irreversible = 1;
      options.levels = c.levels;
      options.quality = c.quality;
    });
    EXPECT_GT(PSNR(Decode(file), source), c.leastPSNR) << "quality " << c.quality;
  }
}

TEST_F(CodestreamWriting, TileByTileKeepsEveryPassInTheRateControlledModesToo) {
  const Picture source = MakeScene(40, 30, 1, 4);  // So shallow that its steps are not 1.
  TestEncoder encoder(source, 32, 32);
  encoder.options->rateMode = kJP2KRateQuality;
  // So low a quality would cost passes if rate control took effect. The exact comparison below
  // holds only if none are dropped, since keepEverything is not set.
  encoder.options->quality = 10;
  encoder.options->irreversible = 1;
  EXPECT_EQ(Decode(Finish(encoder, true)), source);
}

TEST_F(CodestreamWriting, SaturatedColoursGetMoreGuardBitsInTheirOwnTile) {
  Picture source(3, Plane(32, 16, 8));
  // The pattern goes into the right half, which is tile 1, so tile 0 has no need of a correction.
  for (int c = 0; c < 3; ++c) Paste(MakeSaturated(8)[c], 16, 0, source[c]);
  for (const bool tileByTile : {false, true}) {
    TestEncoder encoder(source, 16, 16);
    encoder.options->levels = 1;
    const Bytes bytes = Finish(encoder, tileByTile);
    for (const TilePartLayout& part : FileLayout(bytes).tileParts) {
      const bool corrects = part.tile == 1 && part.index == 0;
      // Exactly one QCC is expected: the other two components of the tile still fit into two guard
      // bits.
      EXPECT_EQ(part.Column(kMarkerQCC, kQccStyleOffset), corrects ? Ints{3 << kGuardBitsShift} : Ints{});
    }
    EXPECT_EQ(Decode(bytes), source);
  }
}

// ---- Region of interest ----

void ShiftRegionUp(JP2KEncOpt& options) {
  options.hasROI = 1;
  options.roiComponent = 3;
  // The rate mode also decides how the region is coded. Here it leads to the maximum shift,
  // announced by RGN; without rate control the encoder falls back to weighting.
  options.rateMode = kJP2KRateQuality;
  options.keepEverything = 1;
}

TEST_F(CodestreamWriting, WithoutRateAllocationOnlyTheBackgroundIsCoarse) {
  const Picture colour = MakeScene(64, 64);
  const JP2KRect region{9, 9, 30, 30};
  // The distance to the region matters: the wavelet filters spread fine coefficients beyond its
  // edge, and samples near it would be better than the background.
  const JP2KRect background{44, 44, 64, 64};
  Bytes withByteMask;
  // The 8-bit mask has to come first, because the other depths are compared with its file.
  for (const int maskDepth : {8, 1, 5, 16}) {
    Picture source = colour;
    source.push_back(MakeMask(64, 64, maskDepth, region));
    TestEncoder encoder(source);
    encoder.options->hasROI = encoder.options->irreversible = 1;
    encoder.options->roiComponent = 3;
    encoder.options->levels = 2;
    encoder.options->quality = 10;
    const Bytes bytes = Finish(encoder, false);
    // The encoder writes the method that it settled on back into the options.
    EXPECT_EQ(encoder.options->roiMethod, kJP2KROIRateWeighting);
    if (maskDepth == 8) withByteMask = bytes;
    EXPECT_EQ(bytes, withByteMask) << "a mask of " << maskDepth << " bits";
  }
  EXPECT_TRUE(FileLayout(withByteMask).tileParts[0].All(kMarkerRGN).empty());
  const Picture decoded = Decode(withByteMask);
  EXPECT_GT(PSNR(Crop(decoded, region), Crop(colour, region)), 45);
  EXPECT_LT(PSNR(Crop(decoded, background), Crop(colour, background)), 38);
}

TEST_F(CodestreamWriting, MaximumShiftIsLosslessAndLeavesExtraChannelsAlone) {
  Picture source = MakeScene(37, 29, 5);
  source[3] = MakeMask(37, 29, 8, {5, 5, 25, 20});
  const Bytes bytes = Encode(source, ShiftRegionUp, 17, 29);
  for (const TilePartLayout& part : FileLayout(bytes).tileParts) {
    // Byte 2 of an RGN is the shift. The largest Mb of 8 bits is 8 + 2 + 2 - 1 = 11, so 12 clears
    // it, while the extra channel gets 0. The third tile starts at column 34, outside the region,
    // and has the same segments.
    EXPECT_EQ(part.Column(kMarkerRGN, 2), part.index == 0 ? (Ints{12, 12, 12, 0}) : Ints{});
  }
  // The mask steers the encoder but is not written, so the other components close up in the
  // decoded picture.
  source.erase(source.begin() + 3);
  EXPECT_EQ(Decode(bytes), source);
}

TEST_F(CodestreamWriting, TheFineStepsOfAShallowComponentLeaveRoomForTheShift) {
  const Picture colour = MakeScene(40, 40, 3, 5);
  Picture source = colour;
  source.push_back(MakeMask(40, 40, 8, {0, 0, 6, 6}));
  const Bytes file = Encode(source, [](JP2KEncOpt& options) {
    ShiftRegionUp(options);
    options.irreversible = 1;
    options.levels = 10;
  });
  // Of 31 planes, a shift of 16 leaves 15 for the magnitudes. The exact comparison below shows
  // that the finer steps have not cost the background any bits.
  EXPECT_EQ(FileLayout(file).tileParts[0].Column(kMarkerRGN, 2), (Ints{16, 16, 16}));
  EXPECT_EQ(Decode(file), colour);
}

// More guard bits change the shift of a deep component, and with it the scale of its coarsened background.
TEST_F(CodestreamWriting, MaximumShiftHoldsSaturatedColours) {
  for (const int depth : {8, 16}) {
    const Picture colour = MakeSaturated(depth);
    const JP2KRect region{0, 0, 6, 6};
    Picture source = colour;
    source.push_back(MakeMask(16, 16, 8, region));
    const Picture decoded = Decode(Encode(source, [](JP2KEncOpt& options) {
      ShiftRegionUp(options);
      options.levels = 1;
    }));
    EXPECT_EQ(Crop(decoded, region), Crop(colour, region));
    // At 8 bits the third guard bit makes Mb 12, and magnitude and shift still fit into 31 planes.
    // At 16 bits Mb is 20 and the shift 11, so the background loses 9 low bits and is only close,
    // while the region stays exact.
    EXPECT_LE(PeakError(decoded, colour), depth == 8 ? 0 : 2048);
  }
}

}  // namespace
