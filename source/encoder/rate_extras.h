// Operations of rate control that the library itself never calls.
#pragma once

float SQR(float value);
// The PSNR of 8-bit samples with this sum of squared errors.
float findPSNR(double squaredError, int numSamples);
