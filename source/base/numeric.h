// Bit fields, logarithms, rounding and powers of two.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/compiler.h"

// The number of significant bits: 0 for 0.
JP2K_INLINE constexpr int LeftMostOne(unsigned int value) { return value == 0 ? 0 : 32 - CountLeadingZeros(value); }

// Rounds half away from zero. A value beyond the range of int saturates, and NaN gives some int. Adding the largest
// float below one half gives what adding one half in double precision would, and vectorises.
JP2K_INLINE int RoundToInt(float value) {
  constexpr float kBelowHalf = 0.49999997F;
  constexpr float kLargestInt = 2147483520.0F;
  const float shifted = value + std::copysign(kBelowHalf, value);
  return static_cast<int>(std::max(-kLargestInt, std::min(kLargestInt, shifted)));
}

// Bit 0 is the least significant; `low` and `high` are both inclusive.
unsigned int GetBit(unsigned int value, unsigned char position);
unsigned int GetBits(unsigned int value, unsigned char low, unsigned char high);
void setBit(unsigned short* word, unsigned char bit, bool value);

// ceil(log2(value)); 0 for 0.
unsigned char LOG2(unsigned int value);
float JP2KPower2(int exponent);

// Rounded down or up. A result beyond the range of int saturates to INT_MAX or INT_MIN, and NaN gives 0.
int FLOOR(float value);
int CEILING(float value);
int CEIL(float value);

int ABS(int value);
float ABS(float value);
float absolute(float value);

// 1 for zero and above, else -1.
int sign(int value);
int sign(float value);

// The library prints no messages: the text is dropped.
void ErrorMessage(const char* text);
