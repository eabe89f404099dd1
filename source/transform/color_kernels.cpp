/*
 * Converts pixels between RGB and luma-chroma form, one index at a time over three parallel
 * planes. Small per-pixel functions hold the arithmetic, FillPlanes applies them along the planes,
 * and the public functions run the resulting bodies through RunKernel. The forward and inverse
 * transforms overwrite their input, while the last-leg functions read separate coefficient planes
 * and also shift, round and clamp to 8 bits.
 */
#include "transform/color_kernels.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "base/kernel.h"
#include "base/numeric.h"
#include "jp2k/result.h"
#include "transform/wrapping.h"

namespace {

// The level shift of an unsigned sample, which is also where its chroma is neutral.
template <class Sample>
constexpr int kMidRange = std::numeric_limits<Sample>::max() / 2 + 1;

template <class Value>
struct Pixel {
  Value c0;
  Value c1;
  Value c2;
};

// ISO/IEC 15444-1 G.2. The shifts round down.
JP2K_INLINE Pixel<int> RgbToYuv(int red, int green, int blue) {
  // The sum equals 4G + U + V, which is why YuvToRgb can recover green exactly as long as nothing
  // wraps. For R, G, B = 10, 20, 25 it is 75, so Y = 18, U = 5 and V = -10.
  const int sum = WrappingSum(WrappingSum(red, blue), WrappingSum(green, green));
  return {sum >> 2, WrappingDifference(blue, green), WrappingDifference(red, green)};
}

JP2K_INLINE Pixel<int> YuvToRgb(int y, int u, int v) {
  // Must round down like the forward shift. With Y = 18, U = 5 and V = -10, -5 >> 2 is -2 and
  // green is 20 again; rounding towards zero would give 19.
  const int green = WrappingDifference(y, WrappingSum(u, v) >> 2);
  return {WrappingSum(green, v), green, WrappingSum(green, u)};
}

// ISO/IEC 15444-1 G.3.
JP2K_INLINE Pixel<float> RgbToYcc(float red, float green, float blue) {
  // The luma weights add up to 1 and those of each chroma row to about 0, so a grey pixel keeps
  // its value in Y and has almost no chroma. Unlike the integer pair, this one does not promise an
  // exact round trip.
  return {0.299F * red + 0.587F * green + 0.114F * blue,     // Y
          -0.16875F * red - 0.33126F * green + 0.5F * blue,  // Cb
          0.5F * red - 0.41869F * green - 0.08131F * blue};  // Cr
}

JP2K_INLINE Pixel<float> YccToRgb(float y, float cb, float cr) {
  return {y + 1.402F * cr, y - 0.34413F * cb - 0.71414F * cr, y + 1.772F * cb};
}

template <class Sample>
JP2K_INLINE Sample ToSample(int value) {
  // Clamps before narrowing, since a bare cast would wrap: 256 would become 0 in 8 bits instead of
  // 255.
  return static_cast<Sample>(std::clamp<int>(value, 0, std::numeric_limits<Sample>::max()));
}

template <class Sample>
JP2K_INLINE Sample ToSample(float value) {
  return ToSample<Sample>(RoundToInt(value));
}

template <class Sample, class Value>
JP2K_INLINE Pixel<Sample> ToSamples(Pixel<Value> pixel) {
  return {ToSample<Sample>(pixel.c0), ToSample<Sample>(pixel.c1), ToSample<Sample>(pixel.c2)};
}

// Stores `pixelAt(i)` at each index of three planes.
template <class Sample, class Source>
JP2K_INLINE void FillPlanes(Sample* c0, Sample* c1, Sample* c2, ptrdiff_t count, Source pixelAt) {
  for (ptrdiff_t i = 0; i < count; ++i) {
    // The whole pixel is computed before the first store. The in-place callers need this, because
    // each output depends on all three old values at the index.
    const Pixel<Sample> pixel = pixelAt(i);
    c0[i] = pixel.c0;
    c1[i] = pixel.c1;
    c2[i] = pixel.c2;
  }
}

template <class Sample>
JP2K_INLINE int ConvertUnsignedYcc(Sample* y, Sample* cb, Sample* cr, ptrdiff_t count) {
  // Checked before the count is looked at, so a null plane is an error even for an empty image.
  if (y == nullptr || cb == nullptr || cr == nullptr) return kJP2KInvalidArgument;
  // Only chroma is centred; luma stays unsigned, so no level shift is added afterwards. The
  // subtraction is done in int and can go negative. In 8 bits, Y = 100, Cb = 128, Cr = 228 gives a
  // chroma of 0 and 100, and so red 240, green 29, blue 100.
  const auto chroma = [](Sample sample) { return static_cast<float>(sample - kMidRange<Sample>); };
  FillPlanes(y, cb, cr, count,
             [=](ptrdiff_t i) { return ToSamples<Sample>(YccToRgb(y[i], chroma(cb[i]), chroma(cr[i]))); });
  return kJP2KOk;
}

JP2K_INLINE void ForwardRctBody(int* c0, int* c1, int* c2, int count) {
  FillPlanes(c0, c1, c2, count, [=](ptrdiff_t i) { return RgbToYuv(c0[i], c1[i], c2[i]); });
}

JP2K_INLINE void InverseRctBody(int* c0, int* c1, int* c2, int count) {
  FillPlanes(c0, c1, c2, count, [=](ptrdiff_t i) { return YuvToRgb(c0[i], c1[i], c2[i]); });
}

JP2K_INLINE void ForwardIctBody(float* c0, float* c1, float* c2, int count) {
  FillPlanes(c0, c1, c2, count, [=](ptrdiff_t i) { return RgbToYcc(c0[i], c1[i], c2[i]); });
}

JP2K_INLINE void InverseIctBody(float* c0, float* c1, float* c2, int count) {
  FillPlanes(c0, c1, c2, count, [=](ptrdiff_t i) { return YccToRgb(c0[i], c1[i], c2[i]); });
}

// The level shift is added to luma alone. Green takes it from there and passes it on to red and
// blue, so zero coefficients give 128 in all three.
JP2K_INLINE void IntegerLastLeg(uint8_t* JP2K_RESTRICT red, uint8_t* JP2K_RESTRICT green, uint8_t* JP2K_RESTRICT blue,
                                ptrdiff_t count, const int* y, const int* cb, const int* cr) {
  FillPlanes(red, green, blue, count, [=](ptrdiff_t i) {
    return ToSamples<uint8_t>(YuvToRgb(WrappingSum(y[i], kMidRange<uint8_t>), cb[i], cr[i]));
  });
}

// Luma has weight 1 in every output, so shifting it once shifts all three. It happens before the
// clamp: y = 100, cb = 0, cr = 20 makes red 256.04, which is stored as 255.
JP2K_INLINE void FloatLastLeg(uint8_t* JP2K_RESTRICT red, uint8_t* JP2K_RESTRICT green, uint8_t* JP2K_RESTRICT blue,
                              ptrdiff_t count, const float* y, const float* cb, const float* cr) {
  FillPlanes(red, green, blue, count,
             [=](ptrdiff_t i) { return ToSamples<uint8_t>(YccToRgb(y[i] + kMidRange<uint8_t>, cb[i], cr[i])); });
}

}  // namespace

JP2K_KERNEL void ForwardRCT(int* c0, int* c1, int* c2, int count) { RunKernel<ForwardRctBody>(c0, c1, c2, count); }

JP2K_KERNEL void InverseRCT(int* c0, int* c1, int* c2, int count) { RunKernel<InverseRctBody>(c0, c1, c2, count); }

JP2K_KERNEL void ForwardICT(float* c0, float* c1, float* c2, int count) {
  RunKernel<ForwardIctBody>(c0, c1, c2, count);
}

JP2K_KERNEL void InverseICT(float* c0, float* c1, float* c2, int count) {
  RunKernel<InverseIctBody>(c0, c1, c2, count);
}

JP2K_KERNEL void DoLastLegComputations_8bitRGB(uint8_t* JP2K_RESTRICT red, uint8_t* JP2K_RESTRICT green,
                                               uint8_t* JP2K_RESTRICT blue, int width, int height, const int* y,
                                               const int* cb, const int* cr) {
  // Widened before multiplying, so that a large image does not overflow int. The planes are
  // treated as one run, with no padding between rows.
  RunKernel<IntegerLastLeg>(red, green, blue, ptrdiff_t{width} * height, y, cb, cr);
}

JP2K_KERNEL void DoLastLegComputations_8bitRGB(uint8_t* JP2K_RESTRICT red, uint8_t* JP2K_RESTRICT green,
                                               uint8_t* JP2K_RESTRICT blue, int width, int height, const float* y,
                                               const float* cb, const float* cr, bool /*aligned*/) {
  RunKernel<FloatLastLeg>(red, green, blue, ptrdiff_t{width} * height, y, cb, cr);
}

JP2K_KERNEL int ConvertYccToRGB(uint8_t* y, uint8_t* cb, uint8_t* cr, int width, int height) {
  return RunKernel<ConvertUnsignedYcc<uint8_t>>(y, cb, cr, ptrdiff_t{width} * height);
}

JP2K_KERNEL int ConvertYccToRGB(uint16_t* y, uint16_t* cb, uint16_t* cr, int width, int height) {
  return RunKernel<ConvertUnsignedYcc<uint16_t>>(y, cb, cr, ptrdiff_t{width} * height);
}
