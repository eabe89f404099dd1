/*
 * Turns the float coefficients of a code-block into a sign plane, integer magnitudes and, if
 * wanted, the values that distortion is measured against, and slices the magnitudes into column
 * words for each bit-plane. ExtractSignPlane comes first; the number of planes it returns tells
 * how many SliceBitPlanes has to fill. A region of interest rewrites the magnitudes in between, so
 * energy and plane count are taken after that step.
 */
#include "tier1/block_preparation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/kernel.h"
#include "base/numeric.h"
#include "markers/header_records.h"
#include "tier1/block_distortion.h"
#include "tier1/column_contexts.h"

namespace {

constexpr int kShiftedMagnitudeBits = 31;

// A view that owns nothing. Coefficients are reached through a stride counted in floats, the
// outputs through row pointers, and `values` may be null.
struct BlockSamples {
  const float* data;
  ptrdiff_t stride;
  int width;
  int height;
  uint32_t* const* magnitudes;
  float* const* values;
};

struct RegionMask {
  const uint8_t* first;
  ptrdiff_t stride;

  const uint8_t* Row(int y) const { return first + y * stride; }
};

// The sign goes before rounding, so a coefficient and its negative always get the same magnitude.
JP2K_INLINE uint32_t RoundedMagnitude(float coefficient) { return RoundToInt(std::fabs(coefficient)); }

// Returns the OR of the magnitudes.
JP2K_INLINE uint32_t SplitSamplesBody(const BlockSamples block, uint32_t* JP2K_RESTRICT signs) {
  uint32_t allBits = 0;
  for (int y = 0; y < block.height; ++y) {
    const float* row = block.data + y * block.stride;
    uint32_t* magnitudes = block.magnitudes[y];
    const uint32_t rowBit = kTopRow >> y;
    for (int x = 0; x < block.width; ++x) {
      const uint32_t magnitude = RoundedMagnitude(row[x]);
      // A small negative such as -0.3 sets its sign bit although its magnitude is 0, so a sign bit
      // does not mean that the sample is significant.
      signs[x] |= std::signbit(row[x]) ? rowBit : 0;
      magnitudes[x] = magnitude;
      allBits |= magnitude;
    }
    if (block.values == nullptr) continue;
    // Keeps the fraction: -5.4 has magnitude 5 but value 5.4, so distortion includes the rounding
    // error.
    for (int x = 0; x < block.width; ++x) block.values[y][x] = std::fabs(row[x]);
  }
  // The OR has the same highest bit as the largest magnitude, which is all that counting planes
  // needs: 5 | 2 is 7, three planes just like 5.
  return allBits;
}

JP2K_KERNEL uint32_t SplitSamples(const BlockSamples block, uint32_t* JP2K_RESTRICT signs) {
  return RunKernel<SplitSamplesBody>(block, signs);
}

// Replaces each magnitude, and its value, by `change(coefficient, isInside)`. Returns the OR of the results.
template <class Change>
uint32_t ChangeMagnitudes(const BlockSamples& block, const RegionMask& mask, Change change) {
  uint32_t allBits = 0;
  for (int y = 0; y < block.height; ++y) {
    for (int x = 0; x < block.width; ++x) {
      // Starts again from the coefficient and not from the stored magnitude. The signs are left
      // alone.
      const uint32_t magnitude = change(block.data[y * block.stride + x], mask.Row(y)[x] != 0);
      block.magnitudes[y][x] = magnitude;
      if (block.values != nullptr) block.values[y][x] = static_cast<float>(magnitude);
      allBits |= magnitude;
    }
  }
  return allBits;
}

uint32_t CoarsenBackground(const BlockSamples& block, const RegionMask& mask, float step, float backgroundStep) {
  return ChangeMagnitudes(block, mask, [=](float coefficient, bool isInside) {
    if (isInside) return RoundedMagnitude(coefficient);
    // The background goes to the nearest multiple of its own step, cut to a whole number. With a
    // step of 1, a background step of 2.6 and a coefficient of 7, the index is 3 and 7.8 becomes
    // 7.
    const auto index = static_cast<float>(RoundedMagnitude(step * coefficient / backgroundStep));
    return RoundedMagnitude(std::trunc(backgroundStep * index));
  });
}

// The background has at most `maxMb` bit-planes, and must stay below 2^shift.
uint32_t ShiftRegion(const BlockSamples& block, const RegionMask& mask, int shift, int maxMb) {
  // Is above 0 only if the shift had to be lowered. For 20 planes the shift is limited to 11, so
  // the background loses 9 bits and stays below 2^11, while the smallest nonzero region sample
  // becomes 2^11. The upper bound keeps the shift count valid for 32-bit words.
  const int backgroundShift = std::clamp(maxMb - shift, 0, kShiftedMagnitudeBits);
  return ChangeMagnitudes(block, mask, [=](float coefficient, bool isInside) {
    const uint32_t magnitude = RoundedMagnitude(coefficient);
    return isInside ? magnitude << shift : magnitude >> backgroundShift;
  });
}

// Goes by the mask alone, so a region sample counts even if its coefficient is 0.
bool TouchesRegion(const RegionMask& mask, int width, int height) {
  for (int y = 0; y < height; ++y) {
    if (std::any_of(mask.Row(y), mask.Row(y) + width, [](uint8_t inside) { return inside != 0; })) return true;
  }
  return false;
}

JP2K_INLINE void SliceBitPlanesBody(const uint32_t* const* magnitudes, int width, int height, int numPlanes,
                                    uint32_t* const* bitPlanes) {
  for (int plane = 0; plane < numPlanes; ++plane) {
    uint32_t* JP2K_RESTRICT columns = bitPlanes[plane];
    // The bits are ORed in below, so old contents must go first. Planes from `numPlanes` on are
    // not touched, and magnitude bits up there are dropped.
    std::fill_n(columns, width, 0);
    for (int y = 0; y < height; ++y) {
      const uint32_t* row = magnitudes[y];
      // Row 0 lands in bit 31 and row 31 in bit 0; more rows would make the shift negative. A
      // magnitude of 5 in row 0 sets the top bit of its column in planes 0 and 2.
      for (int x = 0; x < width; ++x) columns[x] |= (row[x] >> plane & 1) << (kColumnRows - 1 - y);
    }
  }
}

JP2K_INLINE int CountBitPlanesBody(const float* data, int stride, int width, int height) {
  uint32_t allBits = 0;
  for (ptrdiff_t y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) allBits |= RoundedMagnitude(data[y * stride + x]);
  }
  return LeftMostOne(allBits);
}

}  // namespace

bool ShiftsRegionUp(const __codingparams__& coding) {
  // Has to match the branch of ExtractSignPlane that shifts. That function takes two of these
  // conditions as arguments, so its caller must pass the same settings.
  return coding.hasROI && coding.usesMaxShift && !coding.noRateAllocation;
}

// For 10 planes a shift of 10 stays, as 20 bits fit; for 20 planes it drops to 11. It never goes
// below 0.
int LimitRegionShift(int shift, int maxMb) { return std::max(0, std::min(shift, kShiftedMagnitudeBits - maxMb)); }

int ExtractSignPlane(const float* data, int stride, int width, int height, __jp2ksigplane32__* signs,
                     uint32_t* const* magnitudes, float* const* values, double* energy, float weight, float step,
                     bool* /*unused*/, double /*unused*/, double /*unused*/, const __codingparams__* coding,
                     bool hasRegion, bool usesMaxShift, bool* holdsRegion, const uint8_t* mask, int shift, int /*mb*/,
                     float backgroundStep) {
  const BlockSamples block{data, stride, width, height, magnitudes, values};
  // Needed with a region too: only this step fills the signs, even where the magnitudes are
  // replaced below.
  uint32_t allBits = SplitSamples(block, signs->data + 1);

  *holdsRegion = false;
  if (hasRegion) {
    const RegionMask region{mask, coding->maskStride};
    const int maxMb = coding->maxMagnitudePlanes;
    // Is tested before the shift, so without rate allocation nothing is shifted. In both of these
    // branches `holdsRegion` stays false, even if the mask covers part of the block.
    if (coding->noRateAllocation) {
      allBits = CoarsenBackground(block, region, step, backgroundStep);
    } else if (usesMaxShift) {
      allBits = ShiftRegion(block, region, LimitRegionShift(shift, maxMb), maxMb);
    } else {
      *holdsRegion = TouchesRegion(region, width, height);
    }
  }

  // An uncoded block decodes to zeros, so its values are its errors. The sum is added to `energy`,
  // which can thus run over several blocks.
  if (values != nullptr) *energy += DistortionScale(weight, step) * SumOfSquares({values, width, height});
  return LeftMostOne(allBits);
}

JP2K_KERNEL void SliceBitPlanes(const uint32_t* const* magnitudes, int width, int height, int numPlanes,
                                uint32_t* const* bitPlanes) {
  RunKernel<SliceBitPlanesBody>(magnitudes, width, height, numPlanes, bitPlanes);
}

JP2K_KERNEL int CountBitPlanes(const float* data, int stride, int width, int height) {
  // Rounds just as ExtractSignPlane does, so both give the same count for a block without a
  // region.
  return RunKernel<CountBitPlanesBody>(data, stride, width, height);
}
