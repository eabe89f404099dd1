/*
 * Checks how option records are given defaults, refused and cloned. The records are held by smart
 * pointers that call the library's own destroy functions, and arrays placed in a record come from
 * the host's allocator. The clone test sets fields on both sides of the line between what is
 * copied and what is not, then clones while allocations fail.
 */
#include <cstring>
#include <memory>

#include "jp2k/options.h"
#include "support/fixture.h"

namespace {

using OptionsApi = HostTest;
using EncoderRecord = std::unique_ptr<JP2KEncOpt, decltype(&JP2KEncOptDestroy)>;
using DecoderRecord = std::unique_ptr<JP2KDecOpt, decltype(&JP2KDecOptDestroy)>;

// May hold NULL when the allocation fails; unique_ptr does not call the destroy function then.
EncoderRecord NewEncoderRecord() { return {JP2KEncOptCreate(), JP2KEncOptDestroy}; }
DecoderRecord NewDecoderRecord() { return {JP2KDecOptCreate(), JP2KDecOptDestroy}; }

// Nothing in the test frees the array: the record it is stored in takes it over. The allocation is
// not checked, so call this only while allocations succeed.
int* HostArray(std::initializer_list<int> values) {
  const auto size = static_cast<unsigned int>(values.size() * sizeof(int));
  return static_cast<int*>(std::memcpy(gMemoryProcs.Malloc(size), values.begin(), size));
}

// Two fields are set beforehand to tell the cases apart: quality keeps its 80, while useSOP goes
// back to 0. The tile counts round up: 640 / 256 gives 3 columns and 480 / 256 gives 2 rows.
TEST_F(OptionsApi, DefaultsDescribeALossyImageAndSpareTheRateTargets) {
  const EncoderRecord options = NewEncoderRecord();
  options->quality = 80;
  options->useSOP = 1;
  ASSERT_EQ(JP2KEncOptInitToDefaults(options.get(), 640, 480, 256, 256, 3, 8), kJP2KOk);
  const JP2KEncOpt& o = *options;
  EXPECT_EQ(std::tuple(o.width, o.height, o.tileWidth, o.numColorChannels), std::tuple(640, 480, 256, 3));
  EXPECT_EQ(std::tuple(o.levels, o.irreversible, o.layers, o.progressionOrder), std::tuple(5, 1, 1, 1));
  EXPECT_EQ(std::tuple(o.codeBlockHeightExp, o.precinctWidthExp, o.targetPSNR), std::tuple(5, 15, 40.0F));
  EXPECT_EQ(std::tuple(o.byteBudget, o.roiComponent, o.roiMethod, o.roiImportance), std::tuple(-1, -1, 1, 100));
  EXPECT_EQ(std::tuple(o.quality, o.useSOP), std::tuple(80, 0));
  EXPECT_EQ(JP2KImageGeometryGetNumXTiles(JP2KEncOptGetGeomParams(&o)), 3);
  EXPECT_EQ(JP2KImageGeometryGetNumYTiles(o.geometry), 2);
}

TEST_F(OptionsApi, SizesThatDescribeNoCanvasLeaveNoGeometry) {
  const EncoderRecord options = NewEncoderRecord();
  EXPECT_EQ(JP2KEncOptInitToDefaults(options.get(), 64, 64, 0, 64, 3, 8), kJP2KInvalidArgument);
  EXPECT_EQ(JP2KEncOptInitToDefaults(options.get(), 64, 64, 64, 64, 0, 8), kJP2KInvalidArgument);
  EXPECT_EQ(JP2KEncOptInitToDefaults(options.get(), 64, 64, 64, 64, -1, 8), kJP2KInvalidArgument);
  EXPECT_EQ(JP2KEncOptInitToDefaultsUsingImageGeometry(options.get(), nullptr), kJP2KInvalidArgument);
  EXPECT_EQ(options->geometry, nullptr);
}

TEST_F(OptionsApi, CloneOwnsCopiesOfTheCodingParametersOnly) {
  const DecoderRecord source = NewDecoderRecord();
  JP2KDecOptInitToDefaults(source.get());
  EXPECT_EQ(JP2KDecOptClone(NewDecoderRecord().get(), source.get()), kJP2KOk);  // No geometry yet.
  JP2KClientData comment{};
  const EncoderRecord stale = NewEncoderRecord();
  stale->comment = &comment;
  JP2KEncOptClone(stale.get(), source->parameters);
  EXPECT_EQ(stale->comment, nullptr);  // A clone never takes a comment, even from a source without a geometry.

  JP2KEncOpt& from = *source->parameters;
  JP2KEncOptInitToDefaults(&from, 64, 48, 32, 32, 3, 8);
  // Of these, convertYCbCr and useEPH are to stay behind; the rest are copied. The counts must
  // match the arrays below: two layers, one extra value.
  source->convertYCbCr = source->clientValues[3] = from.useEPH = from.segmentationSymbols = from.numExtraValues = 1;
  from.layers = from.roiMethod = 2;
  from.layerValues = HostArray({10, 20});
  from.extraValues = HostArray({30});

  FailEachAllocation([&] {
    const DecoderRecord clone = NewDecoderRecord();
    // Running out of memory is a proper outcome. Any other result must come from a run in which no
    // allocation failed.
    if (clone == nullptr || JP2KDecOptClone(clone.get(), source.get()) == kJP2KOutOfMemory) return;
    ASSERT_FALSE(gHost.allocation.struck());
    const JP2KEncOpt& to = *clone->parameters;
    EXPECT_EQ(std::tuple(clone->convertYCbCr, clone->clientValues[3]), std::tuple(0, 1));
    EXPECT_EQ(std::tuple(to.width, to.segmentationSymbols, to.layerValues[1], to.extraValues[0]),
              std::tuple(64, 1, 20, 30));
    // The source has 32, 1 and 2 here, so these values show fields left uncopied. The geometry is
    // copied all the same: 48 / 32 gives 2 rows.
    EXPECT_EQ(std::tuple(to.tileWidth, to.useEPH, to.roiMethod), std::tuple(0, 0, 1));
    EXPECT_EQ(JP2KImageGeometryGetNumYTiles(to.geometry), 2);
  });
}

}  // namespace
