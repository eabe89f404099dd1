/*
 * Calls entries of the library with NULL, with a geometry that was never filled, or with no memory
 * procedures in force, and checks that the calls give their failure values and return. A macro
 * turns a call into a row of its text, a closure and the expected value; rows of one result type
 * form a table, which a loop then runs. Calls with no result to compare stand alone after the
 * tables. The geometry fixture checks in its destructor that the rectangle and the integers lent
 * to the entries kept their values. The last two tests concern the memory procedures: one takes
 * them away, and must put them back before it frees what it holds.
 */
#include <functional>

#include "geometry/rect.h"
#include "jp2k/jp2k.h"
#include "support/fixture.h"

namespace {

using Misuse = HostTest;

// One row of a table. The closures of two rows have different types, so std::function hides them
// and lets one array hold calls of unrelated entries, as long as their results convert to the same
// Result.
template <class Result>
struct NullCall {
  // Points to the literal that the macro makes of the call's own text, so it needs no owner.
  const char* call;
  // Makes the call when the loop reaches the row, not when the table is built. The macros capture
  // by reference, so a row must not outlive the test's locals that it names.
  std::function<Result()> run;
  Result expected;
};

// Result is named by the caller and Run is deduced, so the entry's own type need not match: an
// enumerator or a member of a returned record becomes an int, and a typed pointer becomes a const
// void*.
template <class Result, class Run>
NullCall<Result> Case(Run run, Result expected, const char* call) {
  // Fills the row by position, so these three must stay in the order of the fields of NullCall;
  // the loops unpack them in that order too.
  return {call, run, expected};
}

// A call of an entry, given NULL, and the failure value that it is to give.
#define GIVES(call, expected) Case<int>([&] { return call; }, expected, #call)
// The macros are variadic in effect only inside the call's own parentheses: a comma in a bare
// braced list would split the argument.
#define GIVES_NULL(call) Case<const void*>([&] { return call; }, nullptr, #call)
// Names kNoRect before its declaration, which works because the name is looked up where the macro
// is used.
#define GIVES_NO_RECT(call) Case<JP2KRect>([&] { return call; }, kNoRect, #call)

// Differs from a zeroed rectangle, so an entry that answered with JP2KRect{} would fail its row.
constexpr JP2KRect kNoRect{-1, -1, -1, -1};

// Every entry that takes an image, given NULL, gives the failure value its header names, and touches nothing.
TEST_F(Misuse, EveryImageEntryGivenNullGivesItsFailureValue) {
  // The failure value depends on the entry, not just on its kind. Destroying NULL succeeds; of the
  // counts, JP2KImageGetNumComponents gives 0 while JP2KImageGetNumColorChannels gives -1; and
  // entries that return a record are judged by one member, such as code or width. A new row needs
  // the value of its own entry, not that of its neighbour.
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
  // EXPECT_EQ carries on after a mismatch, so one run reports all the rows that are wrong, each
  // with the text of its call.
  for (const auto& [call, run, expected] : counts) EXPECT_EQ(run(), expected) << call;

  // Pointers to objects convert to const void* by themselves, whatever their type. An entry that
  // returned a pointer to a function would not fit this table.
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

  // There is no result to compare here: the test passes these calls by getting through them, since
  // going through NULL would normally end the program.
  JP2KImageIncrementalDecodingIsRequired(nullptr);
  JP2KImageSkipDecodingOfAlphaChannels(nullptr);
  JP2KImageSetAlphaChannelsForPreview(nullptr, 1, 1);
}

// A filled geometry of one component, 64 by 48 in tiles of 32 by 32; an empty one; and what the entries are to leave
// alone when they refuse.
class GeometryMisuse : public HostTest {
 protected:
  // The members below are initialised before this body runs, so mGeometry and mValues are ready.
  // EXPECT is used because a fatal assertion returns from its function and cannot stand in a
  // constructor.
  GeometryMisuse() { EXPECT_EQ(JP2KImageGeometryInit(mGeometry, &mValues), kJP2KOk); }
  // Runs after each test of the fixture, and is what verifies that refused calls stored nothing. A
  // test must therefore leave mRect and mKept as it found them, or it fails here, after its own
  // body has passed.
  ~GeometryMisuse() override {
    EXPECT_EQ(mRect, kRect);
    for (const int value : mKept) EXPECT_EQ(value, kKept);
    // The tile geometry goes first, before the image geometries that the tests offer to its
    // initialisers.
    JP2KTileGeometryDestroy(mTileGeometry);
    JP2KImageGeometryDestroy(mEmpty);
    JP2KImageGeometryDestroy(mGeometry);
  }

  // Neither 0 nor -1, so an entry that clears its outputs, or stores a failure value in them, is
  // noticed.
  static constexpr int kKept = 7;
  // Four different numbers, so that a swap or a turn of the rectangle shows. It lies inside the
  // first tile of mGeometry.
  static constexpr JP2KRect kRect{1, 2, 30, 20};
  int mDepth = 8;
  int mStep = 1;
  // Holds the addresses of mDepth and mStep, one element each because there is one component;
  // mStep serves for both directions. Tiles of 32 cut 64 into two columns and 48 into two rows,
  // the second 16 high, which makes four tiles.
  JP2KGeometryInitRec mValues{1, &mDepth, 64, 48, 0, 0, &mStep, &mStep, 32, 32, 0, 0};
  IJP2KImageGeometry* mGeometry = JP2KImageGeometryCreate();
  // Must never be passed to JP2KImageGeometryInit: the tests rely on its being created and nothing
  // more.
  IJP2KImageGeometry* mEmpty = JP2KImageGeometryCreate();
  // The tests offer it only to initialisations that are to be refused, so it is still unfilled
  // when it is queried.
  IJP2KTileGeometry* mTileGeometry = JP2KTileGeometryCreate();
  JP2KRect mRect = kRect;
  int mKept[4] = {kKept, kKept, kKept, kKept};
  // These four name the elements of mKept in the order in which the bounding box entries take
  // their outputs, both x before both y, so the rows read like the signatures.
  int* const x0 = &mKept[0];
  int* const x1 = &mKept[1];
  int* const y0 = &mKept[2];
  int* const y1 = &mKept[3];
};

// Every geometry entry, given NULL for the geometry or for a pointer that it goes through, gives its failure value
// and stores nothing.
TEST_F(GeometryMisuse, EveryGeometryEntryGivenNullGivesItsFailureValue) {
  // Short names for the valid arguments. The closures refer to these locals, so they are declared
  // ahead of the tables.
  const IJP2KImageGeometry* g = mGeometry;
  JP2KRect* rect = &mRect;
  // Where the geometry is valid, a single pointer is NULL, and which one varies from row to row.
  // With y1 NULL, for example, an entry that stored x0 before it looked at y1 would return the
  // right code, but the destructor would find that mKept[0] is no longer 7. All pointers have to
  // be checked before the first store.
  const NullCall<int> counts[] = {
      GIVES(JP2KCopyRect(rect, nullptr), kJP2KInvalidArgument),
      GIVES(JP2KImageGeometryParamsAreInConsistent(nullptr), 1),
      GIVES(JP2KImageGeometryGetNumXTiles(nullptr), -1),
      GIVES(JP2KImageGeometryGetTileNum(nullptr, 0, 0), -1),
      GIVES(JP2KImageGeometryGetYIndex(nullptr, 0), -1),
      GIVES(JP2KImageGeometryGetTileBoundingBox(nullptr, 0, 0, x0, x1, y0, y1), kJP2KInvalidArgument),
      GIVES(JP2KImageGeometryGetTileBoundingBox(g, 0, 0, x0, x1, y0, nullptr), kJP2KInvalidArgument),
      GIVES(JP2KImageGeometryGetTileCompBoundingBox(nullptr, 0, 0, 0, x0, x1, y0, y1), kJP2KInvalidArgument),
      GIVES(JP2KImageGeometryGetTileCompBoundingBox(g, 0, 0, 0, nullptr, x1, y0, y1), kJP2KInvalidArgument),
      GIVES(JP2KImageGeometryTransformRect(nullptr, rect, kJP2KTurn90), kJP2KInvalidArgument),
      GIVES(JP2KImageGeometryTransformRectUsingOrientations(nullptr, rect, kJP2KTurn90, kJP2KUpright),
            kJP2KInvalidArgument),
      GIVES(JP2KImageGeometryComputeTransformedPoint(nullptr, 1, 2, x0, y0, kJP2KTurn90), kJP2KInvalidArgument),
      GIVES(JP2KImageGeometryComputeTransformedPoint(g, 1, 2, x0, nullptr, kJP2KTurn90), kJP2KInvalidArgument),
      GIVES(JP2KImageGeometryComputeTransformedPointUsingOrientations(nullptr, 1, 2, kJP2KTurn90, x0, y0, kJP2KUpright),
            kJP2KInvalidArgument),
      GIVES(JP2KImageGeometryComputeTransformedPointUsingOrientations(g, 1, 2, kJP2KTurn90, nullptr, y0, kJP2KUpright),
            kJP2KInvalidArgument),
      GIVES(JP2KTileGeometryInit(nullptr, g, 0, 0), kJP2KInvalidArgument),
      GIVES(JP2KTileGeometryInit(mTileGeometry, nullptr, 0, 0), kJP2KInvalidArgument),
      GIVES(JP2KTileGeometryInitUsingTileIndices(nullptr, g, 0, 0, 0), kJP2KInvalidArgument),
      GIVES(JP2KTileGeometryInitUsingTileIndices(mTileGeometry, nullptr, 0, 0, 0), kJP2KInvalidArgument),
      GIVES(JP2KTileGeometryRegionIsTile(nullptr, rect), 0),
      GIVES(JP2KTileGeometryRegionIsTile(mTileGeometry, nullptr), 0),
  };
  for (const auto& [call, run, expected] : counts) EXPECT_EQ(run(), expected) << call;

  // Here rect is only an input and the answer comes back by value, so the refusal has to show in
  // the rectangle returned.
  const NullCall<JP2KRect> rects[] = {
      GIVES_NO_RECT(JP2KImageGeometryMapRectToLowerRes(nullptr, rect, 2, 1)),
      GIVES_NO_RECT(JP2KImageGeometryMapRectToLowerRes(g, nullptr, 2, 1)),
      GIVES_NO_RECT(JP2KImageGeometryMapCanvasCoordRectToComponentRect(nullptr, rect, 0)),
      GIVES_NO_RECT(JP2KImageGeometryMapCanvasCoordRectToComponentRect(g, nullptr, 0)),
      GIVES_NO_RECT(JP2KImageGeometryMapCanvasCoordRectToLowerResComponentRect(nullptr, rect, 0, 2, 1)),
      GIVES_NO_RECT(JP2KImageGeometryMapCanvasCoordRectToLowerResComponentRect(g, nullptr, 0, 2, 1)),
      GIVES_NO_RECT(JP2KImageGeometryComputeTransformedRect(nullptr, rect, kJP2KTurn90)),
      GIVES_NO_RECT(JP2KImageGeometryComputeTransformedRectUsingOrientations(nullptr, rect, kJP2KTurn90, kJP2KUpright)),
  };
  for (const auto& [call, run, expected] : rects) EXPECT_EQ(run(), expected) << call;

  // These report nothing, so the destructor's check of mKept is the test of their refusal. The
  // NULL moves among the geometry, the region and the outputs, and the first call has no
  // destination to fill.
  JP2KImageGeometryGetParams(nullptr, g);
  JP2KImageGeometryGetTileResolutionBoundingBox(nullptr, 0, 0, 1, 2, x0, x1, y0, y1);
  JP2KImageGeometryGetTileResolutionBoundingBox(g, 0, 0, 1, 2, x0, nullptr, y0, y1);
  JP2KImageGeometryGetTileResolutionBoundingBoxOfRegion(nullptr, rect, 0, 0, 1, 2, x0, x1, y0, y1);
  JP2KImageGeometryGetTileResolutionBoundingBoxOfRegion(g, nullptr, 0, 0, 1, 2, x0, x1, y0, y1);
  JP2KImageGeometryGetTileResolutionBoundingBoxOfRegion(g, rect, 0, 0, 1, 2, x0, x1, nullptr, y1);
  JP2KImageGeometryGetTileCompResolutionBoundingBox(nullptr, 0, 0, 0, 1, 2, x0, x1, y0, y1);
  JP2KImageGeometryGetTileCompResolutionBoundingBox(g, 0, 0, 0, 1, 2, x0, x1, y0, nullptr);
  JP2KImageGeometryGetImageResolutionBoundingBox(nullptr, 1, 2, x0, x1, y0, y1);
  JP2KImageGeometryGetImageResolutionBoundingBox(g, 1, 2, nullptr, x1, y0, y1);
  JP2KTileGeometryGetResolutionCoords(nullptr, 1, 2, x0, x1, y0, y1);
  JP2KTileGeometryGetResolutionCoords(mTileGeometry, 1, 2, x0, nullptr, y0, y1);
  JP2KTileGeometryGetResolutionCoordsofRegion(nullptr, rect, 1, 2, x0, x1, y0, y1);
  JP2KTileGeometryGetResolutionCoordsofRegion(mTileGeometry, nullptr, 1, 2, x0, x1, y0, y1);
  JP2KTileGeometryGetResolutionCoordsofRegion(mTileGeometry, rect, 1, 2, x0, x1, y0, nullptr);
}

// A geometry that was made and never filled has neither tiles nor components to answer from.
TEST_F(GeometryMisuse, AnEmptyGeometryGivesTheFailureValueOfEveryEntryThatNeedsItsComponents) {
  // The pointers are valid here, so a check for NULL does not catch these calls: the entry has to
  // notice that the geometry holds nothing. Filling a tile geometry from it is refused as well, by
  // tile number or by indices.
  const NullCall<int> counts[] = {
      GIVES(JP2KImageGeometryGetXIndex(mEmpty, 1), -1),
      GIVES(JP2KImageGeometryGetTileCompBoundingBox(mEmpty, 0, 0, 0, x0, x1, y0, y1), kJP2KInvalidArgument),
      GIVES(JP2KTileGeometryInit(mTileGeometry, mEmpty, 0, 1), kJP2KInvalidArgument),
      GIVES(JP2KTileGeometryInitUsingTileIndices(mTileGeometry, mEmpty, 0, 0, 0), kJP2KInvalidArgument),
  };
  for (const auto& [call, run, expected] : counts) EXPECT_EQ(run(), expected) << call;
  EXPECT_EQ(JP2KImageGeometryMapCanvasCoordRectToComponentRect(mEmpty, &mRect, 0), kNoRect);
  EXPECT_EQ(JP2KImageGeometryMapCanvasCoordRectToLowerResComponentRect(mEmpty, &mRect, 0, 2, 1), kNoRect);
  // Gives no result; that x0 to y1 still hold 7 is checked when the fixture is destroyed.
  JP2KImageGeometryGetTileCompResolutionBoundingBox(mEmpty, 0, 0, 0, 1, 2, x0, x1, y0, y1);
}

// Every tile-component entry, given NULL, gives NULL, 0 or nothing.
TEST_F(Misuse, EveryTileComponentEntryGivenNullGivesItsFailureValue) {
  // Both sizes and flags answer 0, so for a caller a missing tile-component looks like an empty
  // one whose data is not ready.
  const NullCall<int> counts[] = {
      GIVES(JP2KTileComponentGetWidth(nullptr), 0),          GIVES(JP2KTileComponentGetHeight(nullptr), 0),
      GIVES(JP2KTileComponentTileCompDataReady(nullptr), 0), GIVES(JP2KTileComponentTileCompDataIsValid(nullptr), 0),
      GIVES(JP2KTileComponentValidate(nullptr), 0),
  };
  for (const auto& [call, run, expected] : counts) EXPECT_EQ(run(), expected) << call;

  const NullCall<const void*> pointers[] = {
      GIVES_NULL(JP2KTileComponentGetOutputImage(nullptr)),
      GIVES_NULL(JP2KTileComponentGetProgData(nullptr)),
      GIVES_NULL(JP2KTileComponentGetTileGeometryParams(nullptr)),
      GIVES_NULL(JP2KTileComponentGetDecodeParams(nullptr)),
      GIVES_NULL(JP2KTileComponentGetDecOpt(nullptr)),
      GIVES_NULL(JP2KTileComponentGetEncOpt(nullptr)),
      GIVES_NULL(JP2KTileComponentGetWaveletData(nullptr)),
  };
  for (const auto& [call, run, expected] : pointers) EXPECT_EQ(run(), expected) << call;

  // Setters, resetters and the release of wavelet data accept NULL quietly, even where the value
  // to set is NULL as well.
  JP2KTileComponentSetOutputImage(nullptr, nullptr);
  JP2KTileComponentSetProgData(nullptr, nullptr);
  JP2KTileComponentSetTileGeometryParams(nullptr, nullptr);
  JP2KTileComponentSetDecodeParams(nullptr, nullptr);
  JP2KTileComponentSetDecodeOptions(nullptr, nullptr, 1);
  JP2KTileComponentSetEncodeOptions(nullptr, nullptr, 1);
  JP2KTileComponentSetIsAlphaChannel(nullptr, 1);
  JP2KTileComponentSetTileCompDataReady(nullptr);
  JP2KTileComponentResetTileCompDataReady(nullptr);
  JP2KTileComponentSetTileCompDataIsValid(nullptr);
  JP2KTileComponentResetTileCompDataIsValid(nullptr);
  JP2KTileComponentSetWaveletData(nullptr, nullptr);
  JP2KTileComponentReleaseWaveletData(nullptr);
}

#undef GIVES
#undef GIVES_NULL
#undef GIVES_NO_RECT

// Before JP2KLibInitEx and after JP2KLibShutDown there is no memory to make anything of.
TEST_F(Misuse, NothingIsMadeWithoutTheHostsMemoryProcedures) {
  // Made while the procedures are still in force, because the creators below are to fail. It gives
  // JP2KImageDataInit a real object, so that the refusal there is not about a NULL one.
  IJP2KImageData* data = JP2KImageDataCreate();
  JP2KLibShutDown();
  // The return type const void* lets creators of six different types share the array.
  const std::function<const void*()> creators[] = {
      [] { return JP2KImageCreate(); },         [] { return JP2KEncOptCreate(); },
      [] { return JP2KDecOptCreate(); },        [] { return JP2KImageDataCreate(); },
      [] { return JP2KImageGeometryCreate(); }, [] { return JP2KTileGeometryCreate(); },
  };
  for (const auto& create : creators) EXPECT_EQ(create(), nullptr);
  EXPECT_EQ(JP2KImageDataInit(data, 4, 4, 1, kJP2KIntegerSamples, nullptr), kJP2KInvalidArgument);

  // The order matters: data was made with these procedures, so they are installed again before it
  // is released.
  JP2KLibInitEx(&gMemoryProcs);
  JP2KImageDataDestroy(data);
}

// Given no table, neither initialisation installs anything: the procedures in force stay.
TEST_F(Misuse, NoMemoryProceduresAreNotInstalled) {
  EXPECT_EQ(JP2KLibInit(nullptr), kJP2KInvalidArgument);
  EXPECT_EQ(JP2KLibInitEx(nullptr), kJP2KInvalidArgument);
  // Compares addresses, so the library is expected to hand back the very table it was given, not a
  // copy; the table must live as long as it is installed.
  EXPECT_EQ(JP2KGetMemObjEx(), &gMemoryProcs);
  EXPECT_EQ(JP2KImageDestroy(JP2KImageCreate()), kJP2KOk);
}

}  // namespace
