/*
 * Checks the library's allocation calls and its block pool against a host that counts requests and
 * can be told to refuse them. The calls reach the host through an installed table of procedures,
 * which is global, so a test that swaps the table has to leave a working one for whatever is freed
 * later. A pool is initialised first, then hands out zeroed pieces, and takes its memory back for
 * reuse only when the last outstanding piece is freed.
 */
#include "base/memory.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "base/block_allocator.h"
#include "base/scope_guards.h"
#include "support/fixture.h"

namespace {

using Memory = HostTest;
using BlockAllocator = HostTest;

bool AllZero(const void* block, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(block);
  return Bytes(bytes, bytes + size) == Bytes(size);
}

// Each size is refused before the host is asked, hence the call count of 0. 65536 * 32768 is
// exactly 2^31, while 65536 * 65537 is 2^32 + 65536, which a 32-bit product would cut to a modest
// request.
TEST_F(Memory, OversizedRequestsNeverReachTheHost) {
  EXPECT_EQ(Thrown([] { JP2KMalloc(1U << 31); }).line, 410);
  EXPECT_EQ(Thrown([] { JP2KCalloc(65536, 32768); }).line, 599);
  EXPECT_EQ(Thrown([] { JP2KCalloc(65536, 65537); }).line, 599);  // 65536 in 32 bits.
  EXPECT_EQ(ThrownCode([] { NewZeroed<int>(-1); }), kJP2KOutOfMemory);
  EXPECT_EQ(gHost.allocation.calls(), 0);
}

TEST_F(Memory, RefusalThrowsUnlessNothingWasAskedFor) {
  // The refusal must last beyond one request, because JP2KCalloc(1, 1) below has to meet it too.
  // Zero bytes from JP2KMalloc still throw, whereas zero elements from JP2KCalloc give null.
  gHost.allocation.FailAt(1, true);
  const IJP2KException error = Thrown([] { JP2KMalloc(0); });
  EXPECT_EQ(error.code, kJP2KOutOfMemory);
  EXPECT_EQ(error.line, 483);
  EXPECT_STREQ(error.file, "../../source/common/src/JP2KMemFuncDefs");
  EXPECT_EQ(error.severity, kJP2KSeverityFatal);
  EXPECT_EQ(Thrown([] { JP2KCalloc(1, 1); }).line, 671);
  EXPECT_EQ(JP2KCalloc(0, 5), nullptr);
}

TEST_F(Memory, ReallocKeepsTheContentsAndClearsWhatIsGained) {
  auto* block = static_cast<uint8_t*>(JP2KMalloc(4));
  std::iota(block, block + 4, 1);
  // The second argument is the old size; when it equals the new one, the block stays where it is.
  EXPECT_EQ(JP2KRealloc(block, 4, 4), block);
  block = static_cast<uint8_t*>(JP2KRealloc(block, 4, 6));
  EXPECT_EQ(Bytes(block, block + 6), (Bytes{1, 2, 3, 4, 0, 0}));

  gHost.allocation.FailAt(1);
  // A refused growth leaves the old block and its contents valid, which the shrink below relies
  // on.
  EXPECT_EQ(ThrownCode([&] { JP2KRealloc(block, 6, 8); }), kJP2KOutOfMemory);
  block = static_cast<uint8_t*>(JP2KRealloc(block, 6, 2));
  EXPECT_EQ(Bytes(block, block + 2), (Bytes{1, 2}));
  JP2KFree(block);
}

TEST_F(Memory, EitherTableIsServedInBothForms) {
  EXPECT_EQ(JP2KGetMemObjEx(), &gMemoryProcs);
  // This block outlives the shutdown and is freed through the other table, so both tables have to
  // serve the same heap.
  void* block = JP2KGetMemObj()->Malloc(10);
  EXPECT_EQ(gHost.bytes, 10U);

  JP2KLibShutDown();
  EXPECT_EQ(JP2KGetMemObj(), nullptr);
  EXPECT_EQ(JP2KGetMemObjEx(), nullptr);

  JP2KLibInit(&gLegacyMemoryProcs);
  EXPECT_EQ(JP2KGetMemObj(), &gLegacyMemoryProcs);
  JP2KMemset(block, 7, 10);
  uint8_t copy[10];
  JP2KMemcpy(copy, block, 10);
  EXPECT_EQ(Bytes(copy, copy + 10), Bytes(10, 7));
  JP2KFree(block);
}

TEST_F(BlockAllocator, PiecesAreAlignedZeroedAndApart) {
  FailEachAllocation([] {
    Scoped<JP2KBlkAllocator> pool;
    pool.InitJP2KBlkAllocator(256, 32);
    EXPECT_EQ(pool.TotalAlloced(), 288U);
    // These sizes add up to the 1594 expected below, so alignment padding is not counted as used.
    // 1000 is more than a block of 256 holds.
    for (const unsigned int size : {1, 100, 0, 200, 1000, 33, 255, 5}) {
      void* piece = pool.AllocBlk(size);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(piece) % 32, 0U);
      EXPECT_TRUE(AllZero(piece, size));
      // Dirtying the piece makes an overlap with a later piece fail that piece's zero check.
      JP2KMemset(piece, 0xFF, static_cast<int>(size));
    }
    EXPECT_EQ(pool.TotalUsed(), 1594U);
  });
}

TEST_F(BlockAllocator, MemoryIsReusedOnceAllPiecesOfAGrownPoolAreFreed) {
  Scoped<JP2KBlkAllocator> pool;
  pool.InitJP2KBlkAllocator(64, 2);
  void* pieces[3];
  // Two pieces of 60 do not fit in 64 bytes, so the pool has to grow for each further piece.
  for (void*& piece : pieces) JP2KMemset(piece = pool.AllocBlk(60), 0xFF, 60);
  pool.FreeBlk(pieces[0]);
  pool.FreeBlk(pieces[1]);
  pool.FreeBlk(nullptr);
  EXPECT_EQ(pool.TotalUsed(), 180U);
  pool.FreeBlk(pieces[2]);
  for (void* piece : pieces) {
    ASSERT_EQ(pool.AllocBlk(60), piece);
    EXPECT_TRUE(AllZero(piece, 60));
  }
}

// The host's Malloc and Memset as the pool sees them: the sizes asked for and the counts cleared, in order.
std::vector<unsigned int> gMallocSizes;
std::vector<unsigned int> gMemsetCounts;

// The lambdas become plain function pointers and so cannot capture, which is why the records are
// globals.
JP2KMemObjEx RecordingMemoryProcs() {
  JP2KMemObjEx procs = gMemoryProcs;
  procs.Malloc = [](unsigned int size) {
    gMallocSizes.push_back(size);
    return gMemoryProcs.Malloc(size);
  };
  procs.Memset = [](void* to, int value, unsigned int count) {
    gMemsetCounts.push_back(count);
    return gMemoryProcs.Memset(to, value, count);
  };
  return procs;
}

// A reset clears what was used, which leaves every block zeroed whole, since it came zeroed.
TEST_F(BlockAllocator, ABlockIsRecordedBeforeItsMemoryAndClearedByAReset) {
  JP2KMemObjEx procs = RecordingMemoryProcs();
  JP2KLibInitEx(&procs);
  gMallocSizes.clear();
  gMemsetCounts.clear();
  {
    JP2KBlkAllocator pool;
    EXPECT_EQ(pool.TotalAlloced(), 0U);
    EXPECT_EQ(pool.ResetBlkAllocator(), kJP2KEmptyAllocator);
    pool.InitJP2KBlkAllocator(64, 2);
    EXPECT_EQ(gMallocSizes, (std::vector<unsigned int>{sizeof(JP2KBaseBlkListRec), 66}));
    auto* first = static_cast<uint8_t*>(pool.AllocBlk(10));
    std::fill_n(first, 10, 0xAB);
    std::fill_n(static_cast<uint8_t*>(pool.AllocBlk(10)), 10, 0xCD);
    void* large = pool.AllocBlk(100);  // A block of 102 bytes of its own, after the first.
    void* last = pool.AllocBlk(60);    // Fits in neither: a third block, at index 2.
    gMemsetCounts.clear();
    // Four pieces are out, so four frees bring on the reset; `first` goes back twice, once for
    // each piece of 10. The reset then clears 10 + 10, 100 and 60 bytes, block by block.
    for (void* piece : {static_cast<void*>(first), static_cast<void*>(first), large, last}) pool.FreeBlk(piece);
    EXPECT_EQ(gMemsetCounts, (std::vector<unsigned int>{20, 100, 60}));
    EXPECT_EQ(pool.TotalUsed(), 0U);
    const auto* again = static_cast<const uint8_t*>(pool.AllocBlk(64));
    EXPECT_TRUE(std::all_of(again, again + 64, [](uint8_t byte) { return byte == 0; }));
    // The pool is not held by a guard here, and it must give its blocks back while the table they
    // came from is installed.
    pool.Die();
  }
  JP2KLibInitEx(&gMemoryProcs);
}

TEST_F(BlockAllocator, RefusesWhatItCannotDo) {
  Scoped<JP2KBlkAllocator> pool;
  EXPECT_EQ(pool.ResetBlkAllocator(), kJP2KEmptyAllocator);
  pool.InitJP2KBlkAllocator(63, 1);
  EXPECT_TRUE(pool.BlkFits(0, 63));
  EXPECT_FALSE(pool.BlkFits(0, 64));
  EXPECT_FALSE(pool.BlkFits(1, 1));
  EXPECT_EQ(Thrown([&] { pool.AllocBlk(1U << 31); }).line, 1690);
  EXPECT_EQ(ThrownCode([&] { JP2KCalloc(65536, 65537, &pool); }), kJP2KOutOfMemory);
}

}  // namespace
