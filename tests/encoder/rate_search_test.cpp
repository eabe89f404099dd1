// The searches of rate control, on code-blocks whose passes are made up.
#include "encoder/rate_search.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "base/block_allocator.h"
#include "base/progress.h"
#include "base/scope_guards.h"
#include "encoder/code_block_encoder.h"
#include "encoder/packet_body.h"
#include "encoder/rate_tolerances.h"
#include "support/fixture.h"

namespace {

constexpr int kBlocks = 400;
constexpr int kPlanes = 4;
constexpr int kPasses = NumCodingPasses(kPlanes);
constexpr int64_t kSamples = kBlocks * 1024;

struct Pass {
  int bytes;
  double gain;  // The squared error that it removes.
};

// One tile-component. Every tenth code-block has no bit-planes.
class MadeUpBlocks {
 public:
  template <class MakePass>
  explicit MadeUpBlocks(MakePass makePass) : mRecords(JP2KAllocBuf(kBlocks * sizeof(__codeblkencinfo__))) {
    // The least and greatest slopes are globals that Code hands to FindConvexHull, so the values
    // left by an earlier set of blocks are cleared before the first hull is built.
    ResetGlobalLambdaExtrema();
    mHullPool.InitJP2KBlkAllocator(65536, 8);
    mLayerPool.InitJP2KBlkAllocator(65536, 8);
    const LockedBuffer<__codeblkencinfo__> records(mRecords.get());
    for (int block = 0; block < kBlocks; ++block) {
      records[block] = {};
      // Blocks 9, 19, 29 and so on keep their zeroed record and errors. That leaves 360 coded
      // blocks, and a search has to pass over the other 40.
      if (block % 10 != 9) Code(records[block], mErrors[block], makePass);
    }
  }

  // Targets count from the first layer on: with {3000, 20000} the second layer adds about 17000
  // bytes. The last layer takes whatever is left, whatever its target says.
  int SearchBytes(const std::vector<int>& targets, JP2KProgressBarHandler* progress = nullptr) {
    JP2KBufID_I* id = mRecords.get();
    return PCRDOptimize_comp(&id, &kBlocks, 1, static_cast<int>(targets.size()), 1, targets.data(), progress,
                             &mLayerPool);
  }

  int SearchPSNR(const std::vector<float>& targets, int depth = 8) {
    JP2KBufID_I* id = mRecords.get();
    const int compCounts[] = {1, 1, 1};
    return PCRDOptimize_comp(&id, &kBlocks, 1, static_cast<int>(targets.size()), 1, targets.data(), kSamples, depth,
                             compCounts, nullptr, false, nullptr, &mLayerPool);
  }

  struct Outcome {
    int bytes;
    int passes;
    double squaredError;
  };

  // What the first `layers` layers hold. Each must go on where the one before it stopped.
  Outcome UpTo(int layers) const {
    // Walks the layers of each block in order and counts the passes taken so far, which gives the
    // place where the next part must begin.
    Outcome outcome{};
    const LockedBuffer<const __codeblkencinfo__> records(mRecords.get());
    for (int block = 0; block < kBlocks; ++block) {
      int passes = 0;
      for (int layer = 0; layer < layers; ++layer) {
        const CodeBlkLayerInfo& part = records[block].layers[layer];
        if (part.included == 0) continue;
        // The length of pass n stands at index n and index 0 is not used. After four passes the
        // next part must therefore point at index 5.
        EXPECT_EQ(part.passLengths, records[block].passLengths + 1 + passes);
        // A code-block starts with a cleanup pass, of type 2, and then the types run 0, 1, 2.
        // After no pass this gives 2, after one 0, after two 1.
        EXPECT_EQ(part.firstPassType, (passes + 2) % 3);
        passes += part.numPasses;
        outcome.bytes += FindContributionLength(records[block], layer, false);
      }
      outcome.passes += passes;
      // The error that is left after that many passes. A block that no layer includes adds its
      // whole error, at index 0.
      outcome.squaredError += mErrors[block][passes];
    }
    return outcome;
  }

  // An average squared error of 1 at a peak of 255 gives about 48.1 dB. Once every pass is taken
  // the error is 0 and the quotient infinite, so the tests count passes for such a layer instead.
  double PSNRUpTo(int layers, double peak) const {
    return 10 * std::log10(peak * peak * kSamples / UpTo(layers).squaredError);
  }

  // Totals that Code adds up during construction. A last layer must reach them exactly.
  Outcome everything{};

 private:
  template <class MakePass>
  void Code(__codeblkencinfo__& record, double* errors, MakePass& makePass) {
    int increments[kPasses + 1] = {};
    record.numPlanes = kPlanes;
    record.passLengths = NewZeroed<uint16_t>(kPasses + 3, &mHullPool);
    // Runs from the last pass to the first, because the error before a pass is the error after it
    // plus what the pass removes. With ten gains of 1, errors[10] is 0 and errors[0] is 10. A
    // generator in makePass is thus drawn from in descending order of passes.
    for (int pass = kPasses; pass > 0; --pass) {
      const Pass made = makePass(pass);
      // A length is kept in 16 bits, so a made-up pass must stay below 65536 bytes. Index 0 of the
      // increments stays 0, for the point of the hull at which nothing is coded yet.
      increments[pass] = record.passLengths[pass] = static_cast<uint16_t>(made.bytes);
      record.length += made.bytes;
      errors[pass - 1] = errors[pass] + made.gain;
    }
    record.hull = NewZeroed<tag_hull>(1, &mHullPool);
    record.hull->pool = &mHullPool;
    FindConvexHull(errors, increments, kPasses + 1, 0, record.hull, nullptr, &gminlambda, &gmaxlambda, 0, 0, false);
    everything.bytes += record.length;
    everything.passes += kPasses;
  }

  OwnedBuffer mRecords;
  Scoped<JP2KBlkAllocator> mHullPool;
  Scoped<JP2KBlkAllocator> mLayerPool;
  double mErrors[kBlocks][kPasses + 1] = {};
};

// Later passes cost more and gain less, and some cost nothing.
MadeUpBlocks LifelikeBlocks() {
  // The fixed seed makes every call return the same blocks, so the margins in the tests meet the
  // same numbers on each run.
  return MadeUpBlocks([random = std::mt19937(1)](int pass) mutable {
    const int bytes = pass > 1 && random() % 6 == 0 ? 0 : 1 + static_cast<int>(random() % (12 * pass));
    // The gain per byte lies between 100 and 999 at pass 4 and shrinks by 0.45 with each later
    // pass. A pass without bytes also gains nothing.
    return Pass{bytes, bytes * static_cast<double>(100 + random() % 900) * std::pow(0.45, pass - 4)};
  });
}

class RateSearchTest : public HostTest {
 protected:
  // A test that succeeds restores the tolerances that earlier searches have widened.
  RateSearchTest() {
    // The tolerances are global, so without this the outcome of a test would depend on those that
    // ran before it. A value equal to its target succeeds however narrow the tolerance, once for
    // bytes and once for decibels.
    OptimalityReached(1000, 1000, 2, 1);
    OptimalityReached(40.0F, 40.0F, 2, 1, false);
  }
};

TEST_F(RateSearchTest, EachLayerMeetsItsByteTargetAndTheLastTakesEveryPass) {
  MadeUpBlocks blocks = LifelikeBlocks();
  // The second 0 asks for an empty layer between two filled ones. The last target is only one byte
  // above the one before, yet that layer must take everything that remains.
  const std::vector<int> targets = {0, 3000, 20000, 0, 70000, 70001};
  ASSERT_EQ(blocks.SearchBytes(targets), kJP2KOk);

  EXPECT_EQ(blocks.UpTo(1).passes, 0);
  EXPECT_NEAR(blocks.UpTo(2).bytes, 3000, 20);
  EXPECT_NEAR(blocks.UpTo(3).bytes, 20000, 100);
  EXPECT_EQ(blocks.UpTo(4).bytes, blocks.UpTo(3).bytes);
  EXPECT_NEAR(blocks.UpTo(5).bytes, 70000, 350);
  EXPECT_EQ(blocks.UpTo(6).bytes, blocks.everything.bytes);
  EXPECT_EQ(blocks.UpTo(6).passes, blocks.everything.passes);
}

TEST_F(RateSearchTest, EachLayerMeetsItsPSNRWithThePeakOfTheDepth) {
  MadeUpBlocks blocks = LifelikeBlocks();
  for (const int depth : {8, 12}) {
    const double peak = (1 << depth) - 1;
    // Four more bits raise the peak from 255 to 4095, which adds 24.1 dB for the same error.
    // Lifting the targets by 24 therefore asks for nearly the same passes at both depths.
    const float lift = 6.0F * static_cast<float>(depth - 8);
    ASSERT_EQ(blocks.SearchPSNR({31 + lift, 36 + lift, 43 + lift, kPerfectPSNR}, depth), kJP2KOk);
    EXPECT_NEAR(blocks.PSNRUpTo(1, peak), 31 + lift, 0.35);
    EXPECT_NEAR(blocks.PSNRUpTo(2, peak), 36 + lift, 0.35);
    EXPECT_NEAR(blocks.PSNRUpTo(3, peak), 43 + lift, 0.35);
    EXPECT_EQ(blocks.UpTo(4).passes, blocks.everything.passes);
  }
}

// Slopes that are all 0, all equal, or shared by every code-block, and targets that no trial can meet.
TEST_F(RateSearchTest, BothSearchesEndWhateverTheSlopesAndTargets) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // As a float, 1e-42 is below the normal range. With no decay, 1e37 over 3600 passes sums to
  // 3.6e40, which no float can hold.
  for (const double gain : {0.0, 1e-42, 1.0, 1e37}) {
    for (const double decay : {1.0, 0.01}) {
      SCOPED_TRACE(testing::Message() << gain << " " << decay);
      MadeUpBlocks blocks([&](int pass) { return Pass{3, gain * std::pow(decay, pass)}; });
      for (const int target : {INT32_MIN, 1, 5000, INT32_MAX}) {
        ASSERT_EQ(blocks.SearchBytes({target, 4000}), kJP2KOk);
        if (target <= 0) {
          EXPECT_EQ(blocks.UpTo(1).bytes, 0);
        }
        EXPECT_EQ(blocks.UpTo(2).passes, blocks.everything.passes);
      }
      // A comparison with NaN is false, so a search that waits for one to come true would not end.
      // What the first layer holds is left open here; only the last has a fixed outcome.
      for (const float target : {-kInfinity, 0.0F, 1e-30F, 40.0F, 3e38F, kInfinity, std::nanf("")}) {
        ASSERT_EQ(blocks.SearchPSNR({target, kPerfectPSNR}), kJP2KOk);
        EXPECT_EQ(blocks.UpTo(2).passes, blocks.everything.passes);
      }
    }
  }
}

// Each code-block has one slope, so a layer takes every pass of all of them or none. The trials past that slope are
// given up part way, and a layer that ended on one would keep the code-blocks before the point where it stopped.
TEST_F(RateSearchTest, NoLayerEndsOnATrialThatWasGivenUp) {
  MadeUpBlocks blocks([](int) { return Pass{3, 1.0}; });
  // The blocks hold 10800 bytes in all, so the layer can have either 0 or 10800, and only 0 stays
  // within 5000.
  ASSERT_EQ(blocks.SearchBytes({5000, blocks.everything.bytes}), kJP2KOk);
  EXPECT_EQ(blocks.UpTo(1).bytes, 0);
  // Without any pass the squared error is 3600 over 409600 samples, about 68.7 dB. That misses 80,
  // so here the layer has to take everything.
  ASSERT_EQ(blocks.SearchPSNR({80, kPerfectPSNR}), kJP2KOk);
  EXPECT_EQ(blocks.UpTo(1).bytes, blocks.everything.bytes);
}

// A layer whose target lies above that of the last starts from the threshold 0, which keeps too much. It must still cut
// every code-block at one threshold, as it does when the last target is larger.
TEST_F(RateSearchTest, ALayerAboveTheLastTargetIsCutAsAnyOther) {
  MadeUpBlocks blocks = LifelikeBlocks();
  ASSERT_EQ(blocks.SearchBytes({5000, blocks.everything.bytes}), kJP2KOk);
  const MadeUpBlocks::Outcome usual = blocks.UpTo(1);
  ASSERT_EQ(blocks.SearchBytes({5000, 4000}), kJP2KOk);
  EXPECT_NEAR(blocks.UpTo(1).bytes, usual.bytes, 50);
  // The size alone would not show a layer cut at several thresholds: it could have the right
  // number of bytes and still leave a larger error.
  EXPECT_NEAR(blocks.UpTo(1).squaredError, usual.squaredError, usual.squaredError * 0.05);
}

TEST_F(RateSearchTest, ACancelAtAnyPollLeavesTheEarlierLayers) {
  // Static, because a lambda that becomes a plain function pointer cannot capture a local.
  static Fault cancel;
  JP2KProgressProcs procs{[]() -> JP2KBool { return cancel.Strikes(); }, nullptr, nullptr, nullptr};
  JP2KProgressBarHandler progress{};
  progress.SetProcs(&procs);
  MadeUpBlocks blocks = LifelikeBlocks();
  blocks.SearchBytes({5000, blocks.everything.bytes});
  const int before = blocks.UpTo(1).bytes;

  int poll = 0;
  // Cancels at the first poll, then at the second, and so on, and checks before each search that
  // the cancelled ones have left the first layer alone. The loop ends when a search finishes
  // before the chosen poll comes.
  do {
    EXPECT_EQ(blocks.UpTo(1).bytes, before);
    cancel.FailAt(++poll);
  } while (blocks.SearchBytes({50000, blocks.everything.bytes}, &progress) == kJP2KCancelled);
  EXPECT_FALSE(cancel.struck());
  // Without this, a search that polls hardly ever would pass after a turn or two.
  EXPECT_GT(poll, 5);
}

TEST_F(RateSearchTest, TolerancesWidenWithFailedTestsAndCarryOverUntilOneSucceeds) {
  // Small targets have a fixed margin, 20 bytes here, and large ones a relative one, about 0.05 %
  // at a million. The sign of a failure tells whether the value is above or below its target.
  EXPECT_EQ(OptimalityReached(100, 120, 2, 1), 0);
  EXPECT_GT(OptimalityReached(100, 121, 2, 1), 0);
  EXPECT_EQ(OptimalityReached(40.0F, 39.75F, 2, 1, false), 0);
  EXPECT_LT(OptimalityReached(40.0F, 39.7F, 2, 1, false), 0);
  EXPECT_EQ(OptimalityReached(1000000, 1000511, 2, 1), 0);

  // The value is 0.7 % too large, and the tolerance does not reach that far within these 60
  // failures.
  for (int test = 0; test < 60; ++test) EXPECT_GT(OptimalityReached(1000000, 1007000, 2, 1), 0);
  EXPECT_LT(OptimalityReached(1000000, 10, 2, 1), 0);
  // Equal bounds leave nothing to search, so the answer is 0 however far off the value is. The
  // widened tolerance survives this, as the factor of 1.008 shows.
  EXPECT_EQ(OptimalityReached(1000000, 10, 1, 1), 0) << "a collapsed interval";
  EXPECT_FLOAT_EQ(gRateUpperFactor, 1.008F);

  // Now within 0.8 %, the value that failed 60 times passes. That success narrows the tolerance
  // again, so 1000512 fails on the next line.
  EXPECT_EQ(OptimalityReached(1000000, 1007000, 2, 1), 0);
  EXPECT_GT(OptimalityReached(1000000, 1000512, 2, 1), 0);
}

}  // namespace
