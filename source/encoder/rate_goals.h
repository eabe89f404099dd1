// The two kinds of target that the search of rate control can aim a layer at: a number of bytes, and a PSNR.
//
// A goal measures a trial as the sum over the cuts of all code-blocks, and judges it when it is complete. Both goals
// drive the same search; where it treats them differently, a goal says so by its constants.
#pragma once

#include <cstdint>

#include "encoder/convex_hull.h"

// What a trial says about its slope threshold. A lower threshold keeps more bytes.
enum class Verdict { kTooFewBytes, kReached, kTooManyBytes };

struct CodeBlockCut {
  int length;
  double measure;
};

// Measures bytes.
class ByteGoal {
 public:
  // A trial is given up once it keeps too many bytes.
  static constexpr Verdict kGivenUp = Verdict::kTooManyBytes;
  // Whether the last layer, which takes every pass, is judged again once its limits are known.
  static constexpr bool kJudgesLastLayerTwice = true;
  // Whether a bisection that keeps too few bytes ends once its limits meet.
  static constexpr bool kEndsWhenTooFewMeet = false;

  ByteGoal(const int* targets, int numLayers) : mTargets(targets), mNumLayers(numLayers) {}

  static float StartingLambda(float /*steepest*/) { return 0; }
  void StartLayer(int /*layer*/) {}
  bool WantsNothing(int layer) const { return mTargets[layer] <= 0; }
  float FirstTry(int layer, float lambda, float steepest) const;
  CodeBlockCut Cut(tag_hull* hull, int /*tileComp*/, float lambda, float regionWeight, bool takeAll) const;
  bool GivesUp(int layer, double bytes) const;
  Verdict Judge(int layer, double bytes, float lambdaHigh, float lambdaLow, bool /*stopAtFloor*/) const;

 private:
  const int* mTargets;
  int mNumLayers;
};

// Measures the squared error.
class PSNRGoal {
 public:
  static constexpr Verdict kGivenUp = Verdict::kTooFewBytes;
  static constexpr bool kJudgesLastLayerTwice = false;
  static constexpr bool kEndsWhenTooFewMeet = true;

  // `visualWeights` may be null.
  PSNRGoal(const float* targets, int numLayers, int64_t numSamples, int depth, int numComponents,
           const float* visualWeights);

  static float StartingLambda(float steepest);
  void StartLayer(int layer);
  bool WantsNothing(int layer) const { return mTargets[layer] <= 0; }
  float FirstTry(int layer, float lambda, float steepest) const;
  CodeBlockCut Cut(tag_hull* hull, int tileComp, float lambda, float regionWeight, bool takeAll) const;
  bool GivesUp(int layer, double squaredError) const;
  Verdict Judge(int layer, double squaredError, float lambdaHigh, float lambdaLow, bool stopAtFloor) const;

 private:
  const float* mTargets;
  int mNumLayers;
  double mNumSamples;
  double mPeak;
  int mNumComponents;
  const float* mVisualWeights;
  double mCeiling = 0;  // The squared error at which a trial of the current layer is given up.
};

// In decibels, for samples that range from 0 to `peak`.
float PSNROfSquaredError(double squaredError, double numSamples, double peak);
