/*
 * Measures the smallest and largest sample of a plane and, on request, the shares of samples
 * outside an interval. VisitSamples locks the buffer, settles the sample type and passes pointer
 * and count to a lambda that runs the measurement. Both public methods store the range in the
 * plane. GetDynRange reuses a stored range, while the other scans on each call because its shares
 * depend on the arguments.
 */
#include <algorithm>

#include "jp2k/result.h"
#include "samples/image_data.h"

namespace {

struct DynRange {
  float minimum;
  float maximum;
};

struct SpillOver {
  DynRange range;
  float belowRatio;
  float aboveRatio;
};

// The range starts from samples[0], so count must be at least 1; VisitSamples skips empty planes.
template <class Sample>
DynRange FindDynRange(const Sample* samples, int64_t count) {
  DynRange range{static_cast<float>(samples[0]), static_cast<float>(samples[0])};
  for (int64_t i = 1; i < count; ++i) {
    range.minimum = std::min(range.minimum, static_cast<float>(samples[i]));
    range.maximum = std::max(range.maximum, static_cast<float>(samples[i]));
  }
  return range;
}

// The limits count as inside: for samples 0, 5, 10, 20 with low 5 and high 10, each share is 1/4.
template <class Sample>
SpillOver FindDynRangeAndSpillOverRatios(const Sample* samples, int64_t count, float low, float high) {
  const auto shareOf = [&](auto condition) {
    return static_cast<float>(std::count_if(samples, samples + count, condition)) / static_cast<float>(count);
  };
  return {FindDynRange(samples, count), shareOf([=](Sample sample) { return static_cast<float>(sample) < low; }),
          shareOf([=](Sample sample) { return static_cast<float>(sample) > high; })};
}

}  // namespace

// A plane without samples, or an integer plane of a packed depth such as 12 bits, gives kJP2KOk
// without a visit, so callers preset their result.
template <class Visitor>
int IJP2KImageData::VisitSamples(Visitor visit) const {
  if (mKind != kJP2KIntegerSamples && mKind != kJP2KFloatSamples) return kJP2KInvalidArgument;
  if (mBuffer == nullptr || mWidth < 1 || mHeight < 1) return kJP2KOk;
  const int64_t count = int64_t{mWidth} * mHeight;
  if (mKind == kJP2KFloatSamples) {
    visit(LockedBuffer<const float>(mBuffer).data(), count);
  } else if (HoldsCoefficients()) {
    visit(LockedBuffer<const int32_t>(mBuffer).data(), count);
  } else if (GetSampleBits() == 16) {
    visit(LockedBuffer<const uint16_t>(mBuffer).data(), count);
  } else if (GetSampleBits() == 8) {
    visit(LockedBuffer<const uint8_t>(mBuffer).data(), count);
  }
  return kJP2KOk;
}

int IJP2KImageData::GetDynRange(float* minimum, float* maximum) {
  // If no visit takes place, the stored pair comes back still inverted, and the next call tries to
  // measure again.
  DynRange range{mMinimum, mMaximum};
  if (!DynRangeIsValid()) {
    const int result = VisitSamples([&](const auto* samples, int64_t count) { range = FindDynRange(samples, count); });
    if (result != kJP2KOk) return result;
  }
  *minimum = mMinimum = range.minimum;
  *maximum = mMaximum = range.maximum;
  return kJP2KOk;
}

int IJP2KImageData::GetDynRangeAndSpillOverRatios(int low, int high, float* minimum, float* maximum, float* belowRatio,
                                                  float* aboveRatio) {
  SpillOver found{{mMinimum, mMaximum}, 0, 0};
  const int result = VisitSamples([&](const auto* samples, int64_t count) {
    found = FindDynRangeAndSpillOverRatios(samples, count, static_cast<float>(low), static_cast<float>(high));
  });
  if (result != kJP2KOk) return result;
  *minimum = mMinimum = found.range.minimum;
  *maximum = mMaximum = found.range.maximum;
  *belowRatio = found.belowRatio;
  *aboveRatio = found.aboveRatio;
  return kJP2KOk;
}
