// Each call that an encoder makes of its host fails in turn, in each sequence of calls.
#include "api/failure_sweep.h"
#include "buffers/buffer_manager.h"
#include "encoder/rate_tolerances.h"

namespace {

using EncoderProcedure = Procedure<TestEncoder>;

// The strings at the end are the names under which Preview and Zoom put their questions to the
// log; a question renamed there must be renamed here too.
constexpr EncoderProcedure kFetch{"fetch",
                                  [](TestEncoder& e) -> Fault& { return e.fetch; },
                                  TestEncoder::kFetchFailed,
                                  {"preview", "preview of a region", "zoom"}};
constexpr EncoderProcedure kOpen{"open", [](TestEncoder& e) -> Fault& { return e.out.open; }, kJP2KInvalidArgument};
constexpr EncoderProcedure kWrite{"write", [](TestEncoder& e) -> Fault& { return e.out.write; }, kJP2KInvalidArgument};
constexpr EncoderProcedure kSeek{"seek", [](TestEncoder& e) -> Fault& { return e.out.seek; }, kJP2KInvalidArgument};
// The temporary stream stands in for memory.
constexpr EncoderProcedure kTemporaryProcedures[] = {
    {"temporary open", [](TestEncoder& e) -> Fault& { return e.temporary.open; }, kJP2KOutOfMemory},
    {"temporary read", [](TestEncoder& e) -> Fault& { return e.temporary.read; }, kJP2KOutOfMemory},
    {"temporary write", [](TestEncoder& e) -> Fault& { return e.temporary.write; }, kJP2KOutOfMemory},
    {"temporary seek", [](TestEncoder& e) -> Fault& { return e.temporary.seek; }, kJP2KOutOfMemory},
};

constexpr int kQuality = 60;
constexpr int kTileSize = 8;

// ---- Steps ----

bool Start(TestEncoder& encoder, CallLog& log) {
  return log.Do("initialisation", [&] { return encoder.Init(); });
}

// The outcome is not passed on, so the sequences go on to their later steps even after a failed
// compression, and those steps must cope with it.
void Compress(TestEncoder& encoder, CallLog& log) {
  log.Do("compression", [&] { return JP2KImageCompressImage(encoder.image.get()); });
}

void Write(TestEncoder& encoder, CallLog& log) {
  log.Ask("file", [&] {
    int length = 0;
    ThrowUnlessOk(JP2KImageEncodeImage(encoder.image.get(), kQuality, &length, nullptr));
    // The reported length goes in front of the bytes, so that a wrong length shows even if the
    // file itself is right.
    return U32(length) + encoder.out.data;
  });
}

void Estimate(TestEncoder& encoder, CallLog& log) {
  IJP2KImage* image = encoder.image.get();
  const bool isOptimised = log.Ask("estimate", [&] {
    int length = 0;
    float psnr = 0;
    // The PSNR is asked for, but only the length becomes part of the answer.
    ThrowUnlessOk(JP2KImageOptimizeImage(image, kQuality, &length, &psnr));
    return U32(length);
  });
  if (!isOptimised) return;  // Until then the sizes leave out the extra channels.
  // The four queries share one signature, which lets a single loop call them all.
  for (const auto query : {JP2KImageGetMinCodeStreamLength, JP2KImageGetMaxCodeStreamLength,
                           JP2KImageGetTransparencyCodeStreamSize, JP2KImageGetAlphaChannelCodeStreamSize}) {
    log.Ask("size", [&] {
      const int size = query(image);
      // A query returns a plain int, in which a negative value stands for failure. The reason is
      // then taken from the error recorded on the image.
      ThrowRecordedErrorUnless(size >= 0, image);
      return U32(size);
    });
  }
}

void Preview(TestEncoder& encoder, CallLog& log) {
  IJP2KImage* image = encoder.image.get();
  // Gathers the planes of all components of one tile at 8 bits. It is called inside each question,
  // after the library has reported success, so planes are not read after a failed preview.
  const auto planesOf = [&](int tile) {
    Picture planes;
    for (int c = 0; c < JP2KImageGetNumComponents(image); ++c) planes.push_back(OutputPlane(image, tile, c, 8));
    return Flatten(planes);
  };
  JP2KImageSetAlphaChannelsForPreview(image, 1, 1);
  log.Ask("preview", [&] {
    ThrowUnlessOk(JP2KImageGetPreviewData(image, 1));
    return planesOf(1);
  });
  // This reads tile 0 and the question before it tile 1, so planes left over from the first
  // preview cannot pass for the result of this one.
  log.Ask("preview of a region", [&] {
    ThrowUnlessOk(JP2KImageGetPreviewDataOfRegion(image, 0, 1, 7, 2, 8, 0, 0));
    return planesOf(0);
  });
}

void Zoom(TestEncoder& encoder, CallLog& log, float zoom) {
  log.Ask("zoom", [&] {
    int width = 0;
    int height = 0;
    IJP2KImageData* zoomed = JP2KImageZoom(encoder.image.get(), 0, 0, zoom, 1, 7, 2, 8, &width, &height);
    ThrowRecordedErrorUnless(zoomed != nullptr, encoder.image.get());
    // The null test comes first, so only a real object gets an owner. That owner is a temporary
    // which lasts until the end of the statement, so the samples are flattened before the image
    // data is destroyed.
    return Flatten(SamplesOf(Own(zoomed, JP2KImageDataDestroy).get(), 1, 8));
  });
}

// ---- Sequences ----

void Whole(TestEncoder& encoder, CallLog& log) {
  if (!Start(encoder, log)) return;
  Compress(encoder, log);
  Write(encoder, log);
}

void LegacyAndEachTileCompressed(TestEncoder& encoder, CallLog& log) {
  if (!log.Do("initialisation", [&] { return encoder.InitLegacy(); })) return;
  // The two indices match the two tiles of MakeEncoder. Both must be compressed before Write puts
  // out the file, yet a failure of the first does not keep the second from being tried.
  for (const int tile : {0, 1}) log.Do("compression", [&] { return JP2KImageCompressTile(encoder.image.get(), tile); });
  Write(encoder, log);
}

void TileByTile(TestEncoder& encoder, CallLog& log) {
  if (!Start(encoder, log)) return;
  IJP2KImage* image = encoder.image.get();
  // The headers have to be in the stream before any tile, and the tiles follow in order.
  log.Do("headers", [&] { return JP2KImageWriteJPXHeaders(image, nullptr); });
  log.Do("first tile", [&] { return JP2KImageCompressAndWriteTile(image, 0, nullptr); });
  // Only the last tile's call hands over the output as an answer, because the file is not complete
  // before it.
  log.Ask("file", [&] {
    ThrowUnlessOk(JP2KImageCompressAndWriteTile(image, 1, nullptr));
    return encoder.out.data;
  });
}

void Interactive(TestEncoder& encoder, CallLog& log) {
  if (!Start(encoder, log)) return;
  Compress(encoder, log);
  Estimate(encoder, log);
  Preview(encoder, log);
  // One factor shrinks and one enlarges. Writing comes last, so the file also shows whether
  // estimates, previews and zooms left the coded data intact.
  for (const float zoom : {0.5F, 2.0F}) Zoom(encoder, log, zoom);
  Write(encoder, log);
}

// Pages that hold little more than one tile-component make a small picture spill as a large one does.
void Spilling(TestEncoder& encoder, CallLog& log) {
  if (!Start(encoder, log)) return;
  // Set before Compress, so that the pages are already small when the first coded data arrives.
  // This is what brings the temporary stream into use, and why only this sequence has its
  // procedures fail.
  bMgr.ChangeMaxBufSize(kCodedDataBuffer, 80);
  bMgr.ChangeMaxBufSize(kHullBuffer, 1000);
  bMgr.ChangeMaxBufSize(kCodeBlockInfoBuffer, 1000);
  Compress(encoder, log);
  Estimate(encoder, log);
  Preview(encoder, log);
  Write(encoder, log);
}

// ---- Options ----

void Lossless(TestEncoder& encoder) { encoder.options->layers = 2; }

// Sets no rate mode, so the quality acts without one.
void Quantised(TestEncoder& encoder) {
  encoder.options->irreversible = 1;
  encoder.options->quality = kQuality;
}

void ByQuality(TestEncoder& encoder) { encoder.options->rateMode = kJP2KRateQuality; }

void ByTargetSize(TestEncoder& encoder) {
  encoder.options->rateMode = kJP2KRateTargetSize;
  encoder.options->targetSize = 330;
}

void ByFileSize(TestEncoder& encoder) {
  encoder.options->rateMode = kJP2KRateFileSize;
  encoder.options->fileSize = 330;
  encoder.options->progressionOrder = kJP2KOrderCPRL;
  // With no temporary stream to spill into, the encoder has to keep its data in memory.
  encoder.withTemporary = false;
}

void ByPSNRFromPixels(TestEncoder& encoder) {
  encoder.options->rateMode = kJP2KRatePSNR;
  encoder.options->irreversible = 1;
  // Swaps the sample callback for one that delivers pixels, with the components interleaved,
  // instead of separate planes.
  encoder.sampleProcs.GetInterleavedTile = TestEncoder::GetInterleavedTile;
}

void ByBitRateIntoPipe(TestEncoder& encoder) {
  encoder.options->rateMode = kJP2KRateColorBitsPerPixel;
  encoder.options->colorBitsPerPixel = 4;
  encoder.options->progressionOrder = kJP2KOrderLRCP;
  // Since this output cannot seek, the test skips the failures of seek for the rows that use it.
  encoder.out.seekable = false;
}

// Grey, transparency, and a mask.
template <JP2KROICodingMethod method>
void WithRegionAndAlpha(TestEncoder& encoder) {
  JP2KEncOpt& options = *encoder.options;
  options.rateMode = kJP2KRateQuality;
  // The three components are no colours, and a component transform would mix grey, transparency
  // and mask.
  options.componentTransform = 0;
  // The shared 1 means different things: one colour channel, component 1 as the transparency, and
  // two flags switched on.
  options.numColorChannels = options.hasTransparency = options.transparencyComponent = options.hasROI = 1;
  options.terminateEachPass = options.useSOP = options.useEPH = 1;
  options.roiComponent = 2;
  options.roiMethod = method;
  // This needs a source of three components. The patch starts at column 2 and is 8 wide, so it
  // crosses the tile edge at column 8 and touches both tiles.
  Paste(MakeFlat(kTileSize, 5, 8, 0), 2, 0, encoder.source[2]);
}

// `adjust` changes the encoder before initialisation, and `run` makes the calls. The component
// count must suit `adjust`: WithRegionAndAlpha needs 3.
struct Scenario {
  const char* name;
  int components;
  void (*adjust)(TestEncoder&);
  void (*run)(TestEncoder&, CallLog&);
};

constexpr Scenario kScenarios[] = {
    {"Lossless", 3, Lossless, Whole},
    {"LegacyProcedures", 1, ByQuality, LegacyAndEachTileCompressed},
    {"TargetSize", 1, ByTargetSize, Whole},
    {"FileSizeInMemory", 1, ByFileSize, Whole},
    {"RegionByMaxShift", 3, WithRegionAndAlpha<kJP2KROIMaxShift>, Whole},
    {"IntoPipe", 1, ByBitRateIntoPipe, Whole},
    {"TileByTile", 3, WithRegionAndAlpha<kJP2KROIMaxShift>, TileByTile},
    {"TileByTileIntoPipe", 1, ByBitRateIntoPipe, TileByTile},
    {"PreviewsWithoutRateControl", 1, Quantised, Interactive},
    {"PreviewsAtTargetSize", 1, ByTargetSize, Interactive},
    {"PreviewsAtPSNR", 3, ByPSNRFromPixels, Interactive},
    {"PreviewsOfRegionAndAlpha", 3, WithRegionAndAlpha<kJP2KROIRateWeighting>, Interactive},
    {"Spilling", 3, WithRegionAndAlpha<kJP2KROIRateWeighting>, Spilling},
};

// The calls are made for their side effect on the tolerances alone, and their results are dropped.
void RestoreRateTolerances() {
  // A test that succeeds restores them.
  OptimalityReached(1, 1, 2, 1);
  OptimalityReached(1.0F, 1.0F, 2, 1, false);
}

// Each run of a sweep gets an encoder of its own, so that the nth call of a procedure is the same
// call in every run and the results can be compared.
class EncodeFailure : public HostTest, public testing::WithParamInterface<Scenario> {
 protected:
  // Two tiles. The tolerances of rate control carry over from one search to the next, and so each host starts from
  // the same ones.
  static std::unique_ptr<TestEncoder> MakeEncoder() {
    RestoreRateTolerances();
    // Twelve columns in tiles of 8 make one tile of 8 columns and one of 4.
    auto encoder = std::make_unique<TestEncoder>(MakeScene(12, kTileSize, GetParam().components), kTileSize, kTileSize);
    // Set before `adjust`, so that a row could still override it.
    encoder->options->levels = 1;
    GetParam().adjust(*encoder);
    return encoder;
  }

  const FailureSweep<TestEncoder> mSweep{MakeEncoder, GetParam().run};
};

TEST_P(EncodeFailure, OfMemoryGivesAnErrorOrTheRightResult) {
  mSweep.ExpectErrorOrRightResult(kAllocation<TestEncoder>);
  mSweep.ExpectErrorOrRightResult(kLock<TestEncoder>);
}

TEST_P(EncodeFailure, OfStreamsOrSamplesGivesAnErrorOrTheRightResult) {
  for (const EncoderProcedure& procedure : {kFetch, kOpen, kWrite}) mSweep.ExpectErrorOrRightResult(procedure);
  // Builds an encoder just to read the flag, which `adjust` may have cleared.
  if (MakeEncoder()->out.seekable) mSweep.ExpectErrorOrRightResult(kSeek);
  // The other sequences keep the usual page sizes, so the temporary stream is put to the test only
  // where pages are made to spill.
  if (GetParam().run != Spilling) return;
  for (const EncoderProcedure& procedure : kTemporaryProcedures) mSweep.ExpectErrorOrRightResult(procedure);
}

INSTANTIATE_TEST_SUITE_P(Sequences, EncodeFailure, testing::ValuesIn(kScenarios), RowName());

}  // namespace
