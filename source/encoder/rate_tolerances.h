// When a search of rate control has come close enough to its target.
#pragma once

// For each kind of target: the factors of it between which a result is accepted, and the tests since they last changed.
// Tests that keep failing widen the factors and a test that succeeds restores them, so a search that ends otherwise
// hands them to the next one as they are, even in another image.
extern float gRateLowerFactor;
extern float gRateUpperFactor;
extern int gRateCallCount;
extern float gQualityLowerFactor;
extern float gQualityUpperFactor;
extern int gQualityCallCount;

// A PSNR that lies within this many decibels of its target is always accepted.
inline constexpr float kPSNRSlack = 0.25F;

// Whether two slope thresholds are as good as equal in single precision. Two that are both 0 are, so that a search
// over slopes that are all 0 ends.
bool IntervalHasCollapsed(float lambdaLow, float lambdaHigh);

// For bytes and for decibels: 0 if the search should stop, because `actual` is accepted or the interval has collapsed;
// else (actual - target) / target. `stopAtFloor` also stops a search whose interval lies below every slope.
float OptimalityReached(int target, int actual, float lambdaHigh, float lambdaLow);
float OptimalityReached(float target, float actual, float lambdaHigh, float lambdaLow, bool stopAtFloor);
