// Integer arithmetic for coefficients, which a damaged file can drive to any value: it wraps instead of overflowing.
#pragma once

#include "base/compiler.h"

JP2K_INLINE constexpr int WrappingSum(int a, int b) {
  return static_cast<int>(static_cast<unsigned int>(a) + static_cast<unsigned int>(b));
}

JP2K_INLINE constexpr int WrappingDifference(int a, int b) {
  return static_cast<int>(static_cast<unsigned int>(a) - static_cast<unsigned int>(b));
}
