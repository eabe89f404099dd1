/*
 * Settles the quantiser steps of a tile-component and runs its forward wavelet transform.
 * ChooseQuantization picks one real step per band, turns the steps into exponents and mantissas
 * and caps the exponents; both arrays then go into a ForwardTransformJob. RunForwardTransform
 * hands that job to the 5/3 filter on ints or to the 9/7 filter on floats, and the coefficients
 * replace the samples in the job's buffer. The mask of a region is unpacked separately, to one
 * byte per sample.
 */
#include "encoder/forward_transform.h"

#include <algorithm>
#include <iterator>

#include "image/image.h"
#include "samples/packed_samples.h"
#include "transform/step_sizes.h"
#include "transform/wavelet53.h"
#include "transform/wavelet97.h"

namespace {

// How much an error in Y, Cb and Cr counts in the three channels that the inverse ICT makes of them.
constexpr float kIctErrorGains[] = {3.9172F, 2.13847F, 2.13847F};

// Unit steps would be too coarse for rate control to choose from below this depth.
constexpr int kLeastDepthForUnitSteps = 8;
constexpr int kShallowQuality = 99;

// A finer step would only code the rounding errors of the transform's floats, and leave no room for guard bits.
constexpr int kFinestStepExponent = 24;
// With more bit-planes than these, a region can be shifted up only by coarsening the background.
constexpr int kMostPlanesBelowMaxShift = 15;

// A band has guard bits + exponent - 1 magnitude bit-planes, so the lower cap holds it to
// kMostPlanesBelowMaxShift of them. With 2 guard bits the cap is 15 + 1 - 2 = 14, and 14 + 2 - 1
// gives 15 planes again.
int FinestExponent(const JP2KEncOpt& options, int depth) {
  const bool shifts = options.hasROI != 0 && options.roiMethod == kJP2KROIMaxShift && options.rateMode != kJP2KRateNone;
  if (!shifts || depth >= kLeastDepthForUnitSteps) return kFinestStepExponent;
  return kMostPlanesBelowMaxShift + 1 - GuardBitsForDepth(depth);
}

// Uses the nominal tile size and not a tile's own box, so a tile cut short at the image's edge
// gets the same steps as a full one.
JP2KRect NominalTile(const IJP2KImageGeometry& geometry) {
  return {0, 0, std::min(geometry.XTsiz, kMaxImageSize), std::min(geometry.YTsiz, kMaxImageSize)};
}

// Only the quality-driven case reads `box` and `componentWeight`. A reversible component falls
// through to unit steps whatever its depth and rate mode.
void ChooseSteps(const JP2KEncOpt& options, const JP2KRect& box, int depth, float componentWeight, float* steps) {
  const int levels = options.levels;
  if (options.irreversible != 0 && options.rateMode == kJP2KRateNone) {
    const int quality = options.hasROI != 0 ? kUnitStepQuality : options.quality;
    FindStepsForQuality(quality, box, levels, depth, componentWeight, steps);
  } else if (options.irreversible != 0 && depth < kLeastDepthForUnitSteps) {
    FindStepsForQuality(kShallowQuality, NominalTile(*options.geometry), levels, depth, 1.0F, steps);
  } else {
    std::fill_n(steps, NumBands(levels), 1.0F);
  }
}

void RunForward53(const ForwardTransformJob& job) {
  auto* samples = static_cast<int*>(job.samples);
  auto* scratch = static_cast<int*>(job.scratch);
  const JP2KRect& box = job.box;
  // The job's band table has another element type, so the 5/3 filter fills this local one, which
  // is dropped on return.
  tag_IntSubBand bands[kMaxBands];
  if (job.roi.spatial != nullptr) {
    ForwardWaveletTransform_ROI(samples, scratch, job.levels, box.x0, box.x1, box.y0, box.y1, Width(box), Height(box),
                                job.depth, /*quantize=*/0, job.exponents, job.mantissas, bands, job.roi.spatial,
                                job.roi.wavelet, /*relative=*/true);
  } else {
    ForwardWaveletTransform(samples, scratch, job.levels, box.x0, box.x1, box.y0, box.y1, Width(box), Height(box),
                            job.depth, /*quantize=*/0, job.exponents, job.mantissas, bands, /*relative=*/true);
  }
}

void RunForward97(const ForwardTransformJob& job) {
  auto* samples = static_cast<float*>(job.samples);
  auto* scratch = static_cast<float*>(job.scratch);
  const JP2KRect& box = job.box;
  if (job.roi.spatial != nullptr) {
    ForwardWaveletTransform_ROI(samples, scratch, job.levels, box.x0, box.x1, box.y0, box.y1, Width(box), Height(box),
                                job.depth, /*quantize=*/1, job.exponents, job.mantissas, job.bands, job.roi.spatial,
                                job.roi.wavelet, nullptr, nullptr, /*relative=*/true);
  } else {
    ForwardWaveletTransform(samples, scratch, job.levels, box.x0, box.x1, box.y0, box.y1, Width(box), Height(box),
                            job.depth, /*quantize=*/1, job.exponents, job.mantissas, job.bands, nullptr, nullptr,
                            /*relative=*/true);
  }
}

}  // namespace

ScratchArray<signed char> UnpackRoiMask(JP2KBufID_I* samples, int width, int height, int depth) {
  // Neither array needs clearing: a row is unpacked in full before it is read, and the loop writes
  // every byte of the mask.
  ScratchArray<signed char> mask(CheckedSize(width, height), kUncleared);
  const ScratchArray<uint32_t> row(width, kUncleared);
  const LockedBuffer<const uint8_t> packed(samples);
  // A ptrdiff_t row number keeps `y * width` out of int arithmetic, which a large mask could
  // overflow.
  for (ptrdiff_t y = 0; y < height; ++y) {
    UnpackRow(packed.data() + y * PackedRowBytes(width, depth), width, depth, row.data());
    std::transform(row.begin(), row.end(), mask.data() + y * width,
                   [](uint32_t sample) -> signed char { return sample != 0 ? kRoiMark : 0; });
  }
  return mask;
}

ScratchArray<signed char> FetchRoiMask(IJP2KImage& image, int tile) {
  const int component = image.mEncOpt->roiComponent;
  const JP2KRect box = image.mGeometry->TileBox(tile);
  const OwnedBuffer samples(image.FetchSamples(tile, component));
  return UnpackRoiMask(samples.get(), Width(box), Height(box), image.GetBitDepths()[component]);
}

float ComponentWeight(const JP2KEncOpt& options, int component) {
  // Y gets 1 / 3.9172, about 0.255, and Cb and Cr get 1 / 2.13847, about 0.468. The comparison
  // with the table's size also guards the index below: a fourth channel is outside the transform
  // and keeps weight 1.
  const bool weighted = options.irreversible != 0 && options.componentTransform != 0 &&
                        options.geometry->numComponents > 1 && component < static_cast<int>(std::size(kIctErrorGains));
  return weighted ? 1.0F / kIctErrorGains[component] : 1.0F;
}

void ChooseQuantization(const JP2KEncOpt& options, const JP2KRect& box, int depth, float componentWeight,
                        int* exponents, int* mantissas) {
  float steps[kMaxBands];
  ChooseSteps(options, box, depth, componentWeight, steps);
  ConvertStepSizeToEpsMu(exponents, mantissas, steps, depth, 0, options.levels, /*reversible=*/false);
  for (int band = 0; band < NumBands(options.levels); ++band) {
    // The mantissa stays as it is, so lowering an exponent by one doubles the step: a band capped
    // from 26 to 24 is quantised four times as coarsely.
    exponents[band] = std::min(exponents[band], FinestExponent(options, depth));
  }
}

void RunForwardTransform(const ForwardTransformJob& job) {
  // The flag also decides how the untyped `samples` and `scratch` are cast, so it must match the
  // type that the caller stored there.
  if (job.irreversible) {
    RunForward97(job);
  } else {
    RunForward53(job);
  }
}
