/*
 * Runs EncodeImage over a single tile-component and checks the records that it leaves for the
 * code-blocks. Component owns the samples, the mask, the allocator and the coder; a test changes a
 * few coefficients or parameters, calls Encode and reads the copied records. EncodeImage hands its
 * records over in a global buffer, which Encode adopts, copies and releases, so calls can follow
 * each other. The hulls and pass lengths behind the records come from the component's pool, so
 * they must be read while the component lives.
 */
#include "encoder/code_block_encoder.h"

#include <numeric>

#include "base/block_allocator.h"
#include "base/scope_guards.h"
#include "buffers/buffer_manager.h"
#include "encoder/encoder_buffer.h"
#include "markers/header_records.h"
#include "stream/bit_writer.h"
#include "support/fixture.h"
#include "tier1/mq_encoder.h"
#include "transform/step_sizes.h"

namespace {

using Records = std::vector<__codeblkencinfo__>;

// The coefficients of an 8-bit tile-component with one level and code-blocks of 8 by 8. All start as 5.
struct Component {
  // The default box gives four bands of 16 by 16, each with four code-blocks, so 16 records.
  explicit Component(const JP2KRect& tileBox = {0, 0, 32, 32})
      : box(tileBox), samples(Area(tileBox), 5), mask(Area(tileBox)) {
    pool.InitJP2KBlkAllocator(1024, 8);
    mq.AllocateContextBuffer(kLog2EncoderContexts);
    mq.AssignDataMgr(&sink);
    // The bands point into the vectors, so neither vector may be resized from here on. Within a
    // band, the next row is Width(box) samples further.
    GenerateSubBands(samples.data(), box, 1, bands);
    GenerateSubBands(mask.data(), box, 1, maskBands);
    for (tag_SubBand& band : bands) band.step = 1;
    cp.levels = 1;
    cp.codeBlockWidthExp = cp.codeBlockHeightExp = 3;
    cp.exponents = exponents;
    cp.guardBits = 2;
    cp.hullAllocator = cp.lengthsAllocator = &pool;
    SetDepth(8);
  }

  // Needs the guard bits and adapts what depends on them. For 16 bits and 2 guard bits the largest
  // Mb is 16 + 2 + 2 - 1 = 19, so the shift asked for is 20.
  void SetDepth(int depth) {
    int mantissas[4];
    SetUnitSteps(exponents, mantissas, depth, 1);
    cp.maxMagnitudePlanes = FindMaxMb(exponents, cp.guardBits, 1);
    cp.roiShift = cp.maxMagnitudePlanes + 1;
  }

  void UseMaxShift() {
    cp.hasROI = cp.usesMaxShift = 1;
    cp.maskBands = maskBands;
    cp.maskStride = Width(box);
  }

  int Encode() {
    const int result = EncodeImage(1, bands, Width(box), &cp, &mq, 100, 1, 8, Width(box), Height(box), lengths, starts);
    EncoderBuffer buffer = EncoderBuffer::Adopt(gCodeBlkEncInfoBufID);
    // Declared before the lock, so the buffer is unlocked before it dies. The globals are reset
    // even if the copy throws.
    const ScopeExit release([&] {
      buffer.Die();
      ResetGlobalCodeBlkEncVars();
    });
    const LockedBuffer<const __codeblkencinfo__> locked(buffer.Id());
    // gPos is the number of records written. After an overflow it must be 0, which leaves
    // `records` empty.
    records.assign(locked.data(), locked.data() + gPos);
    return result;
  }

  std::vector<int> Planes() const {
    std::vector<int> planes;
    for (const __codeblkencinfo__& record : records) planes.push_back(record.numPlanes);
    return planes;
  }

  JP2KRect box;
  std::vector<float> samples;
  std::vector<signed char> mask;
  tag_SubBand bands[4];
  tag_Int8SubBand maskBands[4];
  int exponents[4];
  __codingparams__ cp{};
  Scoped<JP2KBlkAllocator> pool;
  Scoped<JP2KEncDataMgr> sink;
  Scoped<JP2KArithEncoder> mq;
  int lengths[2];
  // The first record of each resolution, and then the end of the last one.
  int starts[3];
  Records records;
};

class CodeBlockEncoderTest : public HostTest {
 protected:
  // The buffer manager is global, so it is closed here even when an ASSERT leaves a test early.
  ~CodeBlockEncoderTest() override { bMgr.Die(); }
};

TEST_F(CodeBlockEncoderTest, RecordsFollowTheGridOfEachBand) {
  // Each band is columns 5 to 10 and rows 0 to 9, so it has four cells: 3 and 3 wide, 8 and 2 high.
  Component component({10, 0, 22, 20});
  std::fill(component.samples.begin(), component.samples.end(), 0);
  // Column 5 + 3 = 8 opens the second cell of LL, record 1. In HL, row 8 and column 7 lie in the
  // third cell, record 4 + 2 = 6. In HH, row 9 and column 10 lie in the fourth, record 12 + 3 =
  // 15. Magnitudes 1, 2 and 4 need 1, 2 and 3 planes.
  component.bands[kBandLL].data[3] = 1;
  component.bands[kBandHL].data[8 * 12 + 2] = -2;
  component.bands[kBandHH].data[9 * 12 + 5] = 4;
  ASSERT_EQ(component.Encode(), kJP2KOk);
  EXPECT_EQ(component.Planes(), (std::vector<int>{0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 3}));
  EXPECT_EQ(std::vector<int>(component.starts, component.starts + 3), (std::vector<int>{0, 4, 16}));
  // The extra 1 is the dummy byte that the sink holds before the first block.
  EXPECT_EQ(component.lengths[0], 1 + component.records[1].length);
  EXPECT_EQ(component.lengths[1], component.records[6].length + component.records[15].length);
}

TEST_F(CodeBlockEncoderTest, ABandWithoutColumnsHasABlankRecordForEachRow) {
  // Columns 3 to 4 halve to 2 to 2 for the low pass, which is empty, and to 1 to 2 for the high
  // pass. The 20 rows of a band make three rows of blocks, and the samples of 5 need 3 planes.
  Component component({3, 0, 4, 40});
  ASSERT_EQ(component.Encode(), kJP2KOk);
  EXPECT_EQ(component.Planes(), (std::vector<int>{0, 0, 0, 3, 3, 3, 0, 0, 0, 3, 3, 3}));
  EXPECT_EQ(FindNumCodeBlks(1, component.bands, &component.cp), 12);
}

TEST_F(CodeBlockEncoderTest, PassLengthsExistForAHullAndForTerminatedPasses) {
  // Bit 0 of the mode asks for the hull and bit 1 for termination, so only mode 0 asks for
  // neither.
  for (int mode = 0; mode < 4; ++mode) {
    Component component;
    component.cp.buildHull = mode & 1;
    component.cp.terminateEachPass = mode >> 1;
    ASSERT_EQ(component.Encode(), kJP2KOk);
    for (const __codeblkencinfo__& record : component.records) {
      ASSERT_EQ(record.hull != nullptr, component.cp.buildHull);
      ASSERT_EQ(record.passLengths != nullptr, mode != 0);
      if (mode == 0) continue;
      // Summing up to entry 3 * numPlanes also covers entries beyond the last pass, which must
      // therefore be 0.
      EXPECT_EQ(std::accumulate(record.passLengths, record.passLengths + 3 * record.numPlanes + 1, 0), record.length);
      // A slope of 0 keeps the whole block. Without a hull the search has nothing to choose from
      // and returns 0.
      EXPECT_EQ(FindOptimalRate(record.hull, 0, 1, true), component.cp.buildHull ? record.length : 0);
    }
  }
}

TEST_F(CodeBlockEncoderTest, CoefficientsBeyondTheirBandAskForGuardBits) {
  // LL has 9 bit-planes.
  for (const auto& [peak, guardBits] : {std::pair{511, 2}, {512, 3}, {-16383, 7}}) {
    // A new component is needed each time, because Encode raises the guard bits in `cp`.
    Component component;
    component.bands[kBandLL].data[9] = peak;
    ASSERT_EQ(component.Encode(), kJP2KOk);
    EXPECT_EQ(component.cp.guardBits, guardBits);
    EXPECT_EQ(component.cp.maxMagnitudePlanes, FindMaxMb(component.exponents, guardBits, 1));
  }
  Component component;
  // This needs 15 planes, 6 more than the band has, and so 8 guard bits. The field in the file
  // ends at 7.
  component.bands[kBandLL].data[9] = 16384;
  EXPECT_EQ(component.Encode(), kJP2KOverflow);
  EXPECT_TRUE(component.records.empty());
}

TEST_F(CodeBlockEncoderTest, TheRegionShiftFollowsTheGuardBits) {
  // The largest Mb is 19, so the shift is 12. With one more guard bit it is 11, and the background loses 9 bits.
  Component component;
  component.SetDepth(16);
  component.UseMaxShift();
  // 18 planes are one more than the 16 + 2 - 1 = 17 of LL, which forces the third guard bit.
  component.bands[kBandLL].data[0] = 1 << 17;
  component.bands[kBandHH].data[8 * 32 + 8] = 1 << 19;
  component.maskBands[kBandHH].data[8 * 32 + 8] = 1;
  ASSERT_EQ(component.Encode(), kJP2KOk);
  EXPECT_EQ(component.cp.guardBits, 3);
  EXPECT_EQ(component.cp.roiShift, 11);
  // The marked coefficient keeps its 20 planes and gains 11, which fills all 31. The background
  // drops 20 - 11 = 9 low bits, so 18 planes become 9 and the samples of 5 become 0.
  EXPECT_EQ(component.Planes(), (std::vector<int>{18 - 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20 + 11}));

  // 26 planes exceed the 24 that HH has even with 7 guard bits.
  component.bands[kBandHH].data[8 * 32 + 8] = 1 << 25;
  EXPECT_EQ(component.Encode(), kJP2KOverflow);
}

TEST_F(CodeBlockEncoderTest, RecordsThatExceedAPageComeFromTheHost) {
  // The component has 16 records, so a page for 15 is one too small and the page manager must stay
  // unused.
  for (const int recordsPerPage : {16, 15}) {
    MemoryStream temporary;
    const int pageSize = recordsPerPage * sizeof(__codeblkencinfo__);
    bMgr.InitJP2KBufMgr(pageSize, &temporary, &gStreamProcs);
    bMgr.AddNewBufferType(kCodeBlockInfoBuffer, 0, pageSize);
    Component component;
    EXPECT_EQ(component.Encode(), kJP2KOk);
    EXPECT_EQ(component.Planes(), std::vector<int>(16, 3));
    EXPECT_EQ(bMgr.GetFirstFragment(kCodeBlockInfoBuffer) != nullptr, recordsPerPage == 16);
    bMgr.Die();
  }
}

TEST_F(CodeBlockEncoderTest, NoFailedAllocationLeavesRecordsBehind) {
  FailEachAllocation([] {
    Component component;
    component.cp.buildHull = 1;
    EXPECT_EQ(component.Encode(), kJP2KOk);
  });
  // When EncodeImage throws, Encode never gets to adopt the buffer, so EncodeImage itself has to
  // clear the global.
  EXPECT_EQ(gCodeBlkEncInfoBufID, nullptr);
}

}  // namespace
