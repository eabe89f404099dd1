// Arithmetic on sizes and coordinates that cannot wrap unnoticed.
#pragma once

#include <cstdint>

// The largest block or buffer that the library asks of its host.
inline constexpr int64_t kMaxAllocation = INT32_MAX;

// a * b * c, and a + b, as a size. A negative operand, or a result above kMaxAllocation, throws kJP2KOutOfMemory.
int CheckedSize(int64_t a, int64_t b = 1, int64_t c = 1);
int CheckedSum(int64_t a, int64_t b);

// A result outside 0 .. 2^31 - 1 throws kJP2KOverflow.
int QuorSafeAddPositivesThrow(int a, int b);
int QuorSafeSubtractPositivesThrow(int a, int b);

// ceil(value / divisor), for a positive divisor and a value that is not negative.
constexpr int64_t CeilDiv64(int64_t value, int64_t divisor) { return (value + divisor - 1) / divisor; }
constexpr int CeilDiv(int value, int divisor) { return static_cast<int>(CeilDiv64(value, divisor)); }

// ceil(value / 2^shift) and floor(value / 2^shift), for any value and a shift from 0 to 62.
constexpr int CeilShift(int64_t value, int shift) {
  return static_cast<int>((value + (int64_t{1} << shift) - 1) >> shift);
}
constexpr int FloorShift(int64_t value, int shift) { return static_cast<int>(value >> shift); }
