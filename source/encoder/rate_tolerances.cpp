/*
 * Tells a search over slope thresholds whether to stop. Each OptimalityReached binds its own three
 * globals to a Tolerance, and RelativeMiss then counts the test, looks for a collapsed interval
 * and judges the result. Because the globals outlive the call, the answer depends on the tests
 * made before it.
 */
#include "encoder/rate_tolerances.h"

#include <algorithm>
#include <cmath>

#include "encoder/convex_hull.h"

namespace {

constexpr float kTightLowerFactor = 0.995F;
constexpr float kTightUpperFactor = 1.005F;
constexpr float kWideningStep = 0.003F;
constexpr int kTestsBeforeWidening = 61;

constexpr float kByteWindow = 512;
constexpr float kByteSlack = 20;
constexpr float kPSNRWindow = 1;

// The members are references, so the const methods below change the globals themselves.
struct Tolerance {
  float& lowerFactor;
  float& upperFactor;
  int& tests;
  float window;  // Until the factors are widened, a result must also be this close.
  float slack;   // A result that is this close is accepted whatever the factors.

  void Widen() const {
    lowerFactor = std::max(0.0F, lowerFactor - kWideningStep);
    upperFactor += kWideningStep;
    tests = 0;
  }

  void Restore() const {
    lowerFactor = kTightLowerFactor;
    upperFactor = kTightUpperFactor;
    tests = 0;
  }

  bool Accepts(float target, float actual) const {
    // For a target of 200000 bytes the factors allow about 199000 to 201000, but until they widen
    // the window allows only 199488 to just under 200512. For 1000 bytes the slack decides, with
    // 980 to 1020.
    const bool withinFactors = actual >= target * lowerFactor && actual <= target * upperFactor;
    const bool withinWindow = actual >= target - window && actual < target + window;
    const bool widened = lowerFactor < kTightLowerFactor;
    return (withinFactors && (withinWindow || widened)) || std::abs(actual - target) <= slack;
  }
};

float RelativeMiss(const Tolerance& tolerance, float target, float actual, float lambdaHigh, float lambdaLow) {
  ++tolerance.tests;
  if (IntervalHasCollapsed(lambdaLow, lambdaHigh)) return 0;
  // The 61st test since the last change first widens the factors, from 0.995 and 1.005 to 0.992
  // and 1.008, and is then judged by the new ones.
  if (tolerance.tests >= kTestsBeforeWidening) tolerance.Widen();
  if (!tolerance.Accepts(target, actual)) return (actual - target) / target;
  tolerance.Restore();
  return 0;
}

}  // namespace

float gRateLowerFactor = kTightLowerFactor;
float gRateUpperFactor = kTightUpperFactor;
int gRateCallCount = 0;
float gQualityLowerFactor = kTightLowerFactor;
float gQualityUpperFactor = kTightUpperFactor;
int gQualityCallCount = 0;

bool IntervalHasCollapsed(float lambdaLow, float lambdaHigh) {
  constexpr double kRatioSlack = 5e-7;
  // The equality covers two zeros, for which no ratio can be formed.
  return lambdaLow == lambdaHigh || (lambdaHigh > 0 && std::abs(lambdaLow / lambdaHigh - 1.0) <= kRatioSlack);
}

float OptimalityReached(int target, int actual, float lambdaHigh, float lambdaLow) {
  const Tolerance tolerance{gRateLowerFactor, gRateUpperFactor, gRateCallCount, kByteWindow, kByteSlack};
  return RelativeMiss(tolerance, static_cast<float>(target), static_cast<float>(actual), lambdaHigh, lambdaLow);
}

float OptimalityReached(float target, float actual, float lambdaHigh, float lambdaLow, bool stopAtFloor) {
  // Stopping here neither counts as a test nor touches the factors.
  if (stopAtFloor && gminlambda >= lambdaHigh && gminlambda >= lambdaLow) return 0;
  const Tolerance tolerance{gQualityLowerFactor, gQualityUpperFactor, gQualityCallCount, kPSNRWindow, kPSNRSlack};
  return RelativeMiss(tolerance, target, actual, lambdaHigh, lambdaLow);
}
