/*
 * Exercises the buffer manager, which hands out small buffers from larger fragments and moves
 * fragments to a temporary stream when memory is short. All tests share the global bMgr, which the
 * JP2KAlloc and JP2KLockBuf functions work on, so it has to be set up before use and ended with
 * Die before the next setup. MemoryStream plays the temporary file and can be told to fail, and a
 * logging set of stream procedures records the exact calls. The last test covers the host's plain
 * buffers.
 */
#include "buffers/buffer_manager.h"

#include <algorithm>
#include <map>
#include <random>
#include <string>

#include "base/scope_guards.h"
#include "support/fixture.h"

namespace {

constexpr int kPageSize = 100;

class PagedBuffers : public HostTest {
 protected:
  // Runs before the members are destroyed, so the manager lets go of mTemp while it still exists.
  // It also ends the manager when an assertion leaves a test early, and follows a Die that a test
  // has already made.
  ~PagedBuffers() override { bMgr.Die(); }

  // Small limits make paging start early: a second full fragment of coded data already sends the
  // first one out.
  static void SetUpManager(MemoryStream* temp) {
    bMgr.InitJP2KBufMgr(2 * kPageSize, temp, &gStreamProcs);
    bMgr.AddNewBufferType(kCodedDataBuffer, 1, kPageSize);
    bMgr.AddNewBufferType(kHullBuffer, 1, kPageSize);
  }

  // Allocates, rewrites and reads buffers of two types at random. False as soon as the manager refuses.
  static bool Exercise(MemoryStream* temp, int steps) {
    struct Buffer {
      JP2KBufID_I id;
      Bytes contents;
    };
    // Stands before the setup, so that each way out, an exception included, ends the manager.
    const ScopeExit tearDown([] { bMgr.Die(); });
    SetUpManager(temp);
    std::mt19937 random(5);
    std::vector<Buffer> buffers;
    for (int step = 0; step < steps; ++step) {
      // Step 0 allocates, so there is a buffer to choose from in the steps after it.
      const bool isNew = step % 4 == 0;
      if (isNew) {
        const int size = 1 + static_cast<int>(random() % kPageSize);
        buffers.push_back({{}, Bytes(size)});
        // Steps divisible by 8 take coded data, the other allocating steps hull data.
        if ((step % 8 == 0 ? JP2KAllocCdataBuf : JP2KAllocHulldataBuf)(size, &buffers.back().id) == nullptr)
          return false;
      }
      auto& [id, contents] = isNew ? buffers.back() : buffers[random() % buffers.size()];
      // A new buffer is locked for writing, since it has no contents to compare yet.
      const bool readOnly = !isNew && random() % 2 == 0;
      auto* bytes = static_cast<uint8_t*>(JP2KLockBuf(&id, readOnly));
      if (bytes == nullptr) return false;
      EXPECT_TRUE(isNew || std::equal(contents.begin(), contents.end(), bytes)) << "step " << step;
      if (readOnly) continue;
      // The step number is cut to a byte: step 257 fills with 1.
      std::fill(contents.begin(), contents.end(), step);
      std::copy(contents.begin(), contents.end(), bytes);
    }
    return true;
  }

  MemoryStream mTemp;
  JP2KBufID_I mId{};
};

TEST_F(PagedBuffers, ContentsSurvivePaging) {
  mTemp.readLimit = 33;
  EXPECT_TRUE(Exercise(&mTemp, 1500));
  EXPECT_GT(mTemp.data.size(), 0U);
  // Fragments go out whole, even though the buffers in them have any size from 1 to 100.
  EXPECT_EQ(mTemp.data.size() % kPageSize, 0U);
}

TEST_F(PagedBuffers, EveryFailureOfTheStreamIsRefusedAndNoneGivesWrongBytes) {
  for (Fault MemoryStream::*call :
       {&MemoryStream::open, &MemoryStream::seek, &MemoryStream::read, &MemoryStream::write}) {
    // Fails the first call, then the second, and so on with a fresh stream each time. The loop
    // ends when a run finishes before its fault is due; until then a fault that struck must have
    // made the run fail.
    for (long n = 1;; ++n) {
      MemoryStream temp;
      (temp.*call).FailAt(n);
      const bool succeeded = Exercise(&temp, 60);
      ASSERT_NE(succeeded, (temp.*call).struck());
      if (succeeded) break;
    }
  }
  mTemp.capacity = 250;
  EXPECT_FALSE(Exercise(&mTemp, 60));
}

// A stream that gives back other bytes than were written is refused as a failing one is: a file opened for appending,
// which puts each later copy of a page at the end and gives back the first, and a stream of which any used byte
// changes. Bytes that no buffer holds may change.
TEST_F(PagedBuffers, AStreamThatGivesBackOtherBytesIsRefused) {
  mTemp.appends = true;
  EXPECT_FALSE(Exercise(&mTemp, 1500));

  // 0 and 59 are the first and last byte of the 60 in use, 60 and 99 the first and last of the
  // rest of the page.
  for (const size_t changed : {0, 59, 60, 99}) {
    SCOPED_TRACE(changed);
    MemoryStream temp;
    SetUpManager(&temp);
    JP2KBufID_I second{};
    ASSERT_NE(JP2KAllocCdataBuf(60, &mId), nullptr);
    std::fill_n(static_cast<uint8_t*>(JP2KLockBuf(&mId, false)), 60, 7);
    ASSERT_NE(JP2KAllocCdataBuf(kPageSize, &second), nullptr);  // The first page goes out.
    // Changes one bit of the stored copy while the page is out of memory.
    temp.data.at(changed) ^= 1;
    const auto* bytes = static_cast<const uint8_t*>(JP2KLockBuf(&mId, true));
    if (changed < 60) {
      EXPECT_EQ(bytes, nullptr);
      // After the mismatch the manager refuses new buffers too, not only the damaged one.
      EXPECT_EQ(JP2KAllocCdataBuf(1, &second), nullptr);
    } else {
      ASSERT_NE(bytes, nullptr);
      EXPECT_TRUE(std::all_of(bytes, bytes + 60, [](uint8_t byte) { return byte == 7; }));
    }
    bMgr.Die();
  }
}

TEST_F(PagedBuffers, StreamFailureIsFinal) {
  SetUpManager(&mTemp);
  JP2KBufID_I other{};
  JP2KAllocCdataBuf(kPageSize, &mId);
  mTemp.write.FailAt(1);
  // The second fragment needs the first one written out, and that write fails. The write is set to
  // fail once, but the next allocation and the lock are refused as well.
  EXPECT_EQ(JP2KAllocCdataBuf(1, &other), nullptr);
  EXPECT_EQ(JP2KAllocCdataBuf(1, &other), nullptr);
  EXPECT_EQ(JP2KLockBuf(&mId, true), nullptr);
}

TEST_F(PagedBuffers, LeavesNothingWhenMemoryRunsOut) {
  // The outcome of the run is ignored, as it may be refused at any step.
  FailEachAllocation([] {
    MemoryStream temp;
    Exercise(&temp, 30);
  });
}

TEST_F(PagedBuffers, WithoutAUsableStreamServesTheFirstFragmentOnly) {
  mTemp.seekable = false;
  // A stream that cannot seek and no stream at all are treated alike: no handle is kept open, and
  // buffers come from one fragment in memory. 60 and 40 bytes fill it, and one more byte is
  // refused.
  for (MemoryStream* temp : {&mTemp, static_cast<MemoryStream*>(nullptr)}) {
    SetUpManager(temp);
    EXPECT_FALSE(JP2KBufMgrIsInUse());
    EXPECT_EQ(gHost.handles, 0);
    EXPECT_EQ(JP2KAllocCdataBuf(60, &mId), &mId);
    EXPECT_EQ(JP2KAllocCdataBuf(40, &mId), &mId);  // An exact fit needs no stream.
    EXPECT_EQ(mId.offset, 60);
    EXPECT_NE(JP2KLockBuf(&mId, true), nullptr);
    EXPECT_EQ(JP2KAllocCdataBuf(1, &mId), nullptr);
    bMgr.Die();
  }
}

TEST_F(PagedBuffers, KeepsToItsLimits) {
  SetUpManager(&mTemp);
  // The type is refused here, so allocating from it below fails too.
  EXPECT_EQ(bMgr.AddNewBufferType(kCodeBlockInfoBuffer, 1, 1), kJP2KInvalidArgument);
  EXPECT_EQ(bMgr.ChangeMaxBufSize(kHullBuffer, kPageSize + 1), kJP2KBufferLimit);
  EXPECT_EQ(JP2KAllocCbInfoBuf(1, &mId), nullptr);
  EXPECT_EQ(JP2KAllocCdataBuf(kPageSize + 1, &mId), nullptr);
  // Fragments are numbered 0 to 255. The 257th is refused, and the identifier is then marked as
  // holding no buffer, so that locking it fails as well.
  for (int fragment = 0; fragment < 256; ++fragment) {
    ASSERT_EQ(JP2KAllocCdataBuf(kPageSize, &mId), &mId);
    ASSERT_EQ(mId.fragment, fragment);
  }
  EXPECT_EQ(JP2KAllocCdataBuf(1, &mId), nullptr);
  EXPECT_EQ(mId.tag, kNoBuffer);
  EXPECT_EQ(JP2KLockBuf(&mId, true), nullptr);
}

TEST_F(PagedBuffers, FragmentsThatWereOnlyReadAreNotWrittenAgain) {
  SetUpManager(&mTemp);
  JP2KBufID_I ids[2];
  for (JP2KBufID_I& id : ids) JP2KAllocCdataBuf(kPageSize, &id);
  // The two fragments take turns in memory. Each is written the first time it has to leave, and
  // the later rounds only read.
  for (int i = 0; i < 6; ++i) JP2KLockBuf(&ids[i % 2], true);
  EXPECT_EQ(mTemp.write.calls(), 2);
}

// The test host's streams, with a log of every call on a handle: 'w' for the one opened to write, 'r' to read.
std::string gLog;
// Filled when a handle is opened, so that later calls can be logged with its letter.
std::map<void*, char> gModes;

void Note(void* handle, const std::string& call) { gLog += std::string(1, gModes[handle]) + " " + call + "; "; }

// These lambdas are plain function pointers and can capture nothing, which is why the log and the
// modes are globals. Each notes the call before passing it on, so a call that fails is in the log
// too.
JP2KStreamProcsEx gLoggingProcs{[](void* stream, JP2KStmOpenMode mode) {
                                  gLog += mode == kJP2KOpenWrite ? "open w; " : "open r; ";
                                  void* handle = gStreamProcs.OpenStm(stream, mode);
                                  // A failed opening leaves "open" in the log but gets no letter,
                                  // as there is no handle.
                                  if (handle != nullptr) gModes[handle] = mode == kJP2KOpenWrite ? 'w' : 'r';
                                  return handle;
                                },
                                [](void* handle) {
                                  Note(handle, "close");
                                  return gStreamProcs.CloseStm(handle);
                                },
                                [](void* handle, unsigned char* buffer, unsigned int count) {
                                  Note(handle, "read " + std::to_string(count));
                                  return gStreamProcs.Read(handle, buffer, count);
                                },
                                [](void* handle, const unsigned char* buffer, unsigned int count) {
                                  Note(handle, "write " + std::to_string(count));
                                  return gStreamProcs.Write(handle, buffer, count);
                                },
                                [](void* handle, int whence, int offset) {
                                  Note(handle, "seek " + std::to_string(whence) + " " + std::to_string(offset));
                                  return gStreamProcs.Seek(handle, whence, offset);
                                },
                                [](void* handle) {
                                  Note(handle, "tell");
                                  return gStreamProcs.TellStmPosition(handle);
                                },
                                gStreamProcs.StmIsSeekable,
                                gStreamProcs.StmIsReadable,
                                gStreamProcs.StmIsWritable};

TEST_F(PagedBuffers, TalksToTheTemporaryStreamInItsOrder) {
  gLog.clear();
  bMgr.InitJP2KBufMgr(2 * kPageSize, &mTemp, &gLoggingProcs);
  bMgr.AddNewBufferType(kCodedDataBuffer, 1, kPageSize);
  EXPECT_TRUE(JP2KBufMgrIsInUse());
  JP2KBufID_I second{};
  JP2KAllocCdataBuf(kPageSize, &mId);
  JP2KAllocCdataBuf(1, &second);
  JP2KLockBuf(&mId, true);
  JP2KLockBuf(&second, true);
  // Fragment 1 was locked last, so it is the one in memory.
  EXPECT_EQ(bMgr.GetFragList(kCodedDataBuffer)->currentIndex, 1);
  bMgr.Die();
  // In these seeks 1 counts from the start and 2 from the end: fragment 1 was written second and
  // is read back at 100. Before each read the end of the stream is looked up, after which the
  // position has to be set again.
  EXPECT_EQ(gLog,
            "open w; open r; "
            "w seek 2 0; w tell; w write 100; "  // Fragment 0 goes to the end of the stream,
            "w seek 2 0; w tell; w write 100; "  // and so does fragment 1 when 0 comes back,
            "r seek 1 0; r seek 2 0; r tell; r seek 1 0; r read 100; "
            "r seek 1 100; r seek 2 0; r tell; r seek 1 100; r read 100; "  // 0 was only read: nothing to write.
            "r close; w close; ");
  EXPECT_EQ(mTemp.data.size(), 2U * kPageSize);

  // Without a handle to write, the one to read is still asked for, and given back.
  gLog.clear();
  MemoryStream temp;
  temp.open.FailAt(1);
  bMgr.InitJP2KBufMgr(2 * kPageSize, &temp, &gLoggingProcs);
  EXPECT_FALSE(JP2KBufMgrIsInUse());
  EXPECT_EQ(gLog, "open w; open r; r close; ");
}

using HostBuffers = HostTest;

TEST_F(HostBuffers, RefusalsThrow) {
  // A size of 2^31 is refused as out of memory.
  EXPECT_EQ(ThrownCode([] { JP2KAllocBuf(1U << 31); }), kJP2KOutOfMemory);
  gHost.allocation.FailAt(1);
  EXPECT_EQ(Thrown([] { JP2KAllocBuf(1); }).line, 179);
  // A size of zero does not throw, so the failure below comes from the lock alone.
  const OwnedBuffer buffer(JP2KAllocBuf(0));
  gHost.lock.FailAt(1);
  EXPECT_EQ(ThrownCode([&] { LockedBuffer<uint8_t> locked(buffer.get()); }), kJP2KOutOfMemory);
}

}  // namespace
