/*
 * Follows images from creation through failure and repeated initialisation to destruction, using
 * the in-memory hosts of the test support. The first tests pin what callers see: the value each
 * entry returns on failure, the error record that outlasts it, and exceptions of the host turned
 * into codes. Others cover legacy hosts, a second initialisation and the ownership of encoding
 * options. The last two swap in a memory table that notes freed blocks, and compare their
 * positions to check the order of teardown.
 */
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "image/image.h"
#include "support/codec.h"
#include "support/fixture.h"

namespace {

using ImageLifeTest = HostTest;

TEST_F(ImageLifeTest, AnImageThatIsNotInitialisedGivesEachKindOfFailureValue) {
  const auto owner = Own(JP2KImageCreate(), JP2KImageDestroy);
  IJP2KImage* image = owner.get();
  // The record is read straight after this call, before the failures below can write to it: an
  // unsupported entry returns its code but records nothing.
  EXPECT_EQ(JP2KImagePlay(image, 0, 0, 0), kJP2KNotSupported);
  EXPECT_EQ(JP2KImageGetErrorDetails(image).code, kJP2KOk);
  EXPECT_EQ(JP2KImageGetBitDepths(image), nullptr);
  EXPECT_EQ(JP2KImageGetTileComponent(image, 0, 0), nullptr);
  EXPECT_EQ(JP2KImageGetStreamProcsEx(image), nullptr);

  // A failure of the library's own is recorded without a word; only a foreign exception prints a line.
  testing::internal::CaptureStdout();
  EXPECT_EQ(JP2KImageGetColorSpecList(image), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // An entry that returns no code has a failure value that fits its type, such as 0, -1, null or
  // an enumerator, so the cause has to be read from the error record.
  EXPECT_EQ(JP2KImageXMLPresent(image), 0);
  EXPECT_EQ(JP2KImageGetNumXMLBoxes(image), -1);
  EXPECT_EQ(JP2KImageGetPalette(image), nullptr);
  EXPECT_EQ(JP2KImageGetComponentType(image, 0), kJP2KChannelUnspecified);
  EXPECT_EQ(JP2KImageGetTransparencyType(image), kJP2KTransparencyOther);
  EXPECT_EQ(JP2KImageEstimateSizeofRegionToDecode(image, 0, 1 << 24, {0, 0, 8, 8}).width, 0);
  EXPECT_EQ(JP2KImageDecodeTilePlanar(image, 0, 0, 8, 255, 0), kJP2KInvalidArgument);
  EXPECT_EQ(JP2KImageCompressImage(image), kJP2KInvalidArgument);
  EXPECT_EQ(JP2KImageGetErrorDetails(image).code, kJP2KInvalidArgument);
}

TEST_F(ImageLifeTest, TheErrorRecordKeepsTheLastFailure) {
  TestDecoder decoder(Encode(MakeScene(16, 16)));
  IJP2KImage* image = decoder.Open();
  EXPECT_EQ(JP2KImageGetErrorDetails(image).line, -1);

  // The allocation fails once, so the same call works when repeated. The record must still show
  // the first try, because a success does not clear it.
  gHost.allocation.FailAt(1);
  EXPECT_EQ(JP2KImageDecodeTilePlanar(image, 0, 5, 8, 255, 0), kJP2KOutOfMemory);
  EXPECT_EQ(JP2KImageDecodeTilePlanar(image, 0, 5, 8, 255, 0), kJP2KOk);
  const IJP2KException error = JP2KImageGetErrorDetails(image);
  EXPECT_EQ(error.code, kJP2KOutOfMemory);
  EXPECT_STREQ(error.file, "../../source/common/src/JP2KMemFuncDefs");
  EXPECT_EQ(error.severity, kJP2KSeverityFatal);
}

TEST_F(ImageLifeTest, AnExceptionOfTheHostDoesNotCrossTheInterface) {
  JP2KStreamProcsEx throwing = gStreamProcs;
  throwing.Read = [](void*, unsigned char*, unsigned int) -> int { throw std::runtime_error("the host's own"); };
  TestDecoder decoder(Encode(MakeScene(8, 8)));
  IJP2KImage* image = decoder.image.get();
  // The answer 0 also means "not such a file"; only the record tells that the host threw. The
  // initialisation below returns the code itself.
  EXPECT_EQ(JP2KImageFileIsJP2KEx(image, &decoder.in, &throwing), 0);
  EXPECT_EQ(JP2KImageGetErrorDetails(image).code, kJP2KUnknownException);
  EXPECT_EQ(JP2KImageInitDecoderEx(image, &decoder.in, &throwing, decoder.options.get(), nullptr),
            kJP2KUnknownException);
  decoder.image.reset();
}

TEST_F(ImageLifeTest, ACloseThatThrowsFailsTheCallAndLeavesTheImageToBeDestroyed) {
  JP2KStreamProcsEx throwing = gStreamProcs;
  // The stream is really closed before the throw, so the exception is the only thing that goes
  // wrong.
  throwing.CloseStm = [](void* handle) -> int {
    gStreamProcs.CloseStm(handle);
    throw std::runtime_error("the host's own");
  };
  TestDecoder decoder(Encode(MakeScene(8, 8)));
  IJP2KImage* image = decoder.image.get();
  // The file is valid, but closing it is part of the test for its type, so the throw turns the
  // answer into 0.
  EXPECT_EQ(JP2KImageFileIsJP2KEx(image, &decoder.in, &throwing), 0);
  EXPECT_EQ(JP2KImageGetErrorDetails(image).code, kJP2KUnknownException);

  ASSERT_EQ(JP2KImageInitDecoderEx(image, &decoder.in, &throwing, decoder.options.get(), nullptr), kJP2KOk);
  // The stream stays open from initialisation until here, where closing it throws. The image
  // object survives the failed call: it behaves as uninitialised, and a second Destroy succeeds.
  EXPECT_EQ(JP2KImageDestroy(image), kJP2KUnknownException);
  EXPECT_EQ(JP2KImageDecodeTilePlanar(image, 0, 0, 8, 255, 0), kJP2KInvalidArgument);
  // `release` keeps the owner from destroying the image once more.
  EXPECT_EQ(JP2KImageDestroy(decoder.image.release()), kJP2KOk);
}

TEST_F(ImageLifeTest, BothFileTypeTestsNeedTwelveBytesOfASignature) {
  const Bytes codestream = {0xFF, 0x4F, 0xFF, 0x51, 0, 41, 0, 0, 0, 0, 0, 1};
  // The rows come in pairs: the second is the first without its last byte, so eleven bytes are too
  // few, and the fourth differs from the third in its last byte alone.
  const std::pair<Bytes, int> cases[] = {
      {codestream, 1},
      {Bytes(codestream.begin(), codestream.end() - 1), 0},
      {{0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A}, 1},
      {{0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0D}, 0},
  };
  const auto image = Own(JP2KImageCreate(), JP2KImageDestroy);
  for (const auto& [bytes, answer] : cases) {
    MemoryStream stream(bytes);
    stream.readLimit = 5;
    EXPECT_EQ(JP2KImageFileIsJP2KEx(image.get(), &stream, &gStreamProcs), answer);
    EXPECT_EQ(JP2KImageFileIsJP2K(image.get(), &stream, &gLegacyStreamProcs), answer);
    // The failure has to persist, since each of the two calls below opens the stream for itself.
    // The stream is made anew for each case, so the fault does not reach the next one.
    stream.open.FailAt(1, /*persistent=*/true);
    EXPECT_EQ(JP2KImageFileIsJP2KEx(image.get(), &stream, &gStreamProcs), 0);
    EXPECT_EQ(JP2KImageFileIsJP2K(image.get(), &stream, &gLegacyStreamProcs), 0);
  }
}

TEST_F(ImageLifeTest, ALegacyHostGetsItsOwnStreamsAndTablesBack) {
  // The getters below must hand back the very pointers that the host passed in, not those of any
  // wrapper the library puts around them.
  JP2KLibInit(&gLegacyMemoryProcs);
  const Picture source = MakeScene(20, 12);
  TestEncoder encoder(source);
  ASSERT_EQ(encoder.InitLegacy(), kJP2KOk);
  EXPECT_EQ(JP2KImageGetCodeStream(encoder.image.get()), &encoder.out);
  EXPECT_EQ(JP2KImageGetTempFileStream(encoder.image.get()), &encoder.temporary);
  EXPECT_EQ(JP2KImageGetMemObj(encoder.image.get()), &gLegacyMemoryProcs);
  ASSERT_EQ(encoder.EncodeWhole(), kJP2KOk);

  TestDecoder decoder(encoder.out.data);
  ASSERT_EQ(decoder.InitLegacy(), kJP2KOk);
  EXPECT_EQ(JP2KImageGetCodeStream(decoder.image.get()), &decoder.in);
  EXPECT_EQ(JP2KImageGetTempFileStream(decoder.image.get()), nullptr);
  EXPECT_EQ(JP2KImageGetStreamProcs(decoder.image.get()), &gLegacyStreamProcs);
  EXPECT_EQ(decoder.DecodeAll(5, 8), source);
}

TEST_F(ImageLifeTest, InitialisingAgainReleasesTheEarlierStateAndResetsTheSettings) {
  const Picture source = MakeScene(20, 12);
  TestDecoder decoder(Encode(source));
  ASSERT_EQ(decoder.InitLegacy(), kJP2KOk);
  IJP2KImage* image = decoder.image.get();
  EXPECT_EQ(JP2KImageSetOrientationForDecode(image, kJP2KTurn90), kJP2KOk);
  // A refused angle leaves the earlier setting in place.
  EXPECT_EQ(JP2KImageSetOrientationForDecode(image, 45), kJP2KInvalidArgument);
  EXPECT_EQ(JP2KImageGetOrientationForDecode(image), kJP2KTurn90);
  JP2KImageIncrementalDecodingIsRequired(image);
  // Decoding a tile gives the image state that the second initialisation has to release.
  decoder.DecodeTile(0, 2, 8);

  ASSERT_EQ(decoder.Init(), kJP2KOk);
  EXPECT_EQ(JP2KImageGetStreamProcs(image), nullptr);
  EXPECT_EQ(JP2KImageIncrementalDecodingIsEnabled(image), 0);
  // Had the quarter turn survived, the picture would come out 12 by 20 and not match the source of
  // 20 by 12.
  EXPECT_EQ(decoder.DecodeAll(5, 8), source);
}

TEST_F(ImageLifeTest, ATileComponentNeverOwnsOptionsThatTheHostSets) {
  const auto hostOptions = Own(JP2KEncOptCreate(), JP2KEncOptDestroy);
  TestEncoder encoder(MakeScene(20, 12, 4), 16, 16);
  ASSERT_EQ(encoder.Init(), kJP2KOk);
  // A width of 20 in tiles of 16 makes two tiles, 0 and 1, and the components are 0 to 3, so tile
  // 2 and component 4 do not exist. Tile 1 is 20 - 16 = 4 wide.
  EXPECT_EQ(JP2KImageGetTileComponent(encoder.image.get(), 2, 0), nullptr);
  EXPECT_EQ(JP2KImageGetTileComponent(encoder.image.get(), 0, 4), nullptr);
  IJP2KTileComponent* extra = JP2KImageGetTileComponent(encoder.image.get(), 1, 3);
  EXPECT_EQ(JP2KTileComponentGetWidth(extra), 4);
  EXPECT_NE(JP2KTileComponentGetEncOpt(extra), encoder.options.get());

  // With 0 as the last argument the component refers to the host's object; with 1 it goes back to
  // the image's options, whatever is passed. Both objects keep their own owners here, so a
  // component that destroyed either would cause a double free.
  JP2KTileComponentSetEncodeOptions(extra, hostOptions.get(), 0);
  EXPECT_EQ(JP2KTileComponentGetEncOpt(extra), hostOptions.get());
  JP2KTileComponentSetEncodeOptions(extra, hostOptions.get(), 1);
  EXPECT_EQ(JP2KTileComponentGetEncOpt(extra), encoder.options.get());
}

}  // namespace

namespace {

// The addresses are only compared, never followed, since their blocks are gone by then.
std::vector<const void*> gFreed;

void RecordingFree(void* block) {
  gFreed.push_back(block);
  gMemoryProcs.Free(block);
}

// Destroys the image with a host that notes each block it is given back, in order.
template <class Owner>
void DestroyRecordingFrees(Owner& image) {
  // The copy differs from the usual table in `Free` alone. The usual table is put back before this
  // local one goes out of scope.
  JP2KMemObjEx recording = gMemoryProcs;
  recording.Free = RecordingFree;
  gFreed.clear();
  JP2KLibInitEx(&recording);
  image.reset();
  JP2KLibInitEx(&gMemoryProcs);
}

// Where `block` stands among the blocks freed; -1 if it was not freed.
long FreedAt(const void* block) {
  // As -1 is less than any position, a block that was never freed would pass as the earlier one in
  // a comparison; the tests therefore also check that the first block's position is at least 0.
  const auto found = std::find(gFreed.begin(), gFreed.end(), block);
  return found == gFreed.end() ? -1 : found - gFreed.begin();
}

TEST_F(ImageLifeTest, ADecoderIsTornDownInItsFixedOrder) {
  // The client's progress table gives the image a progress handler, and incremental decoding makes
  // the tile-component keep its lower resolution, so that both exist to be freed.
  JP2KProgressProcs progress{};
  JP2KClientProcs client{&progress, nullptr};
  TestDecoder decoder(Encode(MakeScene(20, 12)));
  IJP2KImage* image = decoder.image.get();
  ASSERT_EQ(JP2KImageInitDecoderEx(image, &decoder.in, &gStreamProcs, decoder.options.get(), &client), kJP2KOk);
  JP2KImageIncrementalDecodingIsRequired(image);
  decoder.DecodeTile(0, 2, 8);
  const IJP2KTileComponent& tileComponent = image->TileComponent(0, 0);
  // The addresses are copied now because `tileComponent` refers into the image and dangles once
  // that is destroyed.
  const void* geometry = tileComponent.mTileGeometry;
  const void* params = tileComponent.mDecodeParams;
  const void* lowerRes = tileComponent.mLowerResImage;
  const void* output = tileComponent.mOutputImage;
  const void* cache = image->mCStmCache;
  const void* handler = image->mProgress;
  ASSERT_NE(lowerRes, nullptr);

  DestroyRecordingFrees(decoder.image);

  // A tile-component: its planes, its geometry, then what decoding has built; the image: its read cache, the progress
  // handler, then its pools.
  EXPECT_LT(FreedAt(output), FreedAt(geometry));
  EXPECT_LT(FreedAt(geometry), FreedAt(params));
  EXPECT_LT(FreedAt(params), FreedAt(lowerRes));
  EXPECT_EQ(FreedAt(handler), FreedAt(cache) + 1);
  // Together with the chain of comparisons above, this proves that all four blocks of the
  // tile-component were freed.
  EXPECT_GE(FreedAt(output), 0);
}

TEST_F(ImageLifeTest, AnEncoderReleasesItsSampleFetcherBeforeTheSamples) {
  TestEncoder encoder(MakeScene(20, 12));
  ASSERT_EQ(encoder.Init(), kJP2KOk);
  IJP2KImage* image = encoder.image.get();
  ASSERT_EQ(JP2KImageCompressImage(image), kJP2KOk);
  // Both are noted after compression, while the image still holds them.
  const void* fetcher = image->mImageInput;
  const void* planes = image->mCompBufs;
  ASSERT_NE(planes, nullptr);

  DestroyRecordingFrees(encoder.image);

  EXPECT_GE(FreedAt(fetcher), 0);
  EXPECT_LT(FreedAt(fetcher), FreedAt(planes));
}

}  // namespace
