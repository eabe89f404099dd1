// What a host gets when it asks for a size, a bit rate, a quality or a PSNR.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/scope_guards.h"
#include "buffers/buffer_manager.h"
#include "image/image.h"
#include "support/codec.h"
#include "support/fixture.h"

namespace {

using RateControlTest = HostTest;

// Fills the fields of all the size-driven modes at once, and `mode` decides which of them counts.
// That lets a test loop over the modes with one call; `bytes` and `bitsPerPixel` must describe the
// same size if the results are to be compared.
void AskForBytes(JP2KEncOpt& options, int mode, int bitsPerPixel, int bytes) {
  options.rateMode = mode;
  options.targetSize = options.fileSize = bytes;
  options.bitsPerPixel = options.colorBitsPerPixel = bitsPerPixel;
}

// Runs the rate allocation and returns the estimated length without writing a file. It needs
// compressed data, so Compress comes first, and it may be repeated with other qualities.
int Optimize(const TestEncoder& encoder, int quality) {
  int length = 0;
  float psnr = 0;
  ThrowUnlessOk(JP2KImageOptimizeImage(encoder.image.get(), quality, &length, &psnr));
  return length;
}

// Stops before rate allocation, so that a test can query, estimate or write from the coded data.
// Options have to be set before this call.
void Compress(TestEncoder& encoder) {
  ThrowUnlessOk(encoder.Init());
  ThrowUnlessOk(JP2KImageCompressImage(encoder.image.get()));
}

// Returns the number of bytes that really arrived, while the length claimed by the codec goes to
// `reportedLength`. The two can differ, so tests must choose the one they mean.
int Write(TestEncoder& encoder, int quality) {
  float psnr = 0;
  ThrowUnlessOk(JP2KImageEncodeImage(encoder.image.get(), quality, &encoder.reportedLength, &psnr));
  return static_cast<int>(encoder.out.data.size());
}

TEST_F(RateControlTest, FilesHaveTheSizeThatWasAskedFor) {
  struct Case {
    int components, depth, irreversible, tile, bitsPerPixel;
  };
  constexpr int kSide = 256;
  for (const Case& c : {Case{3, 8, 1, 0, 2}, {3, 8, 0, 128, 3}, {1, 12, 1, 0, 2}, {3, 4, 0, 0, 2}, {1, 16, 0, 0, 5}}) {
    const Picture source = MakeScene(kSide, kSide, c.components, c.depth);
    // 256 * 256 / 8 is 8192 bytes for one bit per pixel, so 2 bits ask for 16384 bytes and 5 bits
    // for 40960. All four modes therefore aim at the same size.
    const int bytes = kSide * kSide / 8 * c.bitsPerPixel;
    for (const int mode : {kJP2KRateTargetSize, kJP2KRateFileSize, kJP2KRateBitsPerPixel, kJP2KRateColorBitsPerPixel}) {
      const auto adjust = [&](JP2KEncOpt& options) {
        options.irreversible = c.irreversible;
        options.levels = 3;
        AskForBytes(options, mode, c.bitsPerPixel, bytes);
      };
      // A target size is held to 1.5 percent and the other modes to 5 percent: 245 or 819 bytes
      // either way for a request of 16384.
      EXPECT_NEAR(Encode(source, adjust, c.tile, c.tile).size(), bytes,
                  bytes * (mode == kJP2KRateTargetSize ? 0.015 : 0.05))
          << "mode " << mode << " at depth " << c.depth;
    }
  }
}

TEST_F(RateControlTest, ATargetSizeCountsEverythingInTheFile) {
  Bytes text(3000, 'x');
  JP2KClientData comment{static_cast<int>(text.size()), text.data()};
  Picture source = MakeScene(160, 160, 5);
  // Component 4 becomes noise, which compresses badly, and is then named as a transparency that is
  // not coded. If its bytes were still counted, the estimate or the file would miss the target.
  source[4] = MakeNoise(160, 160, 1)[0];
  TestEncoder encoder(source, 80, 80);
  JP2KEncOpt& options = *encoder.options;
  AskForBytes(options, kJP2KRateTargetSize, 0, 34000);
  options.comment = &comment;
  options.useSOP = options.useEPH = options.terminateEachPass = 1;
  options.codeBlockWidthExp = options.codeBlockHeightExp = 3;
  options.hasTransparency = 1;
  options.transparencyComponent = 4;
  options.codeTransparency = 0;
  Compress(encoder);

  const int estimate = Optimize(encoder, 0);
  // The estimate may miss the target by 1 percent, and the file may miss the estimate by half a
  // percent.
  EXPECT_NEAR(estimate, 34000, 340);
  EXPECT_NEAR(Write(encoder, 0), estimate, 170);
  // Component 3 is an extra channel outside the colours, and it must come back exactly although
  // the budget is limited.
  EXPECT_EQ(Decode(encoder.out.data).at(3), source[3]);
}

// A quality, which is refused beyond 1 to 100, reaches either end at 1 and at 100.
TEST_F(RateControlTest, RequestsBeyondEitherEndGiveEverythingOrTheLeast) {
  // The picture has 3072 pixels. At 1 << 25 bits each that makes 3 * 2^35 bits, which would become
  // 0 in 32-bit arithmetic and look like the smallest request.
  const Picture source = MakeScene(64, 48);
  const auto encode = [&](int mode, int bitsPerPixel, int bytes, int quality) {
    return Encode(source, [&](JP2KEncOpt& options) {
      AskForBytes(options, mode, bitsPerPixel, bytes);
      // Quality mode gets a value within its limits. The other modes get the extreme value as it
      // is, and it must not influence their size.
      options.quality = mode == kJP2KRateQuality ? std::clamp(quality, 1, 100) : quality;
    });
  };
  // Clamping turns this quality of 0 into 1, so this is the smallest file that a quality can give.
  const size_t least = encode(kJP2KRateQuality, 0, 0, 0).size();
  for (const int mode :
       {kJP2KRateQuality, kJP2KRateTargetSize, kJP2KRateFileSize, kJP2KRateBitsPerPixel, kJP2KRateColorBitsPerPixel}) {
    // The pixels times this rate are a multiple of 2^32.
    EXPECT_EQ(Decode(encode(mode, 1 << 25, INT32_MAX, INT32_MAX)), source) << mode;
    EXPECT_EQ(encode(mode, 0, 1, INT32_MIN).size(), least) << mode;
  }
}

// A budget above the coded data writes all of it, which the reported quality calls 100.
TEST_F(RateControlTest, ABudgetAboveTheCodedDataReportsAQualityOfAHundred) {
  for (const int side : {16, 128}) {
    TestEncoder encoder(MakeScene(side, side));
    AskForBytes(*encoder.options, kJP2KRateTargetSize, 0, 1000);
    // The budget of 16 MiB is set directly and has to win over the target of 1000 bytes; otherwise
    // the decoded picture could not equal the source.
    encoder.options->byteBudget = 1 << 24;
    Compress(encoder);
    Write(encoder, 0);
    // Writing stores the quality it reached in the options, though the call itself passed 0.
    EXPECT_EQ(encoder.options->quality, 100) << side;
    EXPECT_EQ(Decode(encoder.out.data), encoder.source) << side;
  }
}

// In tiles of 16 by 16 the smallest file is more than three times the least length, which leaves out the packet headers
// and all tile-parts but the first of each tile. Any target below that file gives it.
TEST_F(RateControlTest, ATargetBelowTheSmallestFileGivesThatFile) {
  // 128 / 16 gives 8 by 8, so 64 tiles, which makes the headers a large part of a small file.
  const Picture source = MakeScene(128, 128);
  Bytes smallest;
  for (const int target : {1, 3000, 9000}) {
    TestEncoder encoder(source, 16, 16);
    AskForBytes(*encoder.options, kJP2KRateTargetSize, 0, target);
    Compress(encoder);
    const int least = JP2KImageGetMinCodeStreamLength(encoder.image.get());
    const int size = Write(encoder, 0);
    EXPECT_GT(size, 3 * least);
    EXPECT_EQ(encoder.reportedLength, size + 8);  // The header of the codestream box counts twice.
    // The first target supplies the reference, and the later ones must give the same bytes, not
    // just the same size.
    if (smallest.empty()) smallest = encoder.out.data;
    EXPECT_TRUE(encoder.out.data == smallest) << target;
  }
}

TEST_F(RateControlTest, AnImageWithoutCodedBytesIsWrittenInEveryMode) {
  // JPEG 2000 subtracts 128 from unsigned 8-bit samples before the transform, so this picture
  // becomes all zeros and has no coefficient data to share out between passes.
  const Picture source(3, MakeFlat(40, 30, 8, 128));
  for (const int mode : {kJP2KRateQuality, kJP2KRateTargetSize, kJP2KRatePSNR, kJP2KRateFileSize, kJP2KRateBitsPerPixel,
                         kJP2KRateColorBitsPerPixel}) {
    EXPECT_EQ(Decode(Encode(source, [&](JP2KEncOpt& options) { AskForBytes(options, mode, 1, 500); })), source) << mode;
  }
}

TEST_F(RateControlTest, PicturesHaveThePSNRThatWasAskedFor) {
  struct Case {
    int components, depth, irreversible, tile;
    float psnr;
  };
  for (const Case& c : {Case{3, 8, 1, 0, 30},
                        {3, 8, 0, 96, 36},
                        {1, 8, 0, 0, 33},
                        {1, 12, 1, 96, 45},
                        {3, 16, 1, 0, 50},
                        {3, 16, 0, 0, 35}}) {
    const Picture source = MakeScene(192, 160, c.components, c.depth);
    const auto adjust = [&](JP2KEncOpt& options) {
      options.irreversible = c.irreversible;
      options.rateMode = kJP2KRatePSNR;
      options.targetPSNR = c.psnr;
    };
    // The PSNR is measured on the decoded file and not taken from the codec's report, with 1.5 dB
    // allowed either way.
    EXPECT_NEAR(PSNR(source, Decode(Encode(source, adjust, c.tile, c.tile))), c.psnr, 1.5) << "depth " << c.depth;
  }
}

TEST_F(RateControlTest, APSNRBeyondReachGivesThePictureOfEveryPass) {
  struct Case {
    int components, depth, tile;
  };
  for (const Case& c : {Case{3, 8, 0}, {1, 8, 64}, {1, 12, 0}, {3, 16, 0}}) {
    const Picture source = MakeScene(128, 96, c.components, c.depth);
    const auto encode = [&](int mode, float psnr) {
      return PSNR(source, Decode(Encode(
                              source,
                              [&](JP2KEncOpt& options) {
                                options.irreversible = 1;
                                options.rateMode = mode;
                                options.targetPSNR = psnr;
                              },
                              c.tile, c.tile)));
    };
    // The irreversible path loses something even when no pass is dropped, so this PSNR is a finite
    // ceiling. The `psnr` argument of 0 has no bearing on this mode.
    const double everyPass = encode(kJP2KRateNone, 0);
    for (const double beyond : {1.0, 5.0, 60.0}) {
      // An unreachable request must settle near the ceiling, at most 0.5 dB below it. A search
      // that failed to converge and fell back to a small file would show here.
      EXPECT_GE(encode(kJP2KRatePSNR, static_cast<float>(everyPass + beyond)), everyPass - 0.5)
          << c.components << " components at depth " << c.depth << ", " << beyond << " dB beyond";
    }
  }
}

TEST_F(RateControlTest, LayersArePlannedAtEvenStepsOfQuality) {
  TestEncoder encoder(MakeScene(96, 96));
  encoder.options->rateMode = kJP2KRateQuality;
  encoder.options->layers = 4;
  encoder.options->quality = 80;
  Compress(encoder);
  IJP2KImage& image = *encoder.image;

  int* planned = nullptr;
  int layers = 0;
  image.ComputeNumLayersAndRawPCRDLayerBitrates(&planned, &layers, 4);
  // The array comes back as a raw pointer that the caller must free. It is adopted before the
  // ASSERT below, since a failing ASSERT returns from the test at once.
  const auto targets = ScratchArray<int>::Adopt(planned, layers + 1);
  ASSERT_EQ(layers, 5);
  int layer = 0;
  // Four layers up to quality 80 give steps of 20, 20, 20 and 19 from quality 1, and a last entry
  // stands for everything. Each target is that percentage of the raw colour length; a raw length
  // of 50000 would give about 10500 at quality 21.
  for (const int quality : {1, 21, 41, 61, 80, 100}) {
    EXPECT_NEAR(targets[layer++], image.mRawColourDataLen * quality / 100, 1);
  }
}

TEST_F(RateControlTest, ARegionComesOutBetterThanItsBackground) {
  constexpr JP2KRect kRegion{16, 16, 80, 80};
  // Both areas are 64 by 64 cuts of the same noise, so their errors compare directly. The
  // background lies 96 columns and 32 rows away from the region, which keeps the region's edge out
  // of the measurement.
  constexpr JP2KRect kBackground{176, 112, 240, 176};
  for (const int method : {kJP2KROIMaxShift, kJP2KROIRateWeighting}) {
    for (const int irreversible : {0, 1}) {
      Picture source = MakeNoise(256, 192, 1);
      source.push_back(MakeFlat(256, 192, 1, 0));
      Paste(MakeFlat(Width(kRegion), Height(kRegion), 1, 1), kRegion.x0, kRegion.y0, source[1]);
      const Plane decoded = Decode(Encode(source, [&](JP2KEncOpt& options) {
        options.rateMode = kJP2KRateQuality;
        options.quality = 30;
        options.irreversible = irreversible;
        options.levels = 2;
        options.codeBlockWidthExp = options.codeBlockHeightExp = 4;
        options.hasROI = 1;
        options.roiComponent = 1;
        options.roiMethod = method;
      }))[0];
      const auto error = [&](const JP2KRect& rect) {
        return MeanSquareError(Crop(source[0], rect), Crop(decoded, rect));
      };
      // The mean square error inside the region must be less than a tenth of that outside, for
      // both methods and both transforms.
      EXPECT_LT(10 * error(kRegion), error(kBackground)) << method << " " << irreversible;
    }
  }
}

TEST_F(RateControlTest, ASpilledEncodeGivesTheSameFileAndPreview) {
  const auto encode = [](bool spills) {
    TestEncoder encoder(MakeScene(128, 128), 32, 32);
    encoder.withTemporary = spills;
    AskForBytes(*encoder.options, kJP2KRateTargetSize, 0, 16000);
    encoder.options->codeBlockWidthExp = encoder.options->codeBlockHeightExp = 3;
    ThrowUnlessOk(encoder.Init());
    if (spills) {
      // Pages that hold the buffers of only a few tile-components.
      constexpr int kPage = 4096;
      // The manager is replaced after Init and before any tile is coded, so no coded data is lost.
      // Three pages of 4096 bytes are far less than 16 tiles of three components need.
      bMgr.Die();
      bMgr.InitJP2KBufMgr(3 * kPage, &encoder.temporary, &gStreamProcs);
      // The new manager has to learn these buffer types again before the encoder asks for them.
      for (const int type : {kCodedDataBuffer, kHullBuffer, kCodeBlockInfoBuffer}) {
        bMgr.AddNewBufferType(type, 0, kPage);
      }
    }
    ThrowUnlessOk(encoder.EncodeWhole());
    ThrowUnlessOk(JP2KImageGetPreviewData(encoder.image.get(), 5));
    // The check works both ways: more than 60000 bytes must reach the temporary stream when
    // spilling is wanted, and no such amount otherwise. Without it, two runs that both stayed in
    // memory would pass.
    EXPECT_EQ(encoder.temporary.data.size() > 60000, spills);
    // The preview is compared as well as the file, because it has to read coded data back after
    // the file was written.
    return std::pair(encoder.out.data, OutputPlane(encoder.image.get(), 5, 1, 8));
  };
  EXPECT_TRUE(encode(true) == encode(false));
}

TEST_F(RateControlTest, EachEstimateIsTheSizeOfTheFileAndRepeatingThemTakesNoMemory) {
  TestEncoder encoder(MakeScene(99, 96, 4), 49, 48);  // The last column of tiles has empty resolutions.
  encoder.options->useSOP = 1;
  encoder.options->rateMode = kJP2KRateQuality;
  encoder.options->codeBlockWidthExp = encoder.options->codeBlockHeightExp = 3;
  Compress(encoder);
  // The first 40 searches may still let buffers grow. The amount held after them is the baseline,
  // and 59 further searches must end with exactly the same amount.
  for (int quality = 1; quality <= 40; ++quality) Optimize(encoder, quality);
  const size_t held = gHost.bytes;
  for (int quality = 41; quality < 100; ++quality) Optimize(encoder, quality);
  EXPECT_EQ(gHost.bytes, held);

  // Going back from quality 99 to 50 must not carry anything over, and the estimate has to match
  // the written file to the byte, SOP markers included.
  const int estimate = Optimize(encoder, 50);
  EXPECT_EQ(Write(encoder, 50), estimate);
}

TEST_F(RateControlTest, AskingForTheStepsBeforeCompressionDoesNotFixTheBudget) {
  TestEncoder encoder(MakeScene(128, 128));
  AskForBytes(*encoder.options, kJP2KRateTargetSize, 0, 9000);
  ASSERT_EQ(encoder.Init(), kJP2KOk);
  // The question comes between Init and compression, when no coded length exists yet. If the
  // answer fixed a budget from that state, the target of 9000 bytes would be missed below; 135
  // bytes are 1.5 percent of it.
  EXPECT_EQ(JP2KImageNumProgressionStepsInEncodeImage(encoder.image.get()), 6);
  ASSERT_EQ(encoder.EncodeWhole(), kJP2KOk);
  EXPECT_NEAR(encoder.out.data.size(), 9000, 135);
}

TEST_F(RateControlTest, AskingAfterCompressionChangesNeitherTheFileNorTheOptions) {
  using Question = void (*)(IJP2KImage*);
  // The first entry asks nothing and serves as the baseline. The lambdas capture nothing, which is
  // what lets them convert to plain function pointers.
  const Question questions[] = {
      [](IJP2KImage*) {},
      [](IJP2KImage* image) { JP2KImageNumProgressionStepsInEncodeImage(image); },
      [](IJP2KImage* image) {
        int count = 0;
        JP2KImageFindQualityNumbersEmbedded(image, &count);
      },
  };
  const Picture source = MakeScene(256, 256);
  for (const int mode : {kJP2KRateTargetSize, kJP2KRateQuality, kJP2KRateFileSize}) {
    const auto encode = [&](Question ask) {
      TestEncoder encoder(source, 64, 64);
      AskForBytes(*encoder.options, mode, 0, 8000);
      encoder.options->quality = 20;
      Compress(encoder);
      // A copy is needed, because the options are compared with their own earlier state once the
      // question has been asked.
      const JP2KEncOpt before = *encoder.options;
      ask(encoder.image.get());
      EXPECT_EQ(encoder.options->byteBudget, before.byteBudget);
      EXPECT_EQ(encoder.options->quality, before.quality);
      EXPECT_EQ(encoder.options->layers, before.layers);
      Write(encoder, 20);
      return encoder.out.data;
    };
    const Bytes unasked = encode(questions[0]);
    // The loop includes the empty question again, so it also shows that two runs without a
    // question give the same file.
    for (const Question ask : questions) EXPECT_TRUE(encode(ask) == unasked) << "mode " << mode;
  }
}

// ---- Size queries ----

TEST_F(RateControlTest, TheBoundsHoldTheRealSize) {
  Bytes text(20000, 'x');
  JP2KClientData comment{static_cast<int>(text.size()), text.data()};
  struct Case {
    std::string name;
    Picture source;
    int tile;
    AdjustOptions adjust;
  };
  const Case cases[] = {
      {"plain", MakeScene(128, 96), 0, [](JP2KEncOpt&) {}},
      {"one sample", MakeNoise(1, 1, 1), 0, [](JP2KEncOpt& o) { o.levels = 0; }},
      {"one code-block", MakeNoise(32, 32, 1, 16), 0, [](JP2KEncOpt& o) { o.levels = 0; }},
      {"comment", MakeScene(32, 32), 0, [&](JP2KEncOpt& o) { o.comment = &comment; }},
      {"markers", MakeScene(48, 48), 8, [](JP2KEncOpt& o) { o.useSOP = o.useEPH = 1, o.layers = 9; }},
      {"short passes", MakeNoise(64, 64), 0,
       [](JP2KEncOpt& o) { o.terminateEachPass = 1, o.codeBlockWidthExp = o.codeBlockHeightExp = 2; }},
      {"extra channels", MakeNoise(64, 64, 6), 32, [](JP2KEncOpt& o) { o.progressionOrder = kJP2KOrderCPRL; }},
  };
  const std::pair<int, int> modesAndQualities[] = {
      {kJP2KRateQuality, 1}, {kJP2KRateQuality, 100}, {kJP2KRatePSNR, 0}, {kJP2KRateNone, 100}};
  for (const Case& c : cases) {
    for (const auto& [mode, quality] : modesAndQualities) {
      SCOPED_TRACE(c.name + " in mode " + std::to_string(mode));
      TestEncoder encoder(c.source, c.tile, c.tile);
      encoder.options->rateMode = mode;
      // A very low PSNR gives the PSNR mode a small file, which tries the lower bound. The case's
      // own adjustment comes last and may override these settings.
      encoder.options->targetPSNR = 3;
      c.adjust(*encoder.options);
      Compress(encoder);
      IJP2KImage* image = encoder.image.get();
      // The bounds are asked both before and after the file is written, and the size has to
      // respect the stricter of the two answers.
      const int leastBefore = JP2KImageGetMinCodeStreamLength(image);
      const int mostBefore = JP2KImageGetMaxCodeStreamLength(image);
      const int size = Write(encoder, quality);
      EXPECT_GE(size, std::max(leastBefore, JP2KImageGetMinCodeStreamLength(image)));
      // The upper bound is held against the reported length, which can be larger than the number
      // of bytes written.
      EXPECT_LE(encoder.reportedLength, std::min(mostBefore, JP2KImageGetMaxCodeStreamLength(image)));
      EXPECT_EQ(mostBefore % 1024, 0);
    }
  }
}

TEST_F(RateControlTest, ChannelSizesAreWhatTheChannelsAddToTheFile) {
  for (const int mode : {kJP2KRateQuality, kJP2KRateNone}) {
    struct Sizes {
      int file, transparency, alpha;
    };
    const auto encode = [&](int codeExtraChannels, int codeTransparency) {
      TestEncoder encoder(MakeScene(64, 64, 5), 32, 32);
      JP2KEncOpt& options = *encoder.options;
      options.rateMode = mode;
      options.progressionOrder = kJP2KOrderCPRL;
      options.hasTransparency = 1;
      options.transparencyComponent = 3;
      options.codeExtraChannels = codeExtraChannels;
      options.codeTransparency = codeTransparency;
      Compress(encoder);
      IJP2KImage* image = encoder.image.get();
      // After compression, but before anything is written, this size is not known yet and the
      // answer is -1.
      EXPECT_EQ(JP2KImageGetAlphaChannelCodeStreamSize(image), -1);
      // A braced list is evaluated from left to right, so Write runs before the two size queries.
      // With parentheses the order would be open, and the alpha query could still give -1.
      return Sizes{Write(encoder, 40), JP2KImageGetTransparencyCodeStreamSize(image),
                   JP2KImageGetAlphaChannelCodeStreamSize(image)};
    };
    const Sizes all = encode(1, 1);
    const Sizes opaque = encode(1, 0);
    const Sizes colors = encode(0, 1);
    // A channel also has a few bytes in the boxes and in the main header.
    EXPECT_NEAR(all.file - opaque.file - all.transparency, 45, 45);
    // A tolerance of 70 around 70 means 0 to 140: the file may grow by somewhat more than the
    // reported channel size, but not by less.
    EXPECT_NEAR(all.file - colors.file - all.alpha, 70, 70);
    // The transparency is measured even when it is left out of the file, so a host can learn what
    // adding it would cost. The same holds for the alpha channels below.
    EXPECT_EQ(opaque.transparency, all.transparency);
    EXPECT_EQ(colors.alpha, all.alpha);
  }
}

TEST_F(RateControlTest, AChangeOfOrderChangesTheSizeByItsTileParts) {
  const Picture source = MakeScene(64, 64);
  const auto sizeIn = [&](int order) {
    return static_cast<int>(Encode(
                                source, [&](JP2KEncOpt& o) { o.progressionOrder = order; }, 32, 32)
                                .size());
  };
  const int rlcp = sizeIn(kJP2KOrderRLCP);
  const int lrcp = sizeIn(kJP2KOrderLRCP);
  const int cprl = sizeIn(kJP2KOrderCPRL);
  // This encoder is initialised but not compressed: the new size follows from the old size and the
  // two orders alone.
  TestEncoder encoder(source, 32, 32);
  ASSERT_EQ(encoder.Init(), kJP2KOk);
  // The arguments are the old order, the size in that order and the new order. The result must
  // equal the real file to the byte.
  EXPECT_EQ(JP2KImageUpdateCodestreamSize(encoder.image.get(), kJP2KOrderRLCP, rlcp, kJP2KOrderLRCP), lrcp);
  EXPECT_EQ(JP2KImageUpdateCodestreamSize(encoder.image.get(), kJP2KOrderLRCP, lrcp, kJP2KOrderCPRL), cprl);
  EXPECT_EQ(JP2KImageUpdateCodestreamSize(encoder.image.get(), kJP2KOrderRPCL, lrcp, kJP2KOrderCPRL), -1);
}

// ---- Failures ----

TEST_F(RateControlTest, CallsOutOfOrderAreRefused) {
  TestDecoder decoder(Encode(MakeScene(16, 16)));
  const auto blank = Own(JP2KImageCreate(), JP2KImageDestroy);
  TestEncoder encoder(MakeScene(16, 16));
  encoder.options->rateMode = kJP2KRateQuality;
  ASSERT_EQ(encoder.Init(), kJP2KOk);

  int length = 0;
  float psnr = 0;
  // The three images stand for three wrong states: just created, opened for decoding, and
  // initialised for encoding but not yet compressed.
  for (IJP2KImage* image : {blank.get(), decoder.Open(), encoder.image.get()}) {
    EXPECT_EQ(JP2KImageOptimizeImage(image, 50, &length, &psnr), kJP2KInvalidArgument);
    EXPECT_EQ(JP2KImageEncodeImage(image, 50, &length, &psnr), kJP2KInvalidArgument);
    EXPECT_EQ(JP2KImageGetPreviewData(image, 0), kJP2KInvalidArgument);
    EXPECT_EQ(JP2KImageGetMaxCodeStreamLength(image), -1);
    EXPECT_EQ(JP2KImageGetMinCodeStreamLength(image), -1);
    EXPECT_EQ(JP2KImageGetTransparencyCodeStreamSize(image), -1);
  }
  EXPECT_EQ(JP2KImageFindQualityNumbersEmbedded(decoder.image.get(), &length), nullptr);

  ASSERT_EQ(JP2KImageCompressImage(encoder.image.get()), kJP2KOk);
  // Compression alone is not enough for a preview, as no allocation has chosen the passes to show
  // yet.
  EXPECT_EQ(JP2KImageGetPreviewData(encoder.image.get(), 0), kJP2KInvalidArgument) << "before rate control";
  EXPECT_EQ(JP2KImageOptimizeImage(encoder.image.get(), 50, nullptr, &psnr), kJP2KInvalidArgument);
  EXPECT_EQ(JP2KImageFindQualityNumbersEmbedded(encoder.image.get(), nullptr), nullptr);
}

TEST_F(RateControlTest, ASearchThatRunsOutOfMemoryCanBeRepeated) {
  TestEncoder encoder(MakeScene(48, 32, 4), 32, 32);
  encoder.options->levels = 1;
  AskForBytes(*encoder.options, kJP2KRateTargetSize, 0, 2600);
  Compress(encoder);
  const int usual = Optimize(encoder, 0);
  // Makes the first allocation of the search fail, then the second, and so on. The loop ends when
  // a search finishes without reaching the chosen allocation, or when a check has failed.
  for (long n = 1; !HasFailure(); ++n) {
    gHost.allocation.FailAt(n);
    const int code = ThrownCode([&] { Optimize(encoder, 0); });
    if (!gHost.allocation.struck()) break;
    // The trap is taken away first, so that the preview below cannot fail for lack of memory
    // itself.
    gHost.allocation.Disarm();
    EXPECT_EQ(code, kJP2KOutOfMemory);
    const int preview = JP2KImageGetPreviewData(encoder.image.get(), 1);
    // An interrupted search may leave a usable allocation or none, and both answers are accepted.
    // Another code would mean that the image was left in a broken state.
    EXPECT_TRUE(preview == kJP2KOk || preview == kJP2KInvalidArgument);
  }
  // The last trap was set but not reached, so it is still armed and would strike during Write.
  gHost.allocation.Disarm();
  EXPECT_NEAR(Write(encoder, 0), usual, 40);
}

}  // namespace
