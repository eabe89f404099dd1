// The few things that the library asks of a compiler beyond standard C++, each with a portable fallback.
#pragma once

#include <cstdint>

// Sanitizers keep to one form of each kernel (base/kernel.h).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define JP2K_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define JP2K_SANITIZED 1
#endif
#endif

#if defined(__GNUC__)
#define JP2K_INLINE inline __attribute__((always_inline))
#define JP2K_NOINLINE __attribute__((noinline))
#define JP2K_RESTRICT __restrict
#define JP2K_LIKELY(condition) __builtin_expect(static_cast<bool>(condition), true)
#define JP2K_UNLIKELY(condition) __builtin_expect(static_cast<bool>(condition), false)
#else
#define JP2K_INLINE inline
#define JP2K_NOINLINE
#define JP2K_RESTRICT
#define JP2K_LIKELY(condition) (condition)
#define JP2K_UNLIKELY(condition) (condition)
#endif

// Returns `value`, which clang's optimiser can no longer see through. A choice between it and another value then stays
// a conditional move: clang would otherwise load the value only where it is chosen, behind a branch that no processor
// can predict. g++ keeps such a choice a conditional move by itself, and does better with nothing in its way.
JP2K_INLINE uint64_t Opaque(uint64_t value) {
#if defined(__clang__)
  __asm__("" : "+r"(value));
#endif
  return value;
}

// `value` must not be 0.
JP2K_INLINE constexpr int CountLeadingZeros(uint32_t value) {
#if defined(__GNUC__)
  return __builtin_clz(value);
#else
  int count = 0;
  for (; (value >> 31) == 0; value <<= 1) ++count;
  return count;
#endif
}

// The same for 64 bits, from either end. `value` must not be 0.
JP2K_INLINE constexpr int CountLeadingZeros64(uint64_t value) {
#if defined(__GNUC__)
  return __builtin_clzll(value);
#else
  const auto high = static_cast<uint32_t>(value >> 32);
  return high != 0 ? CountLeadingZeros(high) : 32 + CountLeadingZeros(static_cast<uint32_t>(value));
#endif
}

JP2K_INLINE constexpr int CountTrailingZeros64(uint64_t value) {
#if defined(__GNUC__)
  return __builtin_ctzll(value);
#else
  return 63 - CountLeadingZeros64(value & (0 - value));
#endif
}
