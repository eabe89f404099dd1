// The encoder and its host: the forms of the callbacks, progress and cancel, failures, and memory.
#include <algorithm>
#include <numeric>

#include "buffers/buffer_manager.h"
#include "support/codec.h"
#include "support/fixture.h"

namespace {

using EncoderHost = HostTest;

constexpr size_t kMiB = 1 << 20;

// The callbacks take no context pointer, so what they record has to be global. A cancelAt of 0
// never cancels, because polls is raised before it is compared and is therefore at least 1.
struct ProgressLog {
  std::string runs;  // A bracket for each beginning and end.
  std::vector<std::pair<int, int>> updates;
  int polls;
  int cancelAt;
} gLog;

JP2KProgressProcs gLoggingProcs{[]() -> JP2KBool { return ++gLog.polls == gLog.cancelAt; }, [] { gLog.runs += '('; },
                                [] { gLog.runs += ')'; },
                                [](int count, int total) { gLog.updates.emplace_back(count, total); }};

// Clears the log of any earlier encoder, so call it once for each encoder and before the first
// call that reports progress. Calling it again between two calls would restart the count of polls.
void LogProgress(TestEncoder& encoder, int cancelAt = 0) {
  gLog = {};
  gLog.cancelAt = cancelAt;
  encoder.clientProcs.progress = &gLoggingProcs;
}

int InitAndEncode(TestEncoder& encoder, bool tileByTile) {
  if (const int result = encoder.Init()) return result;
  return tileByTile ? encoder.EncodeTileByTile() : encoder.EncodeWhole();
}

void KeepEverythingUnderRateControl(JP2KEncOpt& options) {
  options.rateMode = kJP2KRateQuality;
  options.keepEverything = 1;
}

TEST_F(EncoderHost, LegacyStreamsAndInterleavedSamplesGiveTheSameFile) {
  // Tiles of 20 by 20 cut 37 by 23 samples into 2 * 2 = 4 tiles. With the three colours fetched at
  // once, each tile takes 2 fetches in place of 4, which makes 8 in all.
  for (const int depth : {8, 12, 16}) {
    const Picture source = MakeScene(37, 23, 4, depth);
    const Bytes expected = Encode(source, KeepEverythingUnderRateControl, 20, 20);
    TestEncoder encoder(source, 20, 20);
    KeepEverythingUnderRateControl(*encoder.options);
    encoder.sampleProcs.GetInterleavedTile = TestEncoder::GetInterleavedTile;
    ASSERT_EQ(encoder.InitLegacy(), kJP2KOk);
    ASSERT_EQ(encoder.EncodeWhole(), kJP2KOk);
    EXPECT_EQ(encoder.out.data, expected);
    EXPECT_EQ(encoder.fetch.calls(), 4 * 2) << "for each tile, the colours at once and the extra channel";
  }
}

// A host that reads its picture forward, from a pipe, relies on this.
TEST_F(EncoderHost, EachRoadAsksForTheTilesInIndexOrder) {
  // Static, because the callback below is a plain function pointer: its lambda can capture
  // nothing. It therefore keeps its contents from one road to the next and is cleared before each
  // encode.
  static std::vector<int> asked;
  for (const auto& [rateMode, tileByTile] :
       {std::pair{kJP2KRateNone, false}, {kJP2KRatePSNR, false}, {kJP2KRateTargetSize, false}, {kJP2KRateNone, true}}) {
    TestEncoder encoder(MakeScene(100, 70), 32, 32);
    encoder.options->rateMode = rateMode;
    encoder.options->targetSize = 2000;
    encoder.sampleProcs.GetInterleavedTile = [](void* self, int tile, int* error) {
      asked.push_back(tile);
      return TestEncoder::GetInterleavedTile(self, tile, error);
    };
    asked.clear();
    ASSERT_EQ(InitAndEncode(encoder, tileByTile), kJP2KOk);
    // 100 by 70 samples in tiles of 32 make 4 columns and 3 rows. Comparing with the full list 0
    // to 11 also rules out that a road asks for a tile twice, as rate control might to compress
    // again.
    std::vector<int> inOrder(4 * 3);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    EXPECT_EQ(asked, inOrder) << "rate mode " << rateMode << (tileByTile ? ", tile by tile" : ", whole");
  }
}

TEST_F(EncoderHost, ProgressIsOneRunOrOneForEachCall) {
  constexpr int kTileComponents = 2 * 3;
  constexpr int kTileParts = 2 * 6;
  for (const int perCall : {0, 1}) {
    TestEncoder encoder(MakeScene(128, 64), 64, 64);
    encoder.options->progressPerCall = perCall;
    LogProgress(encoder);
    // The whole encode compresses 6 tile-components and then writes 12 tile-parts, with one poll
    // for each, 18 in all. As one run, the updates go from (0, 18) to (18, 18). With a run for
    // each call, they start at (0, 6) and end at (12, 12).
    ASSERT_EQ(InitAndEncode(encoder, false), kJP2KOk);
    EXPECT_EQ(gLog.runs, perCall != 0 ? "()()" : "()");
    EXPECT_EQ(gLog.polls, kTileComponents + kTileParts);
    const int lastTotal = perCall != 0 ? kTileParts : kTileComponents + kTileParts;
    EXPECT_EQ(gLog.updates.front(), std::pair(0, perCall != 0 ? kTileComponents : lastTotal));
    EXPECT_EQ(gLog.updates.back(), std::pair(lastTotal, lastTotal));
    // With a run for each call, the count falls back to 0 when the second run begins, so only the
    // single run can be in order throughout.
    EXPECT_TRUE(perCall != 0 || std::is_sorted(gLog.updates.begin(), gLog.updates.end()));
  }
}

TEST_F(EncoderHost, ACancelAtAnyPollEndsTheEncoder) {
  for (const bool tileByTile : {false, true}) {
    // The limits must not exceed the polls that an encode makes: a poll that never comes cancels
    // nothing, and the result would be kJP2KOk.
    for (int poll = 1; poll <= (tileByTile ? 4 : 10); ++poll) {
      TestEncoder encoder(MakeScene(16, 8), 8, 8);
      encoder.options->levels = 1;
      LogProgress(encoder, poll);
      EXPECT_EQ(InitAndEncode(encoder, tileByTile), kJP2KCancelled);
      // No further poll may follow the one that cancelled. After that the encoder takes neither
      // road again, unlike the rate control in ACancelledRateControlCanBeRepeated, which had
      // written nothing yet.
      EXPECT_EQ(gLog.polls, poll);
      EXPECT_EQ(JP2KImageEncodeImage(encoder.image.get(), 100, nullptr, nullptr), kJP2KInvalidArgument);
      EXPECT_EQ(JP2KImageCompressAndWriteTile(encoder.image.get(), 1, nullptr), kJP2KInvalidArgument);
    }
  }
}

TEST_F(EncoderHost, AProgressProcedureThatThrowsFailsTheCall) {
  // The polling, beginning and ending procedures are null, so this also checks that an encoder
  // does without them. The exception must come back as a result code and not pass through the
  // call.
  JP2KProgressProcs throwing{nullptr, nullptr, nullptr, [](int, int) { throw std::exception(); }};
  for (const bool tileByTile : {false, true}) {
    TestEncoder encoder(MakeScene(8, 8));
    encoder.options->progressPerCall = !tileByTile;
    encoder.clientProcs.progress = &throwing;
    EXPECT_EQ(InitAndEncode(encoder, tileByTile), kJP2KUnknownException);
  }
}

TEST_F(EncoderHost, ACancelledRateControlCanBeRepeated) {
  TestEncoder encoder(MakeScene(16, 16, 1));
  KeepEverythingUnderRateControl(*encoder.options);
  LogProgress(encoder, 2);
  ASSERT_EQ(InitAndEncode(encoder, false), kJP2KCancelled);
  EXPECT_TRUE(encoder.out.data.empty());
  // The log is not reset, so polls goes on from 2 and never equals cancelAt again. The repeated
  // call therefore runs to its end, using what the first call had compressed.
  ASSERT_EQ(JP2KImageEncodeImage(encoder.image.get(), 100, nullptr, nullptr), kJP2KOk);
  EXPECT_EQ(Decode(encoder.out.data), encoder.source);
}

// Two tiles with a mask and an extra channel, on each road through the encoder.
class EncoderFaults : public HostTest, public testing::WithParamInterface<std::tuple<int, bool>> {
 protected:
  // Returns the result of the first call that fails. If none does, the file must be the usual one.
  int EncodeWith(const std::function<void(TestEncoder&)>& sabotage) {
    TestEncoder encoder(mSource, 8, 8);
    JP2KEncOpt& options = *encoder.options;
    options.rateMode = std::get<0>(GetParam());
    options.keepEverything = options.hasROI = options.terminateEachPass = 1;
    options.numColorChannels = options.roiComponent = 1;
    options.levels = 1;
    encoder.withTemporary = false;  // Its pages are too large to make so often.
    sabotage(encoder);
    const int result = InitAndEncode(encoder, std::get<1>(GetParam()));
    if (mUsualFile.empty()) mUsualFile = encoder.out.data;
    EXPECT_TRUE(result != kJP2KOk || encoder.out.data == mUsualFile);
    // Read before returning, as the streams and the fetch counter die with the encoder. The lock
    // belongs to gHost, which outlives it.
    mStruck = encoder.fetch.struck() || encoder.out.write.struck() || encoder.out.seek.struck() || gHost.lock.struck();
    return result;
  }

  void SetUp() override {
    ASSERT_EQ(EncodeWith([](TestEncoder&) {}), kJP2KOk);
  }

  // Fails the first, second, ... call of one host procedure.
  void ExpectEachFailureToGive(int code, const std::function<Fault&(TestEncoder&)>& procedure) {
    // If the procedure is called 5 times, the rounds 1 to 5 are struck and must give the code.
    // Round 6 is not struck, must succeed, and ends the loop. HasFailure stops it at the first
    // mismatch, without which a wrong result could repeat for every later call.
    for (long n = 1; !HasFailure(); ++n) {
      const int result = EncodeWith([&](TestEncoder& encoder) { procedure(encoder).FailAt(n); });
      EXPECT_EQ(result, mStruck ? code : kJP2KOk) << "call " << n;
      // EncodeWith has destroyed its encoder by now, so whatever is still held at this point was
      // lost on the path of the failure.
      EXPECT_EQ(Leftovers(), "") << "call " << n;
      if (!mStruck) break;
    }
  }

  const Picture mSource = MakeScene(12, 8, 3);
  Bytes mUsualFile;
  bool mStruck = false;
};

TEST_P(EncoderFaults, EveryFailureOfTheHostReachesTheCaller) {
  FailEachAllocation([&] { ThrowUnlessOk(EncodeWith([](TestEncoder&) {})); });
  ExpectEachFailureToGive(TestEncoder::kFetchFailed, [](TestEncoder& e) -> Fault& { return e.fetch; });
  ExpectEachFailureToGive(kJP2KInvalidArgument, [](TestEncoder& e) -> Fault& { return e.out.write; });
  ExpectEachFailureToGive(kJP2KInvalidArgument, [](TestEncoder& e) -> Fault& { return e.out.seek; });
  ExpectEachFailureToGive(kJP2KOutOfMemory, [](TestEncoder&) -> Fault& { return gHost.lock; });
}

TEST_P(EncoderFaults, AFullDiskIsNeverASuccess) {
  // For a file of 100 bytes the capacities would be 99, 76, 53, 30 and 7. The first round matters
  // most: only the last byte does not fit, which an unchecked final write would hide.
  for (size_t missing = 1; missing < mUsualFile.size(); missing += 23) {
    EXPECT_EQ(EncodeWith([&](TestEncoder& encoder) { encoder.out.capacity = mUsualFile.size() - missing; }),
              kJP2KInvalidArgument);
  }
}

INSTANTIATE_TEST_SUITE_P(Roads, EncoderFaults,
                         testing::Combine(testing::Values(kJP2KRateNone, kJP2KRateQuality), testing::Bool()));

// Blocks of 4 by 4 make more records than a page holds out of a small picture.
TEST_F(EncoderHost, WhatExceedsAPageComesFromTheHost) {
  // An exponent of 2 means blocks of 4 samples a side, so this picture needs at least 250 * 225 =
  // 56250 of them.
  const Picture source = MakeNoise(1000, 900, 1, 1);
  TestEncoder encoder(source);
  encoder.options->codeBlockWidthExp = encoder.options->codeBlockHeightExp = 2;
  KeepEverythingUnderRateControl(*encoder.options);
  ASSERT_EQ(InitAndEncode(encoder, false), kJP2KOk);
  EXPECT_EQ(Decode(encoder.out.data), source);
}

TEST_F(EncoderHost, ABrokenTemporaryStreamFailsTheEncodeAndLeaksNothing) {
  TestEncoder encoder({MakeFlat(1000, 900, 8, 0)}, 500, 450);
  encoder.options->codeBlockWidthExp = encoder.options->codeBlockHeightExp = 2;
  KeepEverythingUnderRateControl(*encoder.options);
  // The failure persists, so that trying the read again cannot rescue the encode. The check of
  // struck below proves that pages were read back at all; without it, an error from elsewhere
  // would pass.
  encoder.temporary.read.FailAt(1, /*persistent=*/true);
  EXPECT_NE(InitAndEncode(encoder, false), kJP2KOk);
  EXPECT_TRUE(encoder.temporary.read.struck());
}

// Rate control, on pages that hold a few code-blocks, so that each page is written out and read back many times.
int InitSpilling(TestEncoder& encoder) {
  encoder.options->rateMode = kJP2KRateQuality;
  if (const int result = encoder.Init()) return result;
  // The sizes change after Init has succeeded and before anything is compressed, so that the small
  // pages serve the whole encode.
  for (const int type : {kCodedDataBuffer, kHullBuffer, kCodeBlockInfoBuffer}) bMgr.ChangeMaxBufSize(type, 1000);
  return kJP2KOk;
}

// A temporary stream must give back the bytes that were written. One opened for appending puts each rewritten page at
// the end and gives back the stale one, which once crashed the search of rate control, or left a worse picture; now the
// encode fails as with a broken stream.
TEST_F(EncoderHost, ATemporaryStreamThatGivesBackStalePagesFailsTheEncode) {
  // C compresses and E encodes. The second C of CCE rewrites records that the first one made.
  // Either call may be the one that notices, so the loop stops at the first failure and only its
  // code is checked.
  for (const std::string calls : {"CE", "CCE"}) {
    SCOPED_TRACE(calls);
    TestEncoder encoder(MakeNoise(96, 96), 32, 32);
    encoder.temporary.appends = true;
    ASSERT_EQ(InitSpilling(encoder), kJP2KOk);
    int result = kJP2KOk;
    for (const char call : calls) {
      result = call == 'C' ? JP2KImageCompressImage(encoder.image.get())
                           : JP2KImageEncodeImage(encoder.image.get(), 50, nullptr, nullptr);
      if (result != kJP2KOk) break;
    }
    EXPECT_EQ(result, kJP2KOutOfMemory);
  }
}

// Whichever byte of the temporary stream changes after compression, the encode fails, or it writes the same file.
TEST_F(EncoderHost, ATemporaryStreamWhoseBytesChangeFailsTheEncodeOrChangesNothing) {
  constexpr int kChanges = 24;
  const auto encode = [](int change) {
    TestEncoder encoder(MakeNoise(96, 96), 32, 32);
    EXPECT_EQ(InitSpilling(encoder), kJP2KOk);
    EXPECT_EQ(JP2KImageCompressImage(encoder.image.get()), kJP2KOk);
    Bytes& spilled = encoder.temporary.data;
    // The changes are spread evenly over the stream, and adding the number of the change moves
    // each to another offset within its page. With 24000 bytes, change 0 hits byte 0, change 1
    // byte 1001 and change 23 byte 23023. Flipping a bit makes sure that the byte differs.
    if (change >= 0) spilled.at(spilled.size() * change / kChanges + change) ^= 0x10;
    const int result = JP2KImageEncodeImage(encoder.image.get(), 50, nullptr, nullptr);
    return std::pair(result, encoder.out.data);
  };
  const auto honest = encode(-1);
  ASSERT_EQ(honest.first, kJP2KOk);
  int refused = 0;
  for (int change = 0; change < kChanges; ++change) {
    const auto [result, file] = encode(change);
    refused += result == kJP2KOutOfMemory ? 1 : 0;
    EXPECT_TRUE(result == kJP2KOutOfMemory || (result == kJP2KOk && file == honest.second)) << change;
  }
  // A changed byte may lie where nothing reads it, so some encodes may succeed. At least 13 of the
  // 24 must be refused, or the test would hardly have touched live data.
  EXPECT_GT(refused, kChanges / 2);
}

TEST_F(EncoderHost, InitialisationTakesLittleMemoryHoweverLargeTheImage) {
  TestEncoder encoder(MakeScene(1, 1));
  encoder.options = Own(JP2KEncOptCreate(), JP2KEncOptDestroy);
  // The options describe a huge image while the source stays 1 by 1, which works because
  // initialisation alone is tested. At 16 samples a block, each component has about 67 million
  // blocks, so even one byte for each would go far beyond the cap of 3 MiB.
  ASSERT_EQ(JP2KEncOptInitToDefaults(encoder.options.get(), 32766, 32766, 32766, 32766, 3, 8), kJP2KOk);
  encoder.options->codeBlockWidthExp = encoder.options->codeBlockHeightExp = 2;
  gHost.cap = 3 * kMiB;
  EXPECT_EQ(encoder.Init(), kJP2KOk);
}

TEST_F(EncoderHost, TileByTileMemoryDoesNotGrowWithTheTilesWritten) {
  for (const int rateMode : {kJP2KRateNone, kJP2KRateQuality}) {
    TestEncoder encoder(MakeScene(320, 160, 1), 32, 32);
    encoder.options->rateMode = rateMode;
    encoder.options->terminateEachPass = 1;
    encoder.options->codeBlockWidthExp = encoder.options->codeBlockHeightExp = 2;
    IJP2KImage* image = encoder.image.get();
    ASSERT_EQ(encoder.Init(), kJP2KOk);
    ASSERT_EQ(JP2KImageWriteJPXHeaders(image, nullptr), kJP2KOk);
    // What the first of the 50 tiles leaves allocated serves as the measure, since buffers made
    // once may stay. Anything kept for each tile would show after the other 49.
    size_t afterFirstTile = 0;
    for (int tile = 0; tile < JP2KImageGetNumTiles(image); ++tile) {
      ASSERT_EQ(JP2KImageCompressAndWriteTile(image, tile, nullptr), kJP2KOk);
      if (tile == 0) afterFirstTile = gHost.bytes;
    }
    EXPECT_LE(gHost.bytes, afterFirstTile);
  }
}

}  // namespace
