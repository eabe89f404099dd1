#include "base/numeric.h"

unsigned int GetBit(unsigned int value, unsigned char position) { return GetBits(value, position, position); }

unsigned int GetBits(unsigned int value, unsigned char low, unsigned char high) {
  return (value & (UINT32_MAX >> (31 - high))) >> low;
}

void setBit(unsigned short* word, unsigned char bit, bool value) {
  const unsigned int mask = bit < 16 ? 1U << bit : 0;
  *word = static_cast<unsigned short>(value ? *word | mask : *word & ~mask);
}

unsigned char LOG2(unsigned int value) { return static_cast<unsigned char>(value == 0 ? 0 : LeftMostOne(value - 1)); }

float JP2KPower2(int exponent) { return std::ldexp(1.0F, exponent); }

namespace {

// `whole` has no fraction, unless it is NaN. Single precision holds -2^31 exactly, but no float lies between 2^31 - 128
// and 2^31.
int SaturatedInt(float whole) {
  constexpr float kTwoTo31 = 2147483648.0F;
  if (std::isnan(whole)) return 0;
  if (whole >= kTwoTo31) return INT32_MAX;
  if (whole < -kTwoTo31) return INT32_MIN;
  return static_cast<int>(whole);
}

}  // namespace

int FLOOR(float value) { return SaturatedInt(std::floor(value)); }
int CEILING(float value) { return SaturatedInt(std::ceil(value)); }
int CEIL(float value) { return CEILING(value); }

int ABS(int value) { return value >= 0 ? value : static_cast<int>(0U - static_cast<unsigned int>(value)); }
float ABS(float value) { return value >= 0 ? value : -value; }
float absolute(float value) { return ABS(value); }

int sign(int value) { return value >= 0 ? 1 : -1; }
int sign(float value) { return value >= 0 ? 1 : -1; }

void ErrorMessage(const char* /*text*/) {}
