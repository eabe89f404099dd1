/*
 * Checks the read cache that sits between the decoder's parsing and a code stream, over hosts that
 * act as files or as pipes. The fixture chains a MemoryStream, a code stream and the cache, and
 * Open joins them anew, so a test sets seekable and readLimit before calling it. The bytes
 * delivered are compared with the host's data, and the host's counters show how much reading and
 * seeking they cost. Unlike the code stream, the cache answers a successful seek with 0 and not
 * with the position.
 */
#include "stream/read_cache.h"

#include <random>

#include "base/scope_guards.h"
#include "support/fixture.h"

namespace {

class ReadCache : public HostTest {
 protected:
  int Open(Bytes data, int fillSize = kCacheFillSize, int maxSize = kCacheMaxSize) {
    mHost.data = std::move(data);
    // Ends the stream of an earlier Open, since one test may open several times.
    mStream.Die();
    mStream.InitJP2KCodeStm(0, true, &mHost, &gStreamProcs, kJP2KOpenRead, false);
    return mCache.InitCstmCache(fillSize, maxSize, &mStream);
  }

  // The first bit read becomes the most significant, so fifteen one bits give 0x7FFF.
  unsigned int HeaderBits(int count) {
    unsigned int value = 0;
    while (count-- > 0) value = value << 1 | mCache.Fetch1PktHdrBit_Safe(&mEnded);
    return value;
  }

  // Mixes every way of moving on, and expects each to agree with the data.
  void WalkToTheEnd(std::mt19937& random) {
    const Bytes& data = mHost.data;
    for (size_t position = 0; position < data.size();) {
      ASSERT_EQ(mCache.GetCurPos(), position);
      const int count = static_cast<int>(random() % 300);
      // Near the end fewer bytes remain than the draw asks for. Clamping keeps the seeks below
      // from passing the end and tells how many bytes a read must deliver.
      const size_t available = std::min<size_t>(count, data.size() - position);
      ASSERT_FALSE(mCache.ReachedEndOfFile());
      if (count % 4 == 0) {
        Bytes block(count);
        ASSERT_EQ(mCache.read(block.data(), count), available);
        ASSERT_TRUE(std::equal(block.data(), block.data() + available, &data[position]));
        position += available;
      } else if (count % 4 == 1) {
        position += available;
        ASSERT_EQ(count % 8 == 1 ? mCache.seek(kJP2KSeekStart, position) : mCache.seek(kJP2KSeekCurrent, available), 0);
      } else if (count % 4 == 2 && count <= mCache.MaxCacheSize()) {
        // Buffering does not advance the position. On a shortfall the bytes that do exist are
        // still held, so the last of them can be looked at.
        ASSERT_EQ(mCache.BufferBytes(count), available == size_t(count) ? 0 : kNotEnoughData);
        ASSERT_EQ(mCache.ReturnByteValueFromCache(available - 1), data[position + available - 1]);
      } else {
        ASSERT_EQ(mCache.Fetch1Byte_Safe(&mEnded), data[position]);
        ASSERT_EQ(mCache.seek(kJP2KSeekCurrent, -1), 0);
        // Dropping the cache between the step back and the fetch must not lose the byte, even on a
        // pipe that cannot be read again.
        if (count % 3 == 0) mCache.InvalidateCache();
        ASSERT_EQ(mCache.FetchBytes(1), data[position++]);
      }
    }
    EXPECT_TRUE(mCache.ReachedEndOfFile());
  }

  MemoryStream mHost;
  Scoped<JP2KCodeStm> mStream;
  Scoped<JP2KCStmCache> mCache;
  bool mEnded = false;
};

// The fixed seed makes every run use the same bytes.
Bytes Noise(size_t size) {
  std::mt19937 random(3);
  Bytes bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

TEST_F(ReadCache, DeliversTheSameBytesFromFilesAndPipes) {
  std::mt19937 random(4);
  for (const bool seekable : {true, false}) {
    for (const size_t readLimit : {1, 37, 1000}) {
      mHost.seekable = seekable;
      mHost.readLimit = readLimit;
      ASSERT_EQ(Open(Noise(50000), 100, 200), kJP2KOk);
      WalkToTheEnd(random);
      EXPECT_FALSE(mEnded);
    }
  }
}

TEST_F(ReadCache, ReportsTheLimitsOfItsData) {
  EXPECT_EQ(Open({}), kJP2KEmptyStream);
  ASSERT_EQ(Open({1, 2, 3}), kJP2KOk);
  EXPECT_EQ(mCache.BufferBytes(kCacheMaxSize + 1), kJP2KFetchTooLarge);
  EXPECT_EQ(ThrownCode([&] { mCache.BufferBytes(-1); }), kJP2KOutOfMemory);
  EXPECT_EQ(ThrownCode([&] { mCache.read(nullptr, -1); }), kJP2KOutOfMemory);
  // Too few bytes is not fatal: the three that exist are held, and index 3 is the first beyond
  // them.
  EXPECT_EQ(mCache.BufferBytes(4), kNotEnoughData);
  EXPECT_EQ(mCache.ReturnByteValueFromCache_Safe(2, &mEnded), 3);
  EXPECT_FALSE(mEnded);
  EXPECT_EQ(mCache.ReturnByteValueFromCache_Safe(3, &mEnded), 0xFF);
  EXPECT_TRUE(mEnded);
  // Five bytes do not fit the result, so the answer is 0 and nothing is consumed. The next fetch
  // still starts at the first byte and fills the missing fourth with 0xFF.
  EXPECT_EQ(mCache.FetchBytes(5), 0U);
  EXPECT_EQ(mCache.FetchBytes(4), 0x010203FFU);
}

TEST_F(ReadCache, UnstuffsPacketHeadersAcrossRefills) {
  Open({0xFF, 0x7F, 0xFF, 0x00, 0xFF, 0x80}, 1, 1);
  // After an FF the next byte gives only seven bits, so FF 7F yields 8 + 7 ones. A cache of one
  // byte puts a refill between the two.
  EXPECT_EQ(HeaderBits(15), 0x7FFFU);
  EXPECT_EQ(HeaderBits(8), 0xFFU);
  // The header ended on the FF at index 2, so aligning also skips the stuffed byte 00 after it and
  // lands on 4.
  mCache.PktHdrAlignByte();
  EXPECT_EQ(mCache.GetCurPos(), 4);
  // An FF that is not the header's own, as in a packet's sequence number 255, stuffs nothing.
  EXPECT_EQ(mCache.FetchBytes(1), 0xFFU);
  EXPECT_EQ(HeaderBits(8), 0x80U);
  EXPECT_FALSE(mEnded);
  EXPECT_EQ(HeaderBits(20), 0xFFFFFU);
  EXPECT_TRUE(mEnded);
}

TEST_F(ReadCache, SeeksAreCheap) {
  Open(Noise(2000000));
  mHost.bytesRead = 0;
  gHost.allocation.Disarm();
  for (const int position : {100000, 0, 5}) mCache.seek(kJP2KSeekStart, position);
  EXPECT_EQ(mHost.seek.calls(), 0);
  for (int position = 1990000; position > 200000; position -= 20000) {
    ASSERT_EQ(mCache.seek(kJP2KSeekStart, position), 0);
    ASSERT_EQ(mCache.FetchBytes(1), mHost.data[position]);
  }
  // The loop makes 90 jumps, so this allows about 2200 bytes for each.
  EXPECT_LT(mHost.bytesRead, 200000U);
  EXPECT_EQ(gHost.allocation.calls(), 0);
}

TEST_F(ReadCache, ShortLastFillDoesNotShrinkLaterOnes) {
  Open(Noise(1000000));
  mCache.seek(kJP2KSeekEnd, -2);
  EXPECT_EQ(mCache.BufferBytes(3), kNotEnoughData);
  mCache.seek(kJP2KSeekStart, 0);
  // Two bytes were all that the last fill could get. Were that size kept, reading the million
  // bytes would take 500000 calls and not fewer than 30.
  mHost.read.Disarm();
  while (!mEnded) mCache.Fetch1Byte_Safe(&mEnded);
  EXPECT_EQ(mCache.GetCurPos(), 1000000);
  EXPECT_LT(mHost.read.calls(), 30);
}

TEST_F(ReadCache, FailedSeekEndsTheDataUntilTheNextOne) {
  Open(Noise(1000), 100, 200);
  mHost.seek.FailAt(1);
  // With fills of 100 bytes, 500 is not in the cache and the host has to seek.
  EXPECT_EQ(mCache.seek(kJP2KSeekStart, 500), kSeekFailed);
  EXPECT_TRUE(mCache.ReachedEndOfFile());
  EXPECT_EQ(mCache.seek(kJP2KSeekStart, 100), 0);
  EXPECT_EQ(mCache.FetchBytes(1), mHost.data[100]);
}

TEST_F(ReadCache, PipeNeverDeliversFromTheWrongPlace) {
  mHost.seekable = false;
  Open(Noise(1000), 100, 200);
  mCache.seek(kJP2KSeekCurrent, 300);
  EXPECT_EQ(mCache.seek(kJP2KSeekStart, 0), kSeekUnreachable);
  // The refused step back leaves the pipe where it was, unlike a failed host seek.
  EXPECT_EQ(mCache.FetchBytes(1), mHost.data[300]);
  mHost.read.FailAt(1);
  mCache.seek(kJP2KSeekCurrent, 300);
  // The skip has to read, and when that fails the cache reports the end instead of bytes from an
  // unknown place.
  EXPECT_TRUE(mCache.ReachedEndOfFile());
}

}  // namespace
