#include <functional>

#include "jp2k/jp2k.h"
#include "support/fixture.h"

namespace {

using Misuse = HostTest;

template <class Result>
struct NullCall {
  const char* call;
  std::function<Result()> run;
  Result expected;
};

template <class Result, class Run>
NullCall<Result> Case(Run run, Result expected, const char* call) {
  return {call, run, expected};
}

// A call of an entry, given NULL, and the failure value that it is to give.
#define GIVES(call, expected) Case<int>([] { return call; }, expected, #call)
#define GIVES_NULL(call) Case<const void*>([] { return call; }, nullptr, #call)

// Every entry that takes an image, given NULL, gives the failure value its header names, and touches nothing.
TEST_F(Misuse, EveryImageEntryGivenNullGivesItsFailureValue) {
  const NullCall<int> counts[] = {
      GIVES(JP2KImageDestroy(nullptr), kJP2KOk),
      GIVES(JP2KImageInitDecoderEx(nullptr, nullptr, &gStreamProcs, nullptr, nullptr), kJP2KInvalidArgument),
      GIVES(JP2KImageInitDecoder(nullptr, nullptr, &gLegacyStreamProcs, nullptr, nullptr), kJP2KInvalidArgument),
      GIVES(JP2KImageSetOrientationForDecode(nullptr, kJP2KUpright), kJP2KInvalidArgument),
      GIVES(JP2KImageDecodeTilePlanar(nullptr, 0, 0, 8, 255, 0), kJP2KInvalidArgument),
      GIVES(JP2KImageDecodeTileInterleaved(nullptr, 0, 0, 8, 255, 0, nullptr), kJP2KInvalidArgument),
      GIVES(JP2KImageDecodeTileInterleavedIncremental(nullptr, 0, 0, 8, 255, 0, nullptr, nullptr),
            kJP2KInvalidArgument),
      GIVES(JP2KImageDecodeImageWithoutSeeking(nullptr, 8, 255, 0), kJP2KInvalidArgument),
      GIVES(JP2KImageGetInterleavedColorData(nullptr, 8, 0, nullptr), kJP2KInvalidArgument),
      GIVES(JP2KImageDecodeImageRegion(nullptr, 0, 8, 255, 0, nullptr, nullptr), kJP2KInvalidArgument),
      GIVES(JP2KImageInitEncoderEx(nullptr, nullptr, nullptr, nullptr, &gStreamProcs, nullptr), kJP2KInvalidArgument),
      GIVES(JP2KImageInitEncoder(nullptr, nullptr, nullptr, nullptr, &gLegacyStreamProcs, nullptr),
            kJP2KInvalidArgument),
      GIVES(JP2KImageCompressImage(nullptr), kJP2KInvalidArgument),
      GIVES(JP2KImageCompressTile(nullptr, 0), kJP2KInvalidArgument),
      GIVES(JP2KImageEncodeImage(nullptr, 50, nullptr, nullptr), kJP2KInvalidArgument),
      GIVES(JP2KImageWriteJPXHeaders(nullptr, nullptr), kJP2KInvalidArgument),
      GIVES(JP2KImageCompressAndWriteTile(nullptr, 0, nullptr), kJP2KInvalidArgument),
      GIVES(JP2KImageOptimizeImage(nullptr, 50, nullptr, nullptr), kJP2KInvalidArgument),
      GIVES(JP2KImageGetDecodedImage(nullptr, 50, nullptr, nullptr), kJP2KInvalidArgument),
      GIVES(JP2KImageGetPreviewData(nullptr, 0), kJP2KInvalidArgument),
      GIVES(JP2KImageGetPreviewDataOfRegion(nullptr, 0, 0, 8, 0, 8, 0, 0), kJP2KInvalidArgument),
      GIVES(JP2KImagePlay(nullptr, 0, 0, 0), kJP2KInvalidArgument),
      GIVES(JP2KImageClipImageRegion(nullptr, 0, JP2KRect{}), kJP2KInvalidArgument),
      GIVES(JP2KImageGetNumComponents(nullptr), 0),
      GIVES(JP2KImageGetNumTiles(nullptr), 0),
      GIVES(JP2KImageGetNumTileComps(nullptr), 0),
      GIVES(JP2KImageGetMaxRes(nullptr), 0),
      GIVES(JP2KImageGetNumQualitySteps(nullptr), 0),
      GIVES(JP2KImageFileIsJP2KEx(nullptr, nullptr, &gStreamProcs), 0),
      GIVES(JP2KImageFileIsJP2K(nullptr, nullptr, &gLegacyStreamProcs), 0),
      GIVES(JP2KImageIncrementalDecodingIsEnabled(nullptr), 0),
      GIVES(JP2KImageCompletedDecoding(nullptr), 0),
      GIVES(JP2KImagePalettePresent(nullptr), 0),
      GIVES(JP2KImageTransparencyChannelPresent(nullptr), 0),
      GIVES(JP2KImageGlobalTransparencyChannelPresent(nullptr), 0),
      GIVES(JP2KImageResolutionInfoPresent(nullptr), 0),
      GIVES(JP2KImageXMLPresent(nullptr), 0),
      GIVES(JP2KImageUUIDPresent(nullptr), 0),
      GIVES(JP2KImageIsGMLDataPresent(nullptr), 0),
      GIVES(JP2KImageGetMaxCodeStreamLength(nullptr), -1),
      GIVES(JP2KImageGetMinCodeStreamLength(nullptr), -1),
      GIVES(JP2KImageGetTransparencyCodeStreamSize(nullptr), -1),
      GIVES(JP2KImageGetAlphaChannelCodeStreamSize(nullptr), -1),
      GIVES(JP2KImageUpdateCodestreamSize(nullptr, 0, 0, 0), -1),
      GIVES(JP2KImageNumProgresionStepsInCompressImage(nullptr), -1),
      GIVES(JP2KImageNumProgressionStepsInEncodeImage(nullptr), -1),
      GIVES(JP2KImageGetNumColorChannels(nullptr), -1),
      GIVES(JP2KImageGetChannelIndex(nullptr, 0), -1),
      GIVES(JP2KImageGetTransparencyChannelNum(nullptr, 0), -1),
      GIVES(JP2KImageGetGlobalTransparencyChannelNum(nullptr), -1),
      GIVES(JP2KImageGetNumXMLBoxes(nullptr), -1),
      GIVES(JP2KImageGetNumUUIDBoxes(nullptr), -1),
      GIVES(JP2KImageGetOrientationForDecode(nullptr), kJP2KUpright),
      GIVES(JP2KImageGetComponentType(nullptr, 0), kJP2KChannelUnspecified),
      GIVES(JP2KImageGetTransparencyType(nullptr), kJP2KTransparencyOther),
      GIVES(JP2KImageGetErrorDetails(nullptr).code, kJP2KInvalidArgument),
      GIVES(JP2KImageEstimateSizeofRegionToDecode(nullptr, 0, 1U << 24, JP2KRect{0, 0, 8, 8}).width, 0),
  };
  for (const auto& [call, run, expected] : counts) EXPECT_EQ(run(), expected) << call;

  const NullCall<const void*> pointers[] = {
      GIVES_NULL(JP2KImageGetGeometryParams(nullptr)),
      GIVES_NULL(JP2KImageGetBitDepths(nullptr)),
      GIVES_NULL(JP2KImageGetTileComponent(nullptr, 0, 0)),
      GIVES_NULL(JP2KImageGetEncodeOptions(nullptr)),
      GIVES_NULL(JP2KImageGetDecodeOptions(nullptr)),
      GIVES_NULL(JP2KImageGetCodeStream(nullptr)),
      GIVES_NULL(JP2KImageGetTempFileStream(nullptr)),
      GIVES_NULL(JP2KImageGetStreamProcsEx(nullptr)),
      GIVES_NULL(JP2KImageGetStreamProcs(nullptr)),
      GIVES_NULL(JP2KImageGetMemObjEx(nullptr)),
      GIVES_NULL(JP2KImageGetMemObj(nullptr)),
      GIVES_NULL(JP2KImageGetClientData(nullptr)),
      GIVES_NULL(JP2KImageFindQualityNumbersEmbedded(nullptr, nullptr)),
      GIVES_NULL(JP2KImageZoom(nullptr, 0, 0, 1.0F, 0, 8, 0, 8, nullptr, nullptr)),
      GIVES_NULL(JP2KImageGetColorSpecList(nullptr)),
      GIVES_NULL(JP2KImageGetICCProfile(nullptr)),
      GIVES_NULL(JP2KImageGetPalette(nullptr)),
      GIVES_NULL(JP2KImageGetChromaKey(nullptr)),
      GIVES_NULL(JP2KImageGetXMLBoxes(nullptr)),
      GIVES_NULL(JP2KImageGetUUIDBoxes(nullptr)),
      GIVES_NULL(JP2KImageGetGMLData(nullptr)),
  };
  for (const auto& [call, run, expected] : pointers) EXPECT_EQ(run(), expected) << call;

  JP2KImageIncrementalDecodingIsRequired(nullptr);
  JP2KImageSkipDecodingOfAlphaChannels(nullptr);
  JP2KImageSetAlphaChannelsForPreview(nullptr, 1, 1);
}

#undef GIVES
#undef GIVES_NULL

// Before JP2KLibInitEx and after JP2KLibShutDown there is no memory to make anything of.
TEST_F(Misuse, NothingIsMadeWithoutTheHostsMemoryProcedures) {
  IJP2KImageData* data = JP2KImageDataCreate();
  JP2KLibShutDown();
  const std::function<const void*()> creators[] = {
      [] { return JP2KImageCreate(); },         [] { return JP2KEncOptCreate(); },
      [] { return JP2KDecOptCreate(); },        [] { return JP2KImageDataCreate(); },
      [] { return JP2KImageGeometryCreate(); }, [] { return JP2KTileGeometryCreate(); },
  };
  for (const auto& create : creators) EXPECT_EQ(create(), nullptr);
  EXPECT_EQ(JP2KImageDataInit(data, 4, 4, 1, kJP2KIntegerSamples, nullptr), kJP2KInvalidArgument);

  JP2KLibInitEx(&gMemoryProcs);
  JP2KImageDataDestroy(data);
}

}  // namespace
