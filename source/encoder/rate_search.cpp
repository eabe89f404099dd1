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

constexpr float kBracketingFactor = 5;
// A threshold that keeps too much grows by that factor while it stays below this; then the steepest slope closes in.
constexpr float kSmallSlope = 0.5F;
// Leaves room for the sums and products that are formed of thresholds.
constexpr float kLargestSlope = std::numeric_limits<float>::max() / 8;
constexpr double kNoCeiling = std::numeric_limits<double>::infinity();

// Narrows the interval by the verdict on `lambda`, and returns the threshold to try next: a bracketing step until both
// limits are found, then the middle. That is `lambda` itself once no other can give a new result, which happens after
// a few hundred steps at most, as each step divides, multiplies or halves within the range of a float.
float Narrow(SlopeInterval& interval, float lambda, Verdict verdict, float steepest) {
  if (verdict == Verdict::kTooFewBytes) {
    interval.high = lambda;
    interval.highFound = true;
    if (!interval.lowFound) return lambda < gminlambda ? lambda : lambda / kBracketingFactor;
  } else {
    interval.low = lambda;
    interval.lowFound = true;
    if (!interval.highFound) {
      const float grown = std::min(lambda * kBracketingFactor, steepest);
      if (grown > 0 && grown < kSmallSlope) return grown;
      interval.high = std::max(lambda, steepest);
      interval.highFound = true;
    }
  }
  return (interval.low + interval.high) / 2;
}

// Every walk over the code-blocks follows the order in which they were stored, so that it brings each page of a spilled
// encode into memory once.
template <class Goal>
class LayerSearch {
 public:
  LayerSearch(const CodeBlockList& blocks, const Goal& goal, int numLayers, float regionWeight,
              JP2KProgressBarHandler* progress)
      : mBlocks(blocks),
        mGoal(goal),
        mNumLayers(numLayers),
        mRegionWeight(regionWeight),
        mSteepest(std::min(gmaxlambda * regionWeight, kLargestSlope)),
        mProgress(progress),
        mLengths(blocks.NumBlocks() * numLayers) {}

  int Run(JP2KBlkAllocator* layerPool) {
    if (UpdatePCRDProgress(0, mNumLayers, mProgress)) return kJP2KCancelled;
    float lambda = mSteepest;
    for (mLayer = 0; mLayer < mNumLayers; ++mLayer) {
      lambda = CutLayer(lambda);
      if (mCancelled || UpdatePCRDProgress(mLayer + 1, mNumLayers, mProgress)) return kJP2KCancelled;
    }
    if (UpdatePCRDProgress(mNumLayers, mNumLayers, mProgress)) return kJP2KCancelled;
    FormLayers(mBlocks, mLengths.data(), mNumLayers, layerPool);
    return kJP2KOk;
  }

 private:
  // Chooses the lengths of the current layer. Takes the threshold of the layer before it, and returns its own.
  float CutLayer(float previous) {
    if (mGoal.WantsNothing(mLayer)) {
      mCancelled = CheckCancelTask(mProgress);
      return previous;
    }
    if (mLayer < mNumLayers - 1) return Search(previous);
    // The verdict changes nothing here, but it counts towards the tolerances like any other.
    mGoal.Judge(mLayer, CutAll({0, mRegionWeight, true}, kNoCeiling), {gminlambda, mSteepest, true, true}, true);
    return gminlambda;
  }

  float Search(float previous) {
    SlopeInterval interval{gminlambda, previous, false, false};
    float lambda = mGoal.FirstGuess(mLayer, mSteepest, previous);
    while (!IntervalHasCollapsed(interval.low, interval.high)) {
      const Verdict verdict = Try(lambda, interval);
      if (verdict == Verdict::kAccepted || mCancelled) return lambda;
      const float next = Narrow(interval, lambda, verdict, mSteepest);
      if (next == lambda) break;
      lambda = next;
    }
    SettleBetween(interval.lowFound ? interval.low : 0, interval.high);
    return interval.high;
  }

  Verdict Try(float lambda, const SlopeInterval& interval) {
    const double ceiling = mGoal.Ceiling(mLayer);
    const double measure = CutAll(At(lambda), ceiling);
    return measure > ceiling ? Goal::kAboveCeiling : mGoal.Judge(mLayer, measure, interval, false);
  }

  // Where no threshold is accepted, the target lies in the jump between two that are next to each other, which is wide
  // if many code-blocks share a slope. Starts from the upper one, and moves code-blocks to the lower until it is
  // reached.
  void SettleBetween(float low, float high) {
    double measure = CutAll(At(high), kNoCeiling);
    ForEachHull([&](tag_hull* hull, int tileComp, int16_t& length) {
      if (mGoal.IsReached(mLayer, measure)) return false;
      const CodeBlockCut longer = mGoal.Cut(hull, tileComp, At(low));
      measure += longer.measure - mGoal.Cut(hull, tileComp, At(high)).measure;
      length = static_cast<int16_t>(longer.length);
      return true;
    });
  }

  // Cuts every code-block and returns the measure, but gives up as soon as that exceeds `ceiling`.
  double CutAll(const SlopeThreshold& threshold, double ceiling) {
    double measure = 0;
    ForEachHull([&](tag_hull* hull, int tileComp, int16_t& length) {
      const CodeBlockCut cut = mGoal.Cut(hull, tileComp, threshold);
      length = static_cast<int16_t>(cut.length);
      measure += cut.measure;
      return !(measure > ceiling);
    });
    return measure;
  }

  // Visits the code-blocks that have bit-planes, each with its length in the current layer, while `visit` answers true.
  template <class Visit>
  void ForEachHull(Visit visit) {
    ptrdiff_t index = mLayer;
    for (int tileComp = 0; tileComp < mBlocks.numTileComps && !mCancelled; ++tileComp) {
      const LockedBuffer<const __codeblkencinfo__> records(mBlocks.records[tileComp]);
      for (int block = 0; block < mBlocks.counts[tileComp]; ++block, index += mNumLayers) {
        if (records[block].numPlanes > 0 && !visit(records[block].hull, tileComp, mLengths[index])) return;
      }
      mCancelled = CheckCancelTask(mProgress);
    }
  }

  SlopeThreshold At(float lambda) const { return {lambda, mRegionWeight, false}; }

  CodeBlockList mBlocks;
  Goal mGoal;
  int mNumLayers;
  float mRegionWeight;
  float mSteepest;  // The threshold that keeps nothing.
  JP2KProgressBarHandler* mProgress;
  ScratchArray<int16_t> mLengths;  // As FormLayers reads them.
  int mLayer = 0;
  bool mCancelled = false;
};

}  // namespace

int PCRDOptimize_comp(JP2KBufID_I* const* records, const int* counts, int numTileComps, int numLayers, float weight,
                      const int* byteTargets, JP2KProgressBarHandler* progress, JP2KBlkAllocator* layerPool) {
  const ByteGoal goal(byteTargets, numLayers);
  return LayerSearch({records, counts, numTileComps}, goal, numLayers, weight, progress).Run(layerPool);
}

int PCRDOptimize_comp(JP2KBufID_I* const* records, const int* counts, int numTileComps, int numLayers, float weight,
                      const float* psnrTargets, int64_t numSamples, int depth, const int* compCounts,
                      const float* visualWeights, bool useVisualWeights, JP2KProgressBarHandler* progress,
                      JP2KBlkAllocator* layerPool) {
  const int numComponents = useVisualWeights ? numTileComps / compCounts[0] : 1;
  const PSNRGoal goal(psnrTargets, numSamples, depth, numComponents, useVisualWeights ? visualWeights : nullptr);
  return LayerSearch({records, counts, numTileComps}, goal, numLayers, weight, progress).Run(layerPool);
}

bool CheckCancelTask(const JP2KProgressBarHandler* progress) { return progress != nullptr && progress->CancelTask(); }

bool UpdatePCRDProgress(int step, int /*numLayers*/, JP2KProgressBarHandler* progress) {
  if (CheckCancelTask(progress)) return true;
  if (progress != nullptr) progress->UpdateProgress(step);
  return false;
}
