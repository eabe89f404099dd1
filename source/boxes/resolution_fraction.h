// The fields of 'resc' for a capture resolution (ISO/IEC 15444-1 I.5.3.7.1): a 16-bit fraction and a power of ten.
#pragma once

// numerator / denominator x 10^exponent pixels per metre, each within its field.
struct ResolutionFraction {
  double numerator;
  double denominator;
  int exponent;
};

// Whole pixels per metre, exactly wherever the fields can hold them, else the nearest value that they can. The value
// must be finite and at least 1.
ResolutionFraction ToResolutionFraction(float pixelsPerMetre);
