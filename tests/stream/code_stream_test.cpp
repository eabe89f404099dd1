/*
 * Drives the library's code stream against MemoryStream, an in-memory host whose calls can be made
 * to fail or to answer wrongly. The tests open a stream through Opened, move through it by write,
 * read and seek, and then compare the returned positions with the bytes and call counts the host
 * recorded. Written bytes may be gathered before they reach the host, so the tests flush before
 * they compare its data. The LegacyStream tests put the same code stream over the older procedure
 * table, which is first converted by JP2KCreateStreamProcsEx and works on a JP2KImageCliStm record
 * instead of the bare stream.
 */
#include "stream/code_stream.h"

#include <random>
#include <string>
#include <vector>

#include "base/scope_guards.h"
#include "stream/legacy_stream.h"
#include "support/fixture.h"

namespace {

using CodeStream = HostTest;
using LegacyStream = HostTest;

// Opens in its constructor and keeps the answer in result, since a constructor cannot return one.
// A temporary is therefore enough to check a failed open. The base is fully constructed before
// result is initialised, which is what allows InitJP2KCodeStm to be called there.
struct Opened : Scoped<JP2KCodeStm> {
  Opened(void* stream, JP2KStmOpenMode mode, JP2KStreamProcsEx* procs = &gStreamProcs)
      : result(InitJP2KCodeStm(0, true, stream, procs, mode, mode == kJP2KOpenWrite)) {}
  int Write(const Bytes& bytes) { return write(bytes.data(), static_cast<int>(bytes.size())); }

  int result;
};

TEST_F(CodeStream, ClosesOnlyWhatItOpened) {
  MemoryStream stream;
  EXPECT_EQ(Opened(nullptr, kJP2KOpenRead).result, kJP2KInvalidArgument);
  EXPECT_EQ(Opened(&stream, kJP2KOpenRead, nullptr).result, kJP2KInvalidArgument);
  stream.writable = false;
  EXPECT_EQ(Opened(&stream, kJP2KOpenWrite).result, kJP2KInvalidArgument);
  // The stream is still not writable here, which matters only to a writer, so the injected failure
  // is what stops this reader.
  stream.open.FailAt(1);
  EXPECT_EQ(Opened(&stream, kJP2KOpenRead).result, kJP2KInvalidArgument);
  Opened twice(&stream, kJP2KOpenRead);
  twice.Die();
  // An open without its close, or a close for one of the failed opens above, would leave this
  // count off 0.
  EXPECT_EQ(gHost.handles, 0);
}

TEST_F(CodeStream, GathersSmallWrites) {
  MemoryStream stream;
  Opened out(&stream, kJP2KOpenWrite);
  for (int i = 0; i < 10; ++i) out.Write(Bytes(100));
  out.Write(Bytes(32768));
  // The 1000 bytes of small writes and the 32768 after them are all still held, 33768 in total.
  EXPECT_EQ(stream.write.calls(), 0);
  out.Write(Bytes(32769));
  // The next write no longer fits the gathering: the host gets the held bytes and the new ones in
  // two calls, and 1000 + 32768 + 32769 makes the 66537 below.
  EXPECT_EQ(stream.write.calls(), 2);
  EXPECT_EQ(stream.data.size(), 66537U);
}

// Patches as the tile-part writer makes them: back, a few bytes, and mostly forward again.
TEST_F(CodeStream, HostReceivesExactlyWhatWasWrittenWhateverThePatches) {
  std::mt19937 random(2);
  for (const bool seekable : {true, false}) {
    MemoryStream stream;
    stream.seekable = seekable;
    Opened out(&stream, kJP2KOpenWrite);
    Bytes expected;
    size_t position = 0;
    for (int step = 0; step < 400; ++step) {
      // Every seventh step may write up to 50000 bytes and the others up to 300, which mixes
      // gathered writes with ones too large to gather.
      const Bytes bytes(1 + random() % (step % 7 == 0 ? 50000 : 300), static_cast<uint8_t>(step));
      ASSERT_EQ(out.Write(bytes), static_cast<int>(bytes.size()));
      expected.resize(std::max(expected.size(), position + bytes.size()));
      // The model overwrites in place and grows only when a write passes its end, so a patch
      // across the end both replaces and appends.
      std::copy(bytes.begin(), bytes.end(), expected.data() + position);
      position += bytes.size();
      // Only a seekable stream is flushed midway, because flushed bytes are out of reach for an
      // unseekable writer and a later step back would fail.
      if (seekable && random() % 8 == 0) out.flushWriteBuffer();
      ASSERT_EQ(out.GetCurPos(), static_cast<int64_t>(position));
      if (random() % 3 == 0) continue;
      // Half of the moves return to the end and the rest go back by less than 70000 bytes. With
      // 100 bytes written and a draw of 30, the next write starts at 70.
      position = expected.size() - (random() % 2 == 0 ? 0 : random() % std::min<size_t>(expected.size(), 70000));
      ASSERT_EQ(out.seek(kJP2KSeekCurrent, static_cast<int64_t>(position) - out.GetCurPos()), position);
    }
    out.flushWriteBuffer();
    EXPECT_FALSE(out.WriteFailed());
    EXPECT_TRUE(stream.data == expected) << "seekable " << seekable;
  }
}

TEST_F(CodeStream, UnseekableWriterReachesOnlyWhatItStillHolds) {
  MemoryStream stream;
  stream.seekable = false;
  Opened out(&stream, kJP2KOpenWrite);
  out.Write({1, 2});
  out.flushWriteBuffer();
  out.Write({3, 4});
  // The flush sent bytes 0 and 1 away, so the writer holds positions 2 to 4. Position 1 lies
  // before that range and 5 after it, while a negative target is an outright failure with its own
  // code.
  EXPECT_EQ(out.seek(kJP2KSeekStart, 1), kSeekUnreachable);
  EXPECT_EQ(out.seek(kJP2KSeekStart, 5), kSeekUnreachable);
  EXPECT_EQ(out.seek(kJP2KSeekStart, -1), kSeekFailed);
  EXPECT_EQ(out.seek(kJP2KSeekStart, 2), 2);
  // The host cannot tell a position, although the writer itself knows that it stands at 2.
  EXPECT_EQ(out.TellPos(), -1);
  // The position is 2, yet the flush sends both held bytes and not just those before the position.
  out.flushWriteBuffer();
  EXPECT_EQ(stream.data, (Bytes{1, 2, 3, 4}));
}

TEST_F(CodeStream, LostOutputStaysVisible) {
  const auto losesOutput = [](auto sabotage) {
    MemoryStream stream;
    sabotage(stream);
    Opened out(&stream, kJP2KOpenWrite);
    // Too large to gather together with what follows: the 40000 bytes, the 10 after them and the
    // patch of 4 at position 6 reach the host in separate writes, so the loop below can fail the
    // first, second or third.
    out.Write(Bytes(40000));
    out.Write(Bytes(10));
    out.seek(kJP2KSeekStart, 6);
    out.Write(Bytes(4));
    out.flushWriteBuffer();
    return out.WriteFailed();
  };
  EXPECT_FALSE(losesOutput([](MemoryStream&) {}));
  // The first 40000 bytes fit, but the next 10 would end at 40010.
  EXPECT_TRUE(losesOutput([](MemoryStream& stream) { stream.capacity = 40005; }));
  EXPECT_TRUE(losesOutput([](MemoryStream& stream) { stream.seek.FailAt(1); }));
  for (const long call : {1, 2, 3}) EXPECT_TRUE(losesOutput([=](MemoryStream& stream) { stream.write.FailAt(call); }));
}

TEST_F(CodeStream, ReachesFarTargetsInStepsAndReadsNothingAfterAFailedOne) {
  constexpr int64_t kFar = int64_t{1} << 32;
  MemoryStream stream({1, 2, 3});
  Opened in(&stream, kJP2KOpenRead);
  EXPECT_EQ(in.seek(kJP2KSeekStart, kFar), kFar);
  // A host seek moves by at most 2^31 - 1, so 2^32 takes 2147483647 + 2147483647 + 2.
  EXPECT_EQ(stream.seek.calls(), 3);
  stream.seek.FailAt(1);
  EXPECT_EQ(in.seek(kJP2KSeekStart, 1), kSeekFailed);
  uint8_t byte = 0;
  EXPECT_LT(in.read(&byte, 1), 0);
  // A target counted from the end does not depend on the lost place, so this seek makes the stream
  // readable again.
  EXPECT_EQ(in.seek(kJP2KSeekEnd, -1), 2);
  EXPECT_EQ(in.read(&byte, 1), 1);
  EXPECT_EQ(byte, 3);
}

// A host that answers with another position than the one asked for, as one built on fseek does, has lost its place for
// the library. The end of the data is where the host says, if its seek and its tell agree.
TEST_F(CodeStream, SeekThatReportsAnotherPositionFails) {
  struct Host {
    const char* name;
    void (*breakPromise)(MemoryStream&);
    int whence;
    int offset;
  };
  // Over ten bytes, a move by 5 from position 0 should end at 5, and a host with a skew of 1
  // answers 6. Counted from the end, -2 should give 8.
  const Host hosts[] = {
      {"seek answers 0", [](MemoryStream& stream) { stream.seekAnswersZero = true; }, kJP2KSeekStart, 5},
      {"seek answers one past", [](MemoryStream& stream) { stream.seekSkew = 1; }, kJP2KSeekCurrent, 5},
      {"seek answers one past the end", [](MemoryStream& stream) { stream.seekSkew = 1; }, kJP2KSeekEnd, -2},
      {"tell answers one past", [](MemoryStream& stream) { stream.tellSkew = 1; }, kJP2KSeekEnd, -2},
  };
  const auto legacy = ScratchArray<JP2KStreamProcsEx>::Adopt(JP2KCreateStreamProcsEx(&gLegacyStreamProcs), 1);
  for (const Host& host : hosts) {
    for (const bool isLegacy : {false, true}) {
      for (const JP2KStmOpenMode mode : {kJP2KOpenRead, kJP2KOpenWrite}) {
        SCOPED_TRACE(testing::Message() << host.name << (isLegacy ? ", legacy" : "") << ", mode " << mode);
        MemoryStream stream(Bytes(10));
        JP2KImageCliStm record{&stream, &gLegacyStreamProcs};
        Opened opened(isLegacy ? static_cast<void*>(&record) : &stream, mode, isLegacy ? legacy.data() : &gStreamProcs);
        // Made while the host still keeps its promise, so the stream opens properly and the
        // relative case starts from 0.
        EXPECT_EQ(opened.seek(kJP2KSeekStart, 0), 0);
        host.breakPromise(stream);
        EXPECT_EQ(opened.seek(host.whence, host.offset), kSeekFailed);
        uint8_t byte = 0;
        EXPECT_LT(opened.read(&byte, 1), 0);
        // A writer that has lost its place counts as having lost output, even though nothing was
        // written.
        EXPECT_EQ(opened.WriteFailed(), mode == kJP2KOpenWrite);
      }
    }
  }
}

// A cut file makes the library seek beyond the end of the data. A host may go there, stop at the end, or fail, and
// each is honest if its seek to the end and its tell agree that the end lies short of the target: the reader then
// stands at its target, where reads deliver nothing, as on a host over fseek.
TEST_F(CodeStream, ASeekBeyondTheEndReachesItsTargetOnEveryHonestHost) {
  using PastTheEnd = MemoryStream::PastTheEnd;
  constexpr int64_t kFar = int64_t{1} << 32;
  const auto legacy = ScratchArray<JP2KStreamProcsEx>::Adopt(JP2KCreateStreamProcsEx(&gLegacyStreamProcs), 1);
  for (const PastTheEnd pastTheEnd : {PastTheEnd::kGoes, PastTheEnd::kStops, PastTheEnd::kFails}) {
    for (const bool isLegacy : {false, true}) {
      SCOPED_TRACE(testing::Message() << "past the end " << static_cast<int>(pastTheEnd)
                                      << (isLegacy ? ", legacy" : ""));
      MemoryStream stream({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
      stream.pastTheEnd = pastTheEnd;
      JP2KImageCliStm record{&stream, &gLegacyStreamProcs};
      Opened in(isLegacy ? static_cast<void*>(&record) : &stream, kJP2KOpenRead,
                isLegacy ? legacy.data() : &gStreamProcs);
      Bytes bytes(4);
      EXPECT_EQ(in.seek(kJP2KSeekStart, 15), 15);
      EXPECT_EQ(in.read(bytes.data(), 4), 0);
      // The reader counts from its own position 15 and not from where the host stopped: 15 - 8 is
      // 7, which leaves three of the ten bytes.
      EXPECT_EQ(in.seek(kJP2KSeekCurrent, -8), 7);
      EXPECT_EQ(in.ReadFully(bytes.data(), 4), 3);
      // The fourth byte keeps its initial 0, as neither read delivered anything for it.
      EXPECT_EQ(bytes, (Bytes{8, 9, 10, 0}));
      // The short read left the reader at 10, hence 10 + 2^32.
      EXPECT_EQ(in.seek(kJP2KSeekCurrent, kFar), 10 + kFar);
      EXPECT_EQ(in.read(bytes.data(), 4), 0);
      EXPECT_EQ(in.seek(kJP2KSeekStart, 1), 1);
      EXPECT_EQ(in.read(bytes.data(), 1), 1);
      EXPECT_EQ(bytes[0], 2);
    }
  }

  // Where the host's answers do not show the end short of the target, the seek still fails.
  struct Host {
    const char* name;
    void (*apply)(MemoryStream&);
    JP2KStmOpenMode mode;
  };
  const Host failing[] = {
      {"seek answers 0", [](MemoryStream& stream) { stream.seekAnswersZero = true; }, kJP2KOpenRead},
      {"stops, but tell answers one past",
       [](MemoryStream& stream) {
         stream.pastTheEnd = PastTheEnd::kStops;
         stream.tellSkew = 1;
       },
       kJP2KOpenRead},
      {"fails, and so does the seek to the end",
       [](MemoryStream& stream) {
         stream.pastTheEnd = PastTheEnd::kFails;
         // The first seek goes to the target and fails by itself; the second is the one to the
         // end, without which the reader cannot learn where the data stops.
         stream.seek.FailAt(2);
       },
       kJP2KOpenRead},
      {"stops, for a writer", [](MemoryStream& stream) { stream.pastTheEnd = PastTheEnd::kStops; }, kJP2KOpenWrite},
  };
  for (const Host& host : failing) {
    SCOPED_TRACE(host.name);
    MemoryStream stream(Bytes(10));
    host.apply(stream);
    Opened opened(&stream, host.mode);
    EXPECT_EQ(opened.seek(kJP2KSeekStart, 15), kSeekFailed);
    uint8_t byte = 0;
    EXPECT_LT(opened.read(&byte, 1), 0);
  }
}

// Bytes beyond those asked for cannot have been moved, so such an answer is a failure. The data ends where it came.
TEST_F(CodeStream, ReadOrWriteThatClaimsMoreThanAskedForFails) {
  MemoryStream source({1, 2, 3, 4, 5, 6});
  source.overclaims = true;
  source.read.FailAt(2);
  Opened in(&source, kJP2KOpenRead);
  Bytes bytes(6);
  EXPECT_EQ(in.read(bytes.data(), 2), 2);
  EXPECT_LT(in.read(bytes.data(), 2), 0);
  // The refused answer moves nothing, so the position remains after the two good bytes.
  EXPECT_EQ(in.GetCurPos(), 2);
  EXPECT_EQ(in.seek(kJP2KSeekStart, 0), 0);
  // The end found at 2 outlasts the seek back to 0: of the six bytes asked for, two arrive.
  EXPECT_EQ(in.ReadFully(bytes.data(), 6), 2);

  MemoryStream sink;
  sink.overclaims = true;
  sink.write.FailAt(1);
  Opened out(&sink, kJP2KOpenWrite);
  EXPECT_LT(out.Write(Bytes(40000)), 0);
  EXPECT_EQ(out.GetCurPos(), 0);
  EXPECT_TRUE(out.WriteFailed());
}

TEST_F(CodeStream, UnseekableReaderSkipsForwardOnly) {
  MemoryStream stream(Bytes(10000));
  stream.seekable = false;
  stream.readLimit = 999;
  Opened in(&stream, kJP2KOpenRead);
  // Skipping on a pipe means reading and dropping. At 999 bytes a read, 8200 bytes take at least
  // nine reads.
  EXPECT_EQ(in.seek(kJP2KSeekCurrent, 8200), 8200);
  EXPECT_EQ(in.seek(kJP2KSeekCurrent, -1), kSeekUnreachable);
  // An absolute target is refused even though 9000 lies ahead of 8200; only relative moves skip.
  EXPECT_EQ(in.seek(kJP2KSeekStart, 9000), kSeekUnreachable);
  // 8200 + 5000 would be 13200, but the skip ends with the data and answers the position reached.
  EXPECT_EQ(in.seek(kJP2KSeekCurrent, 5000), 10000);
}

TEST_F(LegacyStream, ServesACodeStreamWithoutLeakingAHandle) {
  FailEachAllocation([] {
    MemoryStream stream({1, 2, 3});
    JP2KImageCliStm record{&stream, &gLegacyStreamProcs};
    const auto procs = ScratchArray<JP2KStreamProcsEx>::Adopt(JP2KCreateStreamProcsEx(&gLegacyStreamProcs), 1);
    Opened out(&record, kJP2KOpenWrite, procs.data());
    Opened in(&record, kJP2KOpenRead, procs.data());
    // One before the end of three bytes is 2, so the 7 replaces the 3 and the 8 extends the data
    // to four bytes.
    EXPECT_EQ(out.seek(kJP2KSeekEnd, -1), 2);
    out.Write({7, 8});
    out.flushWriteBuffer();
    EXPECT_EQ(out.TellPos(), 4);
    Bytes contents(4);
    // The reader still starts at 0 although the writer stands at 4: the two handles share the
    // bytes but not the position.
    EXPECT_EQ(in.ReadFully(contents.data(), 4), 4);
    EXPECT_EQ(contents, (Bytes{1, 2, 7, 8}));
    stream.seek.FailAt(1);
    EXPECT_EQ(in.seek(kJP2KSeekStart, 0), kSeekFailed);
  });
}

// Its seek and tell answer with an int, so a target beyond 2^31 - 1 is never sent to the host. A writer fails at once;
// a reader reaches it only where the data ends short of 2^31 - 1, which the test of the large files shows.
TEST_F(LegacyStream, NeverSendsTheHostBeyondItsPositions) {
  const auto procs = ScratchArray<JP2KStreamProcsEx>::Adopt(JP2KCreateStreamProcsEx(&gLegacyStreamProcs), 1);
  MemoryStream stream;
  JP2KImageCliStm record{&stream, &gLegacyStreamProcs};
  Opened out(&record, kJP2KOpenWrite, procs.data());
  EXPECT_EQ(out.FarthestPosition(), INT32_MAX);
  EXPECT_EQ(out.seek(kJP2KSeekStart, int64_t{INT32_MAX} + 1), kSeekUnreachable);
  EXPECT_TRUE(out.WriteFailed());
  EXPECT_EQ(stream.seek.calls(), 0);
  // The extended procedures, used directly, have no such int limit.
  EXPECT_EQ(Opened(&stream, kJP2KOpenRead).FarthestPosition(), INT64_MAX);
}

// What the host saw of closing a handle record: its legacy close, and the release of the record.
std::vector<std::string> gCloseEvents;
// Global, like gCloseEvents, because the callbacks below become plain function pointers and so
// cannot capture locals.
void* gHandleRecord = nullptr;

TEST_F(LegacyStream, HostClosesItsHandleBeforeTheRecordIsReleased) {
  JP2KMemObjEx memory = gMemoryProcs;
  memory.Free = [](void* block) {
    // The null check matters while gHandleRecord is still null, when freeing a null block would
    // otherwise count as the record.
    if (block != nullptr && block == gHandleRecord) gCloseEvents.emplace_back("free");
    gMemoryProcs.Free(block);
  };
  JP2KStreamProcs legacy = gLegacyStreamProcs;
  legacy.CloseStm = [](void* handle) {
    gCloseEvents.emplace_back("close");
    return gLegacyStreamProcs.CloseStm(handle);
  };
  JP2KLibInitEx(&memory);
  MemoryStream stream;
  JP2KImageCliStm record{&stream, &legacy};
  gHandleRecord = JP2KImageCliOpenStm(&record, kJP2KOpenRead);
  ASSERT_NE(gHandleRecord, nullptr);
  // The record reaches the host's CloseStm through this pointer, so releasing the record first
  // would take away the way to close the handle.
  EXPECT_EQ(static_cast<JP2KImageCliStm*>(gHandleRecord)->procs, &legacy);
  gCloseEvents.clear();
  JP2KImageCliCloseStm(gHandleRecord);
  EXPECT_EQ(gCloseEvents, (std::vector<std::string>{"close", "free"}));
  // The recording procedures are local to this test, so the fixture's own are put back before it
  // ends.
  JP2KLibInitEx(&gMemoryProcs);
}

TEST_F(LegacyStream, RecordWithoutAStreamOrWithAFailingOneDoesNotOpen) {
  const auto procs = ScratchArray<JP2KStreamProcsEx>::Adopt(JP2KCreateStreamProcsEx(&gLegacyStreamProcs), 1);
  MemoryStream stream;
  stream.open.FailAt(1, true);
  for (JP2KImageCliStm record :
       {JP2KImageCliStm{nullptr, &gLegacyStreamProcs}, {&stream, nullptr}, {&stream, &gLegacyStreamProcs}}) {
    EXPECT_EQ(Opened(&record, kJP2KOpenWrite, procs.data()).result, kJP2KInvalidArgument);
  }
}

}  // namespace
