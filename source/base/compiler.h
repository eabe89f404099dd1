// The few things that the library asks of a compiler beyond standard C++, each with a portable fallback.
#pragma once

#include <cstdint>

// Compiles a kernel twice, and lets the loader choose the AVX2 form where the processor has it. Both forms give the
// same results, since nothing is contracted into a fused multiply-add. A kernel must not throw, and what it calls in
// its loops should be JP2K_INLINE. g++ builds the form for x86-64-v3 (AVX2 with BMI1, BMI2, LZCNT and FMA).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define JP2K_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define JP2K_SANITIZED 1
#endif
#endif
#if defined(__x86_64__) && defined(__gnu_linux__) && !defined(JP2K_SANITIZED)
#if !defined(__clang__) && defined(__GNUC__) && __GNUC__ >= 12
#define JP2K_KERNEL __attribute__((target_clones("arch=x86-64-v3", "default")))
#define JP2K_KERNEL_TEMPLATE JP2K_KERNEL
#endif
#endif
#ifndef JP2K_KERNEL
#define JP2K_KERNEL
#endif
// The same for a function template, which only g++ can compile twice.
#ifndef JP2K_KERNEL_TEMPLATE
#define JP2K_KERNEL_TEMPLATE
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
