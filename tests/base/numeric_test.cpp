/*
 * Pins down the arithmetic helpers at their limits: checked sums and sizes, float-to-int
 * conversion, logarithms and bit fields. The checked helpers throw on a bad result, while the
 * float conversions saturate.
 */
#include "base/numeric.h"

#include <limits>

#include "base/safe_math.h"
#include "support/fixture.h"

namespace {

// Negative operands throw as well: -5 + 3 does not overflow an int, but leaves the permitted
// range.
TEST(SafeMath, SumsAndDifferencesStayWithinTheNonNegativeInts) {
  EXPECT_EQ(QuorSafeAddPositivesThrow(INT32_MAX, 0), INT32_MAX);
  EXPECT_EQ(QuorSafeSubtractPositivesThrow(5, 5), 0);
  EXPECT_EQ(Thrown([] { QuorSafeAddPositivesThrow(INT32_MAX, 1); }).line, 469);
  EXPECT_EQ(Thrown([] { QuorSafeSubtractPositivesThrow(3, 5); }).line, 478);
  EXPECT_EQ(ThrownCode([] { QuorSafeAddPositivesThrow(-5, 3); }), kJP2KOverflow);
  EXPECT_EQ(ThrownCode([] { QuorSafeSubtractPositivesThrow(0, INT32_MIN); }), kJP2KOverflow);
}

// 32766 * 32766 * 2 just fits below 2^31. 32768 * 32768 * 4 is 2^32, which would wrap to 0, and
// INT32_MAX cubed exceeds even 64 bits. -2 * -2 is refused although the product is 4, so the signs
// of the factors count.
TEST(SafeMath, SizesDoNotWrap) {
  EXPECT_EQ(CheckedSize(32766, 32766, 2), 2147221512);
  EXPECT_EQ(CheckedSize(INT32_MAX, INT32_MAX, 0), 0);
  EXPECT_EQ(ThrownCode([] { CheckedSize(32768, 32768, 4); }), kJP2KOutOfMemory);
  EXPECT_EQ(ThrownCode([] { CheckedSize(INT32_MAX, INT32_MAX, INT32_MAX); }), kJP2KOutOfMemory);
  EXPECT_EQ(ThrownCode([] { CheckedSize(-2, -2); }), kJP2KOutOfMemory);
  EXPECT_EQ(ThrownCode([] { CheckedSum(INT32_MAX, 1); }), kJP2KOutOfMemory);
}

TEST(Numeric, RoundsHalvesAwayFromZeroAndSaturates) {
  // The neighbours of each tie catch the shortcut of adding 0.5: the float just below 0.5 would
  // then round up to 1. From 2^23 on floats have no fraction, and 8388609 + 0.5 would itself be
  // rounded to 8388610.
  for (const float tie : {0.5F, 1.5F, 2.5F, 127.5F, 32767.5F, 4194303.5F, 8388607.5F, 8388609.0F}) {
    for (const float value : {std::nextafter(tie, 0.0F), tie, std::nextafter(tie, 2 * tie)}) {
      EXPECT_EQ(RoundToInt(value), std::lround(value)) << value;
      EXPECT_EQ(RoundToInt(-value), std::lround(-value)) << value;
    }
  }
  // Only closeness to the limits is required of RoundToInt, unlike FLOOR and CEILING, which must
  // hit them exactly.
  EXPECT_GT(RoundToInt(1e30F), INT32_MAX - 256);
  EXPECT_LT(RoundToInt(-std::numeric_limits<float>::infinity()), INT32_MIN + 256);
}

TEST(Numeric, FloorAndCeilingSaturateAndTakeNaNToZero) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  constexpr float kTwoTo31 = 2147483648.0F;  // INT_MAX + 1; INT_MIN - 1 rounds to INT_MIN itself in a float.
  const float belowIntMin = std::nextafter(-kTwoTo31, -kInfinity);
  const struct {
    float value;
    int floor;
    int ceiling;
  } cases[] = {
      {0.0F, 0, 0},
      {-0.0F, 0, 0},
      {2.5F, 2, 3},
      {-2.5F, -3, -2},
      {7.0F, 7, 7},
      {-1e-30F, -1, 0},
      {std::nextafter(kTwoTo31, 0.0F), 2147483520, 2147483520},
      {kTwoTo31, INT32_MAX, INT32_MAX},
      {-kTwoTo31, INT32_MIN, INT32_MIN},
      {belowIntMin, INT32_MIN, INT32_MIN},
      {1e30F, INT32_MAX, INT32_MAX},
      {-1e30F, INT32_MIN, INT32_MIN},
      {kInfinity, INT32_MAX, INT32_MAX},
      {-kInfinity, INT32_MIN, INT32_MIN},
      {std::numeric_limits<float>::quiet_NaN(), 0, 0},
      {-std::numeric_limits<float>::quiet_NaN(), 0, 0},
  };
  for (const auto& [value, floor, ceiling] : cases) {
    EXPECT_EQ(FLOOR(value), floor) << value;
    EXPECT_EQ(CEILING(value), ceiling) << value;
    EXPECT_EQ(CEIL(value), ceiling) << value;
  }
}

// LOG2 rounds up and LeftMostOne counts bits: for k = 2, LOG2(4) is 2, LOG2(5) is 3,
// LeftMostOne(3) is 2 and LeftMostOne(4) is 3.
TEST(Numeric, LogarithmsChangeAtThePowersOfTwo) {
  EXPECT_EQ(LOG2(0), 0);
  EXPECT_EQ(LeftMostOne(0), 0);
  for (int k = 0; k < 32; ++k) {
    EXPECT_EQ(LOG2(1U << k), k);
    EXPECT_EQ(LOG2((1U << k) + 1), k + 1);
    EXPECT_EQ(LeftMostOne((1U << k) - 1), k);
    EXPECT_EQ(LeftMostOne(1U << k), k + 1);
  }
}

TEST(Numeric, BitFieldsIncludeBothEnds) {
  // Bit 0 is the lowest, so bits 4 to 11 of 0x678 are 0x67. The next case spans all 32 bits, where
  // a mask built by shifting 1 by the width would be undefined.
  EXPECT_EQ(GetBits(0x12345678, 4, 11), 0x67U);
  EXPECT_EQ(GetBits(0x87654321, 0, 31), 0x87654321U);
  EXPECT_EQ(GetBit(0x80000000, 31), 1U);
  unsigned short word = 1;
  setBit(&word, 15, true);
  setBit(&word, 0, false);
  EXPECT_EQ(word, 0x8000);
}

}  // namespace
