#include "encoder/rate_goals.h"

#include <algorithm>
#include <cmath>

#include "encoder/rate_search.h"
#include "encoder/rate_tolerances.h"

namespace {

constexpr double kDecibelsPerDecade = 20;

Verdict VerdictOfMiss(float miss) {
  if (miss == 0) return Verdict::kAccepted;
  return miss > 0 ? Verdict::kTooManyBytes : Verdict::kTooFewBytes;
}

}  // namespace

// ---- Bytes ----

// Slopes fall off roughly with the cube of the share of the data that is kept, and start lower for small shares.
float ByteGoal::FirstGuess(int layer, float steepest, float /*previous*/) const {
  constexpr float kWhole = 100;
  constexpr float kSmallShare = 10;
  constexpr float kDivisorAtOnePercent = 4;

  const float everything = static_cast<float>(std::max(1, mTargets[mNumLayers - 1]));
  const float percent = std::max(1.0F, static_cast<float>(mTargets[layer]) * kWhole / everything);
  if (percent >= kWhole) return 0;
  const float guess = steepest / (kDivisorAtOnePercent * percent * percent * percent);
  return percent < kSmallShare ? guess * (percent / kSmallShare) : guess;
}

CodeBlockCut ByteGoal::Cut(tag_hull* hull, int /*tileComp*/, const SlopeThreshold& threshold) const {
  const int length = FindOptimalRate(hull, threshold.lambda, threshold.regionWeight, threshold.takeAll);
  return {length, static_cast<double>(length)};
}

double ByteGoal::Ceiling(int layer) const { return static_cast<float>(mTargets[layer]) * gRateUpperFactor; }

Verdict ByteGoal::Judge(int layer, double bytes, const SlopeInterval& interval, bool /*isLast*/) const {
  const int total = static_cast<int>(std::min<double>(bytes, INT32_MAX));
  return VerdictOfMiss(OptimalityReached(mTargets[layer], total, interval.high, interval.low));
}

// ---- PSNR ----

PSNRGoal::PSNRGoal(const float* targets, int64_t numSamples, int depth, int numComponents, const float* visualWeights)
    : mTargets(targets),
      mNumSamples(static_cast<double>(numSamples)),
      mPeak(std::ldexp(1.0, depth) - 1),
      mNumComponents(numComponents),
      mVisualWeights(visualWeights) {}

float PSNRGoal::FirstGuess(int layer, float steepest, float previous) const {
  constexpr float kFirstLayerDivisor = 2000;
  return layer == 0 ? (steepest + gminlambda) / kFirstLayerDivisor : previous / 2;
}

CodeBlockCut PSNRGoal::Cut(tag_hull* hull, int tileComp, const SlopeThreshold& threshold) const {
  tag_hull_vertex vertex{};
  FindOptimalHullVertex(hull, threshold.lambda, threshold.regionWeight, &vertex, threshold.takeAll);
  const int component = tileComp % mNumComponents;
  const double weight = mVisualWeights != nullptr && component < kWeightedComponents ? mVisualWeights[component] : 1;
  return {vertex.length, weight * vertex.distortion};
}

double PSNRGoal::Ceiling(int layer) const {
  return SquaredErrorAt(std::min(mTargets[layer] * gQualityLowerFactor, mTargets[layer] - kPSNRSlack));
}

Verdict PSNRGoal::Judge(int layer, double squaredError, const SlopeInterval& interval, bool isLast) const {
  const float psnr = PSNROfSquaredError(squaredError, mNumSamples, mPeak);
  return VerdictOfMiss(OptimalityReached(mTargets[layer], psnr, interval.high, interval.low, isLast));
}

double PSNRGoal::SquaredErrorAt(float psnr) const {
  const double rootMeanSquare = mPeak * std::pow(10.0, psnr / -kDecibelsPerDecade);
  return mNumSamples * rootMeanSquare * rootMeanSquare;
}

float PSNROfSquaredError(double squaredError, double numSamples, double peak) {
  if (squaredError <= 0) return kPerfectPSNR;
  return static_cast<float>(-kDecibelsPerDecade * std::log10(std::sqrt(squaredError / numSamples) / peak));
}
