/*
 * Measures the squared error of a block, either as it stands or while taking newly decided bits
 * off the errors. SettleSamples changes the errors in place, so each bit must be settled only
 * once.
 */
#include "tier1/block_distortion.h"

#include <algorithm>

#include "base/kernel.h"
#include "tier1/column_contexts.h"

namespace {

// Sums `square(x, y)` over the block. Each column has a sum of its own, so that the additions vectorise in one fixed
// order on every processor.
template <class Square>
JP2K_INLINE double SumByColumns(int width, int height, Square square) {
  constexpr int kColumnsAtOnce = 32;
  float sums[kColumnsAtOnce] = {};
  // Columns 32 apart share a sum: a width of 40 takes 32 columns, then 8 that add to the first 8
  // sums.
  for (int first = 0; first < width; first += kColumnsAtOnce) {
    const int count = std::min(kColumnsAtOnce, width - first);
    for (int y = 0; y < height; ++y) {
      for (int i = 0; i < count; ++i) sums[i] += square(first + i, y);
    }
  }
  double total = 0;
  for (const float sum : sums) total += sum;
  return total;
}

JP2K_INLINE double SumOfSquaresBody(const SampleErrors& errors) {
  return SumByColumns(errors.width, errors.height, [&](int x, int y) { return errors.rows[y][x] * errors.rows[y][x]; });
}

JP2K_INLINE double SettleSamplesBody(const SampleErrors& errors, const uint32_t* settled, const uint32_t* bits,
                                     BitEffect effect) {
  return SumByColumns(errors.width, errors.height, [&](int x, int y) {
    // One 32-bit word holds a column, so the height must not exceed 32.
    const uint32_t rowBit = kTopRow >> y;
    const float move = (bits[x] & rowBit) != 0 ? effect.ofOne : effect.ofZero;
    float& error = errors.rows[y][x];
    // An unsettled sample moves by zero but still counts. With a move of 4, an error of 5 becomes
    // 1 and adds 1; unsettled, it adds 25.
    error -= (settled[x] & rowBit) != 0 ? move : 0.0F;
    return error * error;
  });
}

}  // namespace

JP2K_KERNEL double SumOfSquares(const SampleErrors& errors) { return RunKernel<SumOfSquaresBody>(errors); }

JP2K_KERNEL double SettleSamples(const SampleErrors& errors, const uint32_t* settled, const uint32_t* bits,
                                 BitEffect effect) {
  return RunKernel<SettleSamplesBody>(errors, settled, bits, effect);
}
