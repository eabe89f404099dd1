// The two kinds of target that the search of rate control can aim a layer at: a number of bytes, and a PSNR.
//
// A goal judges a trial by its measure, which is the sum over the cuts of all code-blocks.
#pragma once

#include <cstdint>

#include "encoder/convex_hull.h"

// What a trial says about its slope threshold. A lower threshold keeps more bytes.
enum class Verdict { kTooFewBytes, kAccepted, kTooManyBytes };

// Where the hulls are cut.
struct SlopeThreshold {
  float lambda;
  float regionWeight;
  bool takeAll;
};

struct CodeBlockCut {
  int length;
  double measure;
};

// The limits of a layer's threshold. A limit that is not `found` is only where the search expects it.
struct SlopeInterval {
  float low;
  float high;
  bool lowFound;
  bool highFound;
};

// Measures bytes.
class ByteGoal {
 public:
  // The verdict on a trial whose measure rises above the ceiling, which need not be finished.
  static constexpr Verdict kAboveCeiling = Verdict::kTooManyBytes;

  ByteGoal(const int* targets, int numLayers) : mTargets(targets), mNumLayers(numLayers) {}

  bool WantsNothing(int layer) const { return mTargets[layer] <= 0; }
  float FirstGuess(int layer, float steepest, float /*previous*/) const;
  CodeBlockCut Cut(tag_hull* hull, int /*tileComp*/, const SlopeThreshold& threshold) const;
  double Ceiling(int layer) const;
  Verdict Judge(int layer, double bytes, const SlopeInterval& interval, bool /*isLast*/) const;
  bool IsReached(int layer, double bytes) const { return bytes >= mTargets[layer]; }

 private:
  const int* mTargets;
  int mNumLayers;
};

// Measures the squared error.
class PSNRGoal {
 public:
  static constexpr Verdict kAboveCeiling = Verdict::kTooFewBytes;

  // `visualWeights` may be null.
  PSNRGoal(const float* targets, int64_t numSamples, int depth, int numComponents, const float* visualWeights);

  bool WantsNothing(int layer) const { return mTargets[layer] <= 0; }
  float FirstGuess(int layer, float steepest, float previous) const;
  CodeBlockCut Cut(tag_hull* hull, int tileComp, const SlopeThreshold& threshold) const;
  double Ceiling(int layer) const;
  Verdict Judge(int layer, double squaredError, const SlopeInterval& interval, bool isLast) const;
  bool IsReached(int layer, double squaredError) const { return squaredError <= SquaredErrorAt(mTargets[layer]); }

 private:
  double SquaredErrorAt(float psnr) const;

  const float* mTargets;
  double mNumSamples;
  double mPeak;
  int mNumComponents;
  const float* mVisualWeights;
};

// In decibels, for samples that range from 0 to `peak`.
float PSNROfSquaredError(double squaredError, double numSamples, double peak);
