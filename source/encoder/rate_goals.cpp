#include "encoder/rate_goals.h"

#include <algorithm>
#include <cmath>

#include "encoder/rate_search.h"
#include "encoder/rate_tolerances.h"

namespace {

constexpr double kDecibelsPerDecade = 20;

Verdict VerdictOfMiss(float miss) {
  if (miss == 0) return Verdict::kReached;
  return miss > 0 ? Verdict::kTooManyBytes : Verdict::kTooFewBytes;
}

}  // namespace

// ---- Bytes ----

// Slopes fall off roughly with the cube of the share of the data that is kept, and start lower for small shares.
float ByteGoal::FirstTry(int layer, float /*lambda*/, float steepest) const {
  constexpr float kWhole = 100;
  constexpr float kSmallShare = 10;
  constexpr float kDivisor = 4;
  constexpr float kBelowSteepest = 1.2F;

  float percent = static_cast<float>(mTargets[layer]) * kWhole / static_cast<float>(mTargets[mNumLayers - 1]);
  float lambda = 0;
  if (percent < 1) {
    percent = 1;
    lambda = steepest / kDivisor;
  } else if (percent < kWhole) {
    lambda = steepest / (kDivisor * percent * percent * percent);
  }
  if (percent < kSmallShare) lambda *= percent / kSmallShare;
  return lambda > steepest ? steepest / kBelowSteepest : lambda;
}

CodeBlockCut ByteGoal::Cut(tag_hull* hull, int /*tileComp*/, float lambda, float regionWeight, bool takeAll) const {
  const int length = FindOptimalRate(hull, lambda, regionWeight, takeAll);
  return {length, static_cast<double>(length)};
}

// The last layer takes every pass whatever its target, so that no code-block loses the passes that the others keep.
bool ByteGoal::GivesUp(int layer, double bytes) const {
  return static_cast<float>(bytes) > static_cast<float>(mTargets[layer]) * gRateUpperFactor && layer != mNumLayers - 1;
}

Verdict ByteGoal::Judge(int layer, double bytes, float lambdaHigh, float lambdaLow, bool /*stopAtFloor*/) const {
  const int total = static_cast<int>(std::min<double>(bytes, INT32_MAX));
  return VerdictOfMiss(OptimalityReached(mTargets[layer], total, lambdaHigh, lambdaLow));
}

// ---- PSNR ----

PSNRGoal::PSNRGoal(const float* targets, int numLayers, int64_t numSamples, int depth, int numComponents,
                   const float* visualWeights)
    : mTargets(targets),
      mNumLayers(numLayers),
      mNumSamples(static_cast<double>(numSamples)),
      mPeak(std::ldexp(1.0, depth) - 1),
      mNumComponents(numComponents),
      mVisualWeights(visualWeights) {}

float PSNRGoal::StartingLambda(float steepest) {
  constexpr float kDivisor = 2000;
  return (steepest + gminlambda) / kDivisor;
}

// A trial is given up once its error exceeds what the lowest PSNR that could be accepted allows.
void PSNRGoal::StartLayer(int layer) {
  const float target = mTargets[layer];
  const float lowest = std::min(target * gQualityLowerFactor, target - kPSNRSlack);
  const auto rootMeanSquare = static_cast<float>(std::pow(10.0, lowest / -kDecibelsPerDecade) * mPeak);
  mCeiling = mNumSamples * rootMeanSquare * rootMeanSquare;
}

// The first layer starts from the threshold of the whole search, and each later one halves that of the layer before.
float PSNRGoal::FirstTry(int layer, float lambda, float /*steepest*/) const {
  constexpr float kHalf = 0.5F;
  return layer == 0 ? lambda : lambda * kHalf;
}

CodeBlockCut PSNRGoal::Cut(tag_hull* hull, int tileComp, float lambda, float regionWeight, bool takeAll) const {
  tag_hull_vertex vertex{};
  FindOptimalHullVertex(hull, lambda, regionWeight, &vertex, takeAll);
  const int component = tileComp % mNumComponents;
  const float weight = mVisualWeights != nullptr && component < kWeightedComponents ? mVisualWeights[component] : 1;
  return {vertex.length, static_cast<double>(weight) * vertex.distortion};
}

// The last layer takes every pass whatever its error.
bool PSNRGoal::GivesUp(int layer, double squaredError) const {
  return squaredError > mCeiling && layer != mNumLayers - 1;
}

Verdict PSNRGoal::Judge(int layer, double squaredError, float lambdaHigh, float lambdaLow, bool stopAtFloor) const {
  const float psnr = PSNROfSquaredError(squaredError, mNumSamples, mPeak);
  return VerdictOfMiss(OptimalityReached(mTargets[layer], psnr, lambdaHigh, lambdaLow, stopAtFloor));
}

float PSNROfSquaredError(double squaredError, double numSamples, double peak) {
  if (squaredError <= 0) return kPerfectPSNR;
  const auto rootMeanSquare = static_cast<float>(std::sqrt(squaredError / numSamples));
  return static_cast<float>(-kDecibelsPerDecade * std::log10(rootMeanSquare / peak));
}
