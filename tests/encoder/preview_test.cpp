// Previews and the zoom, against the source and against what a decoder makes of the file.
#include <cmath>
#include <limits>

#include "image/image.h"
#include "support/codec.h"
#include "support/fixture.h"

namespace {

using PreviewTest = HostTest;
using ZoomTest = HostTest;

// The native call takes both x bounds and then both y bounds, while a JP2KRect lists x0, y0, x1,
// y1. The error code is returned and not thrown, because several tests expect a refusal.
int Preview(const TestEncoder& encoder, int tile, const JP2KRect& rect, int level, bool firstOnly = false) {
  return JP2KImageGetPreviewDataOfRegion(encoder.image.get(), tile, rect.x0, rect.x1, rect.y0, rect.y1, level,
                                         firstOnly);
}

// Reads the planes that the latest preview left in the image. `count` must not exceed the number
// of source components, since the depth is looked up by index.
Picture Outputs(const TestEncoder& encoder, int tile, int count) {
  Picture planes;
  for (int c = 0; c < count; ++c) planes.push_back(OutputPlane(encoder.image.get(), tile, c, encoder.source[c].depth));
  return planes;
}

// Previews of any depth but 8 run from 0 to half the range.
Plane InPreviewRange(Plane plane) {
  if (plane.depth == 8) return plane;
  // At depth 12 the factor is 2048 / 4095, so the top sample 4095 becomes 2048. At depth 1 it is
  // 1, which leaves a one-bit plane as it was.
  const double scale = std::ldexp(1.0, plane.depth - 1) / plane.maximum();
  for (uint32_t& sample : plane.samples) sample = static_cast<uint32_t>(std::lround(sample * scale));
  return plane;
}

Picture InPreviewRange(Picture picture) {
  for (Plane& plane : picture) plane = InPreviewRange(plane);
  return picture;
}

void Encode(TestEncoder& encoder) {
  ThrowUnlessOk(encoder.Init());
  ThrowUnlessOk(encoder.EncodeWhole());
}

// The last tiles are one sample wide or high, so that some of their bands are empty in one direction.
TEST_F(PreviewTest, WithEveryReversiblePassItIsTheDecodedTileAtEveryLevel) {
  for (const int mode : {kJP2KRateQuality, kJP2KRateNone}) {
    // Since 71 = 2 * 35 + 1 and 43 = 2 * 21 + 1, there are three columns and three rows of tiles.
    TestEncoder encoder(MakeScene(71, 43), 35, 21);
    encoder.options->rateMode = mode;
    encoder.options->levels = 3;
    encoder.options->codeBlockWidthExp = encoder.options->codeBlockHeightExp = 2;
    Encode(encoder);
    TestDecoder decoder(encoder.out.data);
    decoder.Open();
    for (int tile = 0; tile < decoder.tiles(); ++tile) {
      for (int level = 0; level <= 3; ++level) {
        // The region is given in full-size coordinates whatever the level, hence TileRect at level
        // 3, which is the full size here.
        ASSERT_EQ(Preview(encoder, tile, decoder.TileRect(tile, 3), level), kJP2KOk);
        // At level 0 the tile at column 70 is empty: 70 / 8 and 71 / 8 both round up to 9. The
        // preview call must still succeed there, but nothing is left to compare.
        if (IsEmpty(decoder.TileRect(tile, level))) continue;
        EXPECT_EQ(Outputs(encoder, tile, 3), decoder.DecodeTile(tile, level, 8)) << tile << " at level " << level;
      }
    }
  }
}

// The second tile is one column at an odd place: half of its bands have rows but no columns.
TEST_F(PreviewTest, CodeBlocksKeepTheirOwnTruncationAfterABandWithoutColumns) {
  Picture source = MakeNoise(4, 64, 1);
  // Tile 1 holds just column 3. One level gives it low columns from ceil(3 / 2) = 2 to ceil(4 / 2)
  // = 2, which is none, and high columns from 1 to 2, which is one.
  TestEncoder encoder(source, 3, 64);
  encoder.options->rateMode = kJP2KRateQuality;
  // The lowest quality truncates the blocks hard, so a preview that applied one block's truncation
  // to another would move away from the decoded file.
  encoder.options->quality = 1;
  encoder.options->levels = 1;
  encoder.options->codeBlockHeightExp = 2;
  Encode(encoder);
  ASSERT_EQ(JP2KImageGetPreviewData(encoder.image.get(), 1), kJP2KOk);
  const Plane decoded = Crop(Decode(encoder.out.data)[0], {3, 0, 4, 64});
  // The preview's error must be under a quarter of the source's, so showing the untouched source
  // would not pass.
  EXPECT_LT(4 * MeanSquareError(Outputs(encoder, 1, 1)[0], decoded),
            MeanSquareError(Crop(source[0], {3, 0, 4, 64}), decoded));
}

TEST_F(PreviewTest, ALossyPreviewIsCloseToTheDecodedFile) {
  struct Case {
    int mode, irreversible, depth, roiMethod, maskDepth;
  };
  const Case cases[] = {
      {kJP2KRateQuality, 0, 8, 0, 0},
      {kJP2KRateQuality, 1, 8, 0, 0},
      {kJP2KRateQuality, 1, 6, 0, 0},  // The only one with rate control whose steps are not 1.
      {kJP2KRateQuality, 1, 12, kJP2KROIRateWeighting, 8},
      {kJP2KRateQuality, 0, 8, kJP2KROIMaxShift, 1},
      {kJP2KRateQuality, 1, 8, kJP2KROIMaxShift, 16},
      {kJP2KRateQuality, 0, 16, kJP2KROIMaxShift, 4},
      {kJP2KRateNone, 1, 8, 0, 0},
      {kJP2KRateNone, 1, 12, kJP2KROIRateWeighting, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    const Picture colors = MakeScene(120, 90, 3, c.depth);
    Picture source = colors;
    if (c.roiMethod != 0) {
      source.push_back(MakeFlat(120, 90, c.maskDepth, 0));
      // The mask holds 1 inside the region whatever its depth, so at 16 bits the region is one
      // step above the background.
      Paste(MakeFlat(30, 20, c.maskDepth, 1), 13, 50, source[3]);
    }
    TestEncoder encoder(source);
    JP2KEncOpt& options = *encoder.options;
    options.rateMode = c.mode;
    options.irreversible = c.irreversible;
    options.quality = 30;
    options.levels = 2;
    options.hasROI = c.roiMethod != 0;
    options.roiComponent = 3;
    if (c.roiMethod != 0) options.roiMethod = c.roiMethod;
    Encode(encoder);

    ASSERT_EQ(JP2KImageGetPreviewData(encoder.image.get(), 0), kJP2KOk);
    const Picture preview = Outputs(encoder, 0, 3);
    const Picture decoded = InPreviewRange(Decode(encoder.out.data));
    // Without rate control the preview must match to within one step. With it, the preview has to
    // be more than 2 dB nearer to the decoded file than the source is, which shows that it carries
    // the coding loss.
    if (c.mode == kJP2KRateNone) {
      EXPECT_LE(PeakError(preview, decoded), 1);
    } else {
      EXPECT_GT(PSNR(preview, decoded), PSNR(InPreviewRange(colors), decoded) + 2);
    }
  }
}

TEST_F(PreviewTest, ItFollowsEachAllocationAndLeavesTheFileAlone) {
  const Picture source = MakeScene(80, 60);
  const auto adjust = [](JP2KEncOpt& options) { options.rateMode = kJP2KRateQuality; };
  const Bytes usual = Encode(source, adjust);
  TestEncoder encoder(source);
  adjust(*encoder.options);
  ASSERT_EQ(encoder.Init(), kJP2KOk);
  ASSERT_EQ(JP2KImageCompressImage(encoder.image.get()), kJP2KOk);

  int length = 0;
  float unused = 0;
  double psnr = 0;
  for (const int quality : {5, 30, 70}) {
    ASSERT_EQ(JP2KImageOptimizeImage(encoder.image.get(), quality, &length, &unused), kJP2KOk);
    ASSERT_EQ(JP2KImageGetPreviewData(encoder.image.get(), 0), kJP2KOk);
    // std::exchange stores the new PSNR and returns the one before. That starts at 0, so quality 5
    // must pass 2 dB, and 30 and 70 must each gain more than 2 dB on the previous round.
    const double previous = std::exchange(psnr, PSNR(source, Outputs(encoder, 0, 3)));
    EXPECT_GT(psnr, previous + 2);
  }
  // The three allocations and previews at lower qualities must leave no trace in the file, which
  // has to equal one encoded in a single run.
  ASSERT_EQ(JP2KImageEncodeImage(encoder.image.get(), 100, &length, &unused), kJP2KOk);
  EXPECT_EQ(encoder.out.data, usual);
}

TEST_F(PreviewTest, RegionsAreCutInProportionAtAnyDepthAndExtraChannelsComeOnRequest) {
  Picture source = MakeScene(64, 48, 3, 12);
  for (const int depth : {1, 8, 5}) source.push_back(MakeNoise(64, 48, 1, depth)[0]);
  TestEncoder encoder(source, 32, 48);
  encoder.options->levels = 2;
  encoder.options->hasTransparency = 1;
  encoder.options->transparencyComponent = 3;
  Encode(encoder);
  // These are image coordinates: tile 1 spans columns 32 to 64, so the region lies wholly inside
  // it.
  constexpr JP2KRect kRegion{38, 10, 60, 40};

  JP2KImageSetAlphaChannelsForPreview(encoder.image.get(), false, true);
  ASSERT_EQ(Preview(encoder, 1, kRegion, 2), kJP2KOk);
  Picture preview = Outputs(encoder, 1, 6);
  EXPECT_LE(PeakError(preview[1], InPreviewRange(Crop(source[1], kRegion))), 1);
  // Equality holds without scaling because half the range of one bit, 2^0, is also its maximum.
  EXPECT_EQ(preview[3], Crop(source[3], kRegion));
  EXPECT_TRUE(preview[4].samples.empty());

  // The first flag adds the extra channels, such as component 4, which stayed empty above while
  // the transparency was already there.
  JP2KImageSetAlphaChannelsForPreview(encoder.image.get(), true, true);
  ASSERT_EQ(Preview(encoder, 1, kRegion, 1), kJP2KOk);
  // Level 1 of 2 halves the coordinates, so {38, 10, 60, 40} becomes {19, 5, 30, 20} in the
  // picture decoded at that level.
  EXPECT_LE(PeakError(Outputs(encoder, 1, 6), InPreviewRange(Crop(Decode(encoder.out.data, 1), {19, 5, 30, 20}))), 1);
}

TEST_F(PreviewTest, TheFirstComponentAloneIsTheLuminance) {
  const Picture source = MakeScene(20, 20);
  TestEncoder encoder(source);
  Encode(encoder);
  ASSERT_EQ(Preview(encoder, 0, {0, 0, 20, 20}, 5, true), kJP2KOk);
  Plane luminance = source[0];
  for (size_t i = 0; i < luminance.samples.size(); ++i) {
    // This is the luminance of the reversible colour transform, rounded down: 10, 20 and 31 give
    // 81 / 4 = 20.
    luminance.samples[i] = (source[0].samples[i] + 2 * source[1].samples[i] + source[2].samples[i]) / 4;
  }
  EXPECT_EQ(Outputs(encoder, 0, 2), (Picture{luminance, Plane()}));
}

TEST_F(PreviewTest, BadRequestsAndAFailingSourceAreReported) {
  TestEncoder encoder(MakeScene(40, 20), 20, 20);
  ASSERT_EQ(encoder.Init(), kJP2KOk);
  EXPECT_EQ(JP2KImageGetPreviewData(encoder.image.get(), 0), kJP2KInvalidArgument) << "before compression";
  ASSERT_EQ(encoder.EncodeTileByTile(), kJP2KOk);

  constexpr JP2KRect kTile{20, 0, 40, 20};
  // Tile 0 exists, but the rectangle belongs to tile 1; -1 and 2 lie outside the two tiles.
  for (const int tile : {-1, 0, 2}) EXPECT_EQ(Preview(encoder, tile, kTile, 5), kJP2KInvalidArgument);
  for (const int level : {-1, 6}) EXPECT_EQ(Preview(encoder, 1, kTile, level), kJP2KInvalidArgument);
  // In turn: one column beyond the tile, reversed columns, no columns, and bounds whose difference
  // does not fit in 32 bits.
  for (const JP2KRect& rect :
       {JP2KRect{20, 0, 41, 20}, {30, 5, 25, 9}, {25, 5, 25, 9}, {INT32_MIN, 0, INT32_MAX, 20}}) {
    EXPECT_EQ(Preview(encoder, 1, rect, 5), kJP2KInvalidArgument);
  }
  // The second fetch fails once. Its code must reach the caller, and the repeated call must give
  // the exact tile, unaffected by the broken attempt.
  encoder.fetch.FailAt(2);
  EXPECT_EQ(Preview(encoder, 1, kTile, 5), TestEncoder::kFetchFailed);
  EXPECT_EQ(Preview(encoder, 1, kTile, 5), kJP2KOk);
  EXPECT_EQ(Outputs(encoder, 1, 3), Crop(encoder.source, kTile));
}

// ---- Zoom ----

Handle<IJP2KImageData> ZoomInto(const TestEncoder& encoder, int tile, int component, float zoom, const JP2KRect& rect) {
  int width = -1;
  int height = -1;
  IJP2KImage* image = encoder.image.get();
  IJP2KImageData* result =
      JP2KImageZoom(image, tile, component, zoom, rect.x0, rect.x1, rect.y0, rect.y1, &width, &height);
  // Null means failure; throwing the stored error lets ThrownCode hand it to
  // BadRequestsAreRefused.
  if (result == nullptr) throw JP2KImageGetErrorDetails(image);
  EXPECT_EQ(width, JP2KImageDataGetWidth(result));
  EXPECT_EQ(height, JP2KImageDataGetHeight(result));
  return {result, JP2KImageDataDestroy};
}

// A plane that rises by `slope` from each sample to the next, across and down.
Plane MakeRamp(int width, int height, int depth, double start, double slope) {
  Plane ramp(width, height, depth);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) ramp.at(x, y) = static_cast<uint32_t>(start + slope * (x + y));
  }
  return ramp;
}

TEST_F(ZoomTest, ARampIsScaledByTheNextPowerOfTwo) {
  constexpr JP2KRect kRegion{72, 8, 120, 56};
  for (const int depth : {8, 16}) {
    // The largest sample is (127 + 63) * slope, which is 190 at 8 bits and 24320 at 16. The latter
    // stays below 32768, where 16-bit zooms are cut off.
    const double slope = depth == 8 ? 1 : 128;
    TestEncoder encoder({MakeRamp(128, 64, depth, 0, slope)}, 64, 64);
    ASSERT_EQ(encoder.Init(), kJP2KOk);
    // A zoom of 3 goes up to 4 and one of 0.3 goes down to 0.25. The 48 samples of the region thus
    // become 48, 96, 192, 24 and 12.
    for (const auto& [zoom, factor] : {std::pair{1.0F, 1.0}, {2, 2}, {3, 4}, {0.5F, 0.5}, {0.3F, 0.25}}) {
      const Plane scaled = SamplesOf(ZoomInto(encoder, 1, 0, zoom, kRegion).get(), 1, depth)[0];
      const int side = static_cast<int>(48 * factor);
      ASSERT_EQ(scaled.width, side);
      ASSERT_EQ(scaled.height, side);
      // The filters bend a ramp at its edges.
      const JP2KRect inner{side / 3, side / 3, 2 * side / 3, 2 * side / 3};
      // The region starts at (72, 8), where the ramp stands at 80 * slope. Doubling the size
      // halves the rise per sample, which is why one step of rounding is allowed except at zoom 1.
      const Plane expected = MakeRamp(side, side, depth, 80 * slope, slope / factor);
      EXPECT_LE(PeakError(Crop(scaled, inner), Crop(expected, inner)), zoom == 1 ? 0 : 1) << zoom << " at " << depth;
    }
  }
}

TEST_F(ZoomTest, WordsStopAtHalfTheirRangeAndPackedDepthsGiveOnlyTheSize) {
  TestEncoder encoder({MakeFlat(8, 8, 16, 50000), MakeFlat(8, 8, 12, 9)});
  ASSERT_EQ(encoder.Init(), kJP2KOk);
  EXPECT_EQ(SamplesOf(ZoomInto(encoder, 0, 0, 1, {0, 0, 8, 8}).get(), 1, 16)[0], MakeFlat(8, 8, 16, 32768));
  // However small the zoom, here a denormal float, one sample must remain.
  EXPECT_EQ(SamplesOf(ZoomInto(encoder, 0, 0, 1e-40F, {0, 0, 8, 8}).get(), 1, 16)[0], MakeFlat(1, 1, 16, 32768));
  const auto packed = ZoomInto(encoder, 0, 1, 2, {0, 0, 8, 8});
  EXPECT_EQ(JP2KImageDataGetWidth(packed.get()), 16);
  EXPECT_EQ(JP2KImageDataGetImageBuffer(packed.get()), nullptr);
}

TEST_F(ZoomTest, OnlyAWholePreviewIsZoomedAndTheResultOutlivesTheImage) {
  constexpr JP2KRect kRect{5, 5, 40, 40};
  TestEncoder encoder(MakeScene(40, 40, 1));
  // The loss makes the preview differ from the source, so the checks below can tell which of them
  // was zoomed.
  encoder.options->irreversible = 1;
  encoder.options->quality = 10;
  Encode(encoder);
  const auto zoomAfterPreview = [&](const JP2KRect& region, int level) {
    ThrowUnlessOk(Preview(encoder, 0, region, level));
    encoder.image->ForwardCompTransform(0, 1);  // A preview counts only beside a source image.
    return ZoomInto(encoder, 0, 0, 1, kRect);
  };
  const auto ofWhole = zoomAfterPreview({0, 0, 40, 40}, 5);
  // The outputs have to be read here, before the next Preview call replaces them.
  EXPECT_EQ(SamplesOf(ofWhole.get(), 1, 8), Crop(Outputs(encoder, 0, 1), kRect));
  const auto ofCropped = zoomAfterPreview({8, 8, 24, 24}, 5);
  // Level 4 of 5 is a reduced preview. Like the cropped one it is passed over, and the zoom shows
  // the source.
  const auto ofReduced = zoomAfterPreview({0, 0, 40, 40}, 4);
  // Both results are read after the image is gone, so they must not point into it.
  encoder.image.reset();
  EXPECT_EQ(SamplesOf(ofCropped.get(), 1, 8), Crop(encoder.source, kRect));
  EXPECT_EQ(SamplesOf(ofReduced.get(), 1, 8), Crop(encoder.source, kRect));
}

TEST_F(ZoomTest, BadRequestsAreRefused) {
  constexpr JP2KRect kAll{0, 0, 16, 16};
  TestEncoder encoder(MakeScene(16, 16));
  const auto code = [&](int tile, int component, float zoom, const JP2KRect& rect) {
    return ThrownCode([&] { ZoomInto(encoder, tile, component, zoom, rect); });
  };
  EXPECT_EQ(code(0, 0, 1, kAll), kJP2KInvalidArgument) << "before the initialisation";
  ASSERT_EQ(encoder.Init(), kJP2KOk);
  for (const float zoom : {0.0F, -2.0F, std::nanf("")}) EXPECT_EQ(code(0, 0, zoom, kAll), kJP2KInvalidArgument);
  // Even the smallest of these would stretch a side of 16 samples to 32768, and such sizes have an
  // error code of their own.
  for (const float zoom : {2048.0F, 1e30F, std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(code(0, 0, zoom, kAll), kJP2KOverflow);
  }
  EXPECT_EQ(code(1, 0, 1, kAll), kJP2KInvalidArgument);
  EXPECT_EQ(code(0, 3, 1, kAll), kJP2KInvalidArgument);
  EXPECT_EQ(code(0, 0, 1, {0, 0, 17, 16}), kJP2KInvalidArgument);
  EXPECT_EQ(JP2KImageZoom(encoder.image.get(), 0, 0, 1, 0, 16, 0, 16, nullptr, nullptr), nullptr);
}

TEST_F(PreviewTest, AnyAllocationOfAPreviewOrAZoomMayFail) {
  for (const int irreversible : {0, 1}) {
    FailEachAllocation([&] {
      TestEncoder encoder(MakeScene(12, 10, 5));
      JP2KEncOpt& options = *encoder.options;
      options.rateMode = kJP2KRatePSNR;
      options.irreversible = irreversible;
      options.levels = 1;
      options.hasROI = 1;
      options.roiComponent = 4;
      encoder.withTemporary = false;
      Encode(encoder);
      JP2KImageSetAlphaChannelsForPreview(encoder.image.get(), true, true);
      // `irreversible` doubles as the level: 0 asks for half the size and 1 for the full size, as
      // there is one level. The zoom below likewise shrinks in one run and enlarges in the other.
      ThrowUnlessOk(Preview(encoder, 0, {2, 2, 10, 8}, irreversible));
      ZoomInto(encoder, 0, 0, irreversible != 0 ? 2 : 0.5F, {2, 2, 10, 8});
    });
  }
}

}  // namespace
