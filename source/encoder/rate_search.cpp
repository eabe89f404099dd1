#include "encoder/rate_search.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/progress.h"
#include "base/scope_guards.h"
#include "encoder/code_block_encoder.h"
#include "encoder/layer_formation.h"
#include "encoder/rate_goals.h"
#include "encoder/rate_tolerances.h"
#include "jp2k/result.h"

namespace {

// A bracketing step moves the threshold by this factor; a bisection step halves the distance to a limit.
constexpr float kBracketingFactor = 5;
constexpr float kHalf = 0.5F;
// A layer ends after this many trials at most. The steps halve and grow within the range of a float, so only slopes
// that are all equal or 0, or limits that no trial can move, come near it.
constexpr int kMaxTrialsPerLayer = 1000;

struct Trial {
  double measure;
  bool givenUp;  // The measure went beyond what the layer can accept before every code-block was cut.
};

// What follows a trial: the threshold to try next, and whether the layer is done with. A layer that is done because its
// own trial was reached before both limits were known takes them into the last layer, which is then judged at once.
struct Move {
  float next;
  bool endsLayer;
  bool keepsLimits;
};

Move TryNext(float lambda) { return {lambda, false, false}; }
Move EndLayer(float lambda) { return {lambda, true, false}; }

// One threshold, lambda, for every layer: each trial cuts the hulls of all code-blocks there. A layer first brackets
// its threshold between a lower limit, where too many bytes are kept, and an upper one, where too few are, and then
// bisects between them. Every walk over the code-blocks follows the order in which they were stored, so that it brings
// each page of a spilled encode into memory once.
template <class Goal>
class LambdaSearch {
 public:
  LambdaSearch(const CodeBlockList& blocks, const Goal& goal, int numLayers, float regionWeight,
               JP2KProgressBarHandler* progress)
      : mBlocks(blocks),
        mGoal(goal),
        mNumLayers(numLayers),
        mRegionWeight(regionWeight),
        mSteepest(gmaxlambda * regionWeight),
        mProgress(progress),
        mLengths(blocks.NumBlocks() * numLayers) {}

  int Run(JP2KBlkAllocator* layerPool) {
    if (UpdatePCRDProgress(0, mNumLayers, mProgress)) return kJP2KCancelled;
    Start();
    while (mLayer < mNumLayers) {
      const Move move = TryLayer();
      if (mCancelled) return kJP2KCancelled;
      const bool capped = !move.endsLayer && ++mTrials >= kMaxTrialsPerLayer;
      if (move.endsLayer || capped) {
        SettleLayer(capped);
        if (mCancelled || !Advance(move)) return kJP2KCancelled;
      } else {
        mLambda = move.next;
      }
    }
    if (UpdatePCRDProgress(mStep, mNumLayers, mProgress)) return kJP2KCancelled;
    FormLayers(mBlocks, mLengths.data(), mNumLayers, layerPool);
    return kJP2KOk;
  }

 private:
  void Start() {
    mHigh = mSteepest;
    mLow = gminlambda;
    mLambda = Goal::StartingLambda(mSteepest);
    mGoal.StartLayer(0);
  }

  // A trial that was given up left the code-blocks after the point where it stopped with the cuts of an earlier one, so
  // a layer never ends on it. Such a layer, and one that ran out of trials, ends on its fallback, measured whole.
  void SettleLayer(bool capped) {
    if (!mHasFallback || !(mGaveUp || (capped && mLambda != mFallback))) return;
    mLambda = mFallback;
    Measure(false);
  }

  Move TryLayer() {
    if (mGoal.WantsNothing(mLayer)) return LeaveEmpty();
    return mHighFound && mLowFound ? Bisect() : Bracket();
  }

  Move LeaveEmpty() {
    for (int64_t index = mLayer; index < mLengths.size(); index += mNumLayers) mLengths[index] = 0;
    mCancelled = CheckCancelTask(mProgress);
    return EndLayer(mLambda);
  }

  // The last layer takes every pass, and its trial only counts towards the tolerances.
  Move Bracket() {
    const bool last = IsLastLayer();
    if (last) {
      mHigh = mSteepest;
      mLow = gminlambda;
      mLambda = 0;
      mHighFound = mLowFound = true;
    } else if (!mHighFound && !mLowFound) {
      mLambda = mGoal.FirstTry(mLayer, mLambda, mSteepest);
    }
    const Verdict verdict = TryLambda(last);
    if (verdict == Verdict::kReached) return {mLambda, true, true};
    return verdict == Verdict::kTooFewBytes ? BracketDown(last) : BracketUp(last);
  }

  // Too few bytes: the upper limit is found. The threshold falls five-fold until the lower one is found too.
  Move BracketDown(bool last) {
    if (!last && KeepsEveryVertex()) return EndLayer(mLambda);
    mHigh = mLambda;
    mHighFound = true;
    return TryNext(!mLowFound || last ? mLambda / kBracketingFactor : (mHigh + mLow) * kHalf);
  }

  // Too many bytes: the lower limit is found. The threshold grows five-fold while it is small, from the lowest slope if
  // it is 0, and otherwise the steepest slope is the upper limit.
  Move BracketUp(bool last) {
    mLow = mLambda;
    mLowFound = true;
    const float from = mLambda > 0 ? mLambda : std::max(gminlambda, std::numeric_limits<float>::denorm_min());
    const float grown = mSteepest <= kBracketingFactor * from ? mSteepest : kBracketingFactor * from;
    if (std::round(grown) == 0 && !mHighFound) return TryNext(grown);
    if (!mHighFound) mHigh = mSteepest;
    mHighFound = true;
    return TryNext(last ? grown : (mHigh + mLow) * kHalf);
  }

  Move Bisect() {
    const bool last = IsLastLayer();
    if (last && !Goal::kJudgesLastLayerTwice) {
      Measure(true);
      return EndLayer(mLambda);
    }
    const Verdict verdict = TryLambda(false);
    if (verdict == Verdict::kReached) return EndLayer(mLambda);
    return verdict == Verdict::kTooManyBytes ? BisectUp(last) : BisectDown(last);
  }

  Move BisectUp(bool last) {
    const float next = mLambda + (mHigh - mLambda) * kHalf;
    if (IntervalHasCollapsed(mLambda, mHigh) || last) return EndLayer(next);
    mLow = mLambda;
    return TryNext(next);
  }

  Move BisectDown(bool last) {
    if (last) return TryNext(gminlambda);
    if (KeepsEveryVertex()) return EndLayer(mLambda);
    mHigh = mLambda;
    const float next = mLambda + (mLambda - mLow) * -kHalf;
    if (Goal::kEndsWhenTooFewMeet && IntervalHasCollapsed(mLow, mHigh)) return EndLayer(next);
    return TryNext(next);
  }

  // The next layer starts from the lowest slope and below the threshold of this one, except the last, which starts at
  // the lowest slope.
  bool Advance(const Move& move) {
    ++mLayer;
    mLow = gminlambda;
    float next = move.next;
    if (IsLastLayer()) {
      next = gminlambda;
    } else {
      mHigh = next;
    }
    if (UpdatePCRDProgress(++mStep, mNumLayers, mProgress)) return false;
    mHighFound = mLowFound = move.keepsLimits && IsLastLayer();
    mLambda = next;
    mTrials = 0;
    mGaveUp = mHasFallback = mFallbackIsComplete = false;
    if (mLayer < mNumLayers) mGoal.StartLayer(mLayer);
    return true;
  }

  // Cuts every code-block at lambda and judges the result. The interval is tested for collapse as it was when the
  // trial began.
  Verdict TryLambda(bool stopAtFloor) {
    const Trial trial = Measure(true);
    if (mCancelled) return Verdict::kReached;
    if (trial.givenUp) return Goal::kGivenUp;
    return mGoal.Judge(mLayer, trial.measure, mHigh, mLow, stopAtFloor);
  }

  Trial Measure(bool mayGiveUp) {
    const Trial trial = Cut(mayGiveUp);
    if (!mCancelled) NoteTrial(trial.givenUp);
    return trial;
  }

  Trial Cut(bool mayGiveUp) {
    const bool takeAll = IsLastLayer();
    double measure = 0;
    ptrdiff_t index = mLayer;
    for (int tileComp = 0; tileComp < mBlocks.numTileComps; ++tileComp) {
      const LockedBuffer<const __codeblkencinfo__> records(mBlocks.records[tileComp]);
      for (int block = 0; block < mBlocks.counts[tileComp]; ++block, index += mNumLayers) {
        const __codeblkencinfo__& record = records[block];
        const CodeBlockCut cut = record.numPlanes > 0
                                     ? mGoal.Cut(record.hull, tileComp, mLambda, mRegionWeight, takeAll)
                                     : CodeBlockCut{0, 0};
        mLengths[index] = static_cast<int16_t>(cut.length);
        measure += cut.measure;
        if (mayGiveUp && mGoal.GivesUp(mLayer, measure)) return {measure, true};
      }
      mCancelled = CheckCancelTask(mProgress);
      if (mCancelled) break;
    }
    return {measure, false};
  }

  // The fallback of a layer is its complete trial nearest to those that were given up, and while there is none, the
  // trial furthest from them, which is the best that the layer can do.
  void NoteTrial(bool givenUp) {
    mGaveUp = givenUp;
    if (givenUp ? !mFallbackIsComplete && (!mHasFallback || IsSafer(mLambda, mFallback))
                : !mFallbackIsComplete || IsSafer(mFallback, mLambda)) {
      mFallback = mLambda;
      mHasFallback = true;
      mFallbackIsComplete = !givenUp;
    }
  }

  // Whether threshold `a` lies further than `b` from the trials that are given up. A goal gives up where it keeps too
  // many bytes, so below some threshold, or where it keeps too few, above one.
  static bool IsSafer(float a, float b) { return Goal::kGivenUp == Verdict::kTooManyBytes ? a > b : a < b; }

  // No lower threshold keeps more: every segment of every hull is steeper than this one, or it is 0.
  bool KeepsEveryVertex() const { return mLambda < gminlambda || mLambda <= 0; }

  bool IsLastLayer() const { return mLayer == mNumLayers - 1; }

  CodeBlockList mBlocks;
  Goal mGoal;
  int mNumLayers;
  float mRegionWeight;
  float mSteepest;  // The threshold that keeps nothing, and the upper end of every search.
  JP2KProgressBarHandler* mProgress;
  ScratchArray<int16_t> mLengths;  // As FormLayers reads them.

  float mLambda = 0;
  float mHigh = 0;
  float mLow = 0;
  bool mHighFound = false;
  bool mLowFound = false;
  int mLayer = 0;
  int mStep = 0;    // Of progress.
  int mTrials = 0;  // Of the current layer.
  bool mCancelled = false;
  bool mGaveUp = false;  // The last trial of the current layer.
  float mFallback = 0;
  bool mHasFallback = false;
  bool mFallbackIsComplete = false;
};

}  // namespace

int PCRDOptimize_comp(JP2KBufID_I* const* records, const int* counts, int numTileComps, int numLayers, float weight,
                      const int* byteTargets, JP2KProgressBarHandler* progress, JP2KBlkAllocator* layerPool) {
  const ByteGoal goal(byteTargets, numLayers);
  return LambdaSearch({records, counts, numTileComps}, goal, numLayers, weight, progress).Run(layerPool);
}

int PCRDOptimize_comp(JP2KBufID_I* const* records, const int* counts, int numTileComps, int numLayers, float weight,
                      const float* psnrTargets, int64_t numSamples, int depth, const int* compCounts,
                      const float* visualWeights, bool useVisualWeights, JP2KProgressBarHandler* progress,
                      JP2KBlkAllocator* layerPool) {
  const int numComponents = useVisualWeights ? numTileComps / compCounts[0] : 1;
  const PSNRGoal goal(psnrTargets, numLayers, numSamples, depth, numComponents,
                      useVisualWeights ? visualWeights : nullptr);
  return LambdaSearch({records, counts, numTileComps}, goal, numLayers, weight, progress).Run(layerPool);
}

bool CheckCancelTask(const JP2KProgressBarHandler* progress) { return progress != nullptr && progress->CancelTask(); }

bool UpdatePCRDProgress(int step, int /*numLayers*/, JP2KProgressBarHandler* progress) {
  if (CheckCancelTask(progress)) return true;
  if (progress != nullptr) progress->UpdateProgress(step);
  return false;
}
