#include "boxes/resolution_fraction.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

constexpr double kMaxField = UINT16_MAX;  // VRcN, VRcD, HRcN and HRcD (ISO/IEC 15444-1 I.5.3.7.1).
constexpr int kMaxExponent = INT8_MAX;    // VRcE and HRcE are signed bytes.

// A whole number as rest x 2^twos x 5^fives, with a rest that neither 2 nor 5 divides.
struct Factored {
  double rest;
  int twos;
  int fives;
};

Factored FactorTensOut(double whole) {
  int binaryExponent = 0;
  const int mantissaBits = std::numeric_limits<double>::digits;
  Factored factored{std::ldexp(std::frexp(whole, &binaryExponent), mantissaBits), binaryExponent - mantissaBits, 0};
  for (; std::fmod(factored.rest, 2) == 0; factored.rest /= 2) ++factored.twos;
  for (; std::fmod(factored.rest, 5) == 0; factored.rest /= 5) ++factored.fives;
  return factored;
}

// The lowest terms of P / 10^E are P's factors beyond E twos and E fives over the twos and fives that P lacks. The
// denominator only grows with E, and past the fields no fraction is exact.
bool FindExact(double pixelsPerMetre, ResolutionFraction& found) {
  const Factored factored = FactorTensOut(pixelsPerMetre);
  for (int exponent = 0; exponent <= kMaxExponent; ++exponent) {
    const double denominator =
        std::ldexp(std::pow(5.0, std::max(exponent - factored.fives, 0)), std::max(exponent - factored.twos, 0));
    if (denominator > kMaxField) return false;
    const double numerator = std::ldexp(factored.rest * std::pow(5.0, std::max(factored.fives - exponent, 0)),
                                        std::max(factored.twos - exponent, 0));
    if (numerator <= kMaxField) {
      found = {numerator, denominator, exponent};
      return true;
    }
  }
  return false;
}

double ValueOf(const ResolutionFraction& resolution) {
  return resolution.numerator / resolution.denominator * std::pow(10.0, resolution.exponent);
}

bool Fits(const ResolutionFraction& resolution) {
  return resolution.numerator <= kMaxField && resolution.denominator <= kMaxField;
}

// A value of 0, or no denominator, says nothing.
bool IsNearer(const ResolutionFraction& candidate, const ResolutionFraction& other, double target) {
  const auto isUsable = [](const ResolutionFraction& each) { return each.numerator >= 1 && each.denominator >= 1; };
  const auto distance = [&](const ResolutionFraction& each) {
    return std::fabs(each.numerator / each.denominator - target);
  };
  return isUsable(candidate) && (!isUsable(other) || distance(candidate) < distance(other));
}

// How often `step` can be added to `from` within a field.
double StepsWithin(double from, double step) { return step > 0 ? std::floor((kMaxField - from) / step) : kMaxField; }

// The best approximation of `target` by a fraction of the fields: the last convergent of its continued fraction that
// fits into them, or the largest semiconvergent after it that fits.
ResolutionFraction NearestFraction(double target, int exponent) {
  ResolutionFraction before{0, 1, exponent};
  ResolutionFraction last{1, 0, exponent};
  for (double rest = target;;) {
    const double term = std::floor(rest);
    const ResolutionFraction next{term * last.numerator + before.numerator,
                                  term * last.denominator + before.denominator, exponent};
    if (!Fits(next)) break;
    before = std::exchange(last, next);
    if (rest == term) break;
    rest = 1 / (rest - term);
  }
  const double steps =
      std::min(StepsWithin(before.numerator, last.numerator), StepsWithin(before.denominator, last.denominator));
  const ResolutionFraction between{before.numerator + steps * last.numerator,
                                   before.denominator + steps * last.denominator, exponent};
  return IsNearer(between, last, target) ? between : last;
}

// Over the exponents at which some fraction of the fields comes near: from the value itself down to the smallest.
ResolutionFraction FindNearest(double pixelsPerMetre) {
  ResolutionFraction best{kMaxField, 1, 0};
  for (int exponent = 0; exponent <= kMaxExponent; ++exponent) {
    const double target = pixelsPerMetre / std::pow(10.0, exponent);
    if (target < 1 / kMaxField) break;
    const ResolutionFraction candidate = NearestFraction(target, exponent);
    if (std::fabs(ValueOf(candidate) - pixelsPerMetre) < std::fabs(ValueOf(best) - pixelsPerMetre)) best = candidate;
  }
  return best;
}

}  // namespace

// Whole pixels per metre, exactly where the fields can hold them, else as near as they can. The option checks have
// made the value finite and at least 1.
ResolutionFraction ToResolutionFraction(float pixelsPerMetre) {
  const double whole = std::floor(double{pixelsPerMetre});
  ResolutionFraction resolution{};
  return FindExact(whole, resolution) ? resolution : FindNearest(whole);
}
