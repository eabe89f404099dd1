/*
 * Squares a float, and derives a PSNR for a peak of 255.
 */
#include "encoder/rate_extras.h"

#include <cstdint>

#include "encoder/rate_goals.h"

float SQR(float value) { return value * value; }

float findPSNR(double squaredError, int numSamples) { return PSNROfSquaredError(squaredError, numSamples, UINT8_MAX); }
