/*
 * Converts a component's centred int or float samples to the depth and range a host asks for,
 * turning the plane on the way if wanted. The RecastData methods pack their arguments into a
 * RecastRequest and hand it to Recast. Recast checks it, derives a SampleMapping, lets
 * ConvertPlane fill a new buffer and then puts that in place of the old samples. The mapping
 * settles all the range arithmetic beforehand, so the inner loops only clip, shift or scale.
 */
#include <algorithm>

#include "base/kernel.h"
#include "base/numeric.h"
#include "jp2k/result.h"
#include "samples/image_data.h"
#include "samples/turn.h"

namespace {

// Above 32 bits a nominal range no longer fits an int, which is why ranges and origins are held in
// 64 bits.
constexpr int kMaxComponentDepth = 38;
constexpr int kWordBits = 16;

// How the centred samples of a component become output values.
struct SampleMapping {
  enum Kind {
    kDirect8,  // An 8-bit component to 0 .. 255.
    kOffset,   // Both ranges are equally wide, so no precision is lost at any depth.
    // The widths differ, so samples are scaled in single precision, rounded and clipped to the
    // output range.
    kLinear,
  };

  Kind kind;
  int lowest;  // Samples are clipped to lowest .. highest.
  int highest;
  int64_t origin;  // The sample that becomes `minVal`.
  int minVal;
  int maxVal;
  float scale;
  int shift;  // Moves the value to the top of a word.
};

// The conversion loop looks only at the kind here, since Direct8 has the limits built in.
constexpr SampleMapping kDirect8Mapping{SampleMapping::kDirect8, INT8_MIN, INT8_MAX, INT8_MIN, 0, UINT8_MAX, 1.0F, 0};

// The centred samples that are spread over the output range.
struct SourceRange {
  int64_t first;
  int64_t last;
};

// Gives -128 .. 127 for 8 bits and -1 .. 0 for 1 bit. The depth must be at least 1, or the shift
// count would be negative.
SourceRange NominalRange(int bitDepth) {
  const int64_t half = int64_t{1} << (bitDepth - 1);
  return {-half, half - 1};
}

// The method names the end that is measured, and the other end stays nominal. Any other method
// that gets here has both ends measured.
SourceRange MeasuredRange(IJP2KImageData& plane, int bitDepth, JP2KRecastMeth method) {
  float minimum = 0;
  float maximum = 0;
  plane.GetDynRange(&minimum, &maximum);
  const SourceRange nominal = NominalRange(bitDepth);
  const auto rounded = [&](float sample) {
    // Rounds the distance from the nominal low end, so that halves go upwards: at 8 bits, -2.5
    // becomes 125.5, then 126, then -2.
    return RoundToInt(sample - static_cast<float>(nominal.first)) + nominal.first;
  };
  return {method == kRecastMeasuredMaximum ? nominal.first : rounded(minimum),
          method == kRecastMeasuredMinimum ? nominal.last : rounded(maximum)};
}

SampleMapping MapRange(SourceRange source, int minVal, int maxVal) {
  const int64_t sourceWidth = source.last - source.first;
  const int64_t outputWidth = int64_t{maxVal} - minVal;
  SampleMapping mapping{};
  mapping.kind = sourceWidth == outputWidth ? SampleMapping::kOffset : SampleMapping::kLinear;
  // Only the clipping limits are cut to what an int holds. The origin keeps its full value, so a
  // deep range is still mapped from its true start.
  mapping.lowest = static_cast<int>(std::clamp<int64_t>(source.first, INT32_MIN, INT32_MAX));
  mapping.highest = static_cast<int>(std::clamp<int64_t>(source.last, mapping.lowest, INT32_MAX));
  mapping.origin = source.first;
  mapping.minVal = minVal;
  mapping.maxVal = maxVal;
  // A plane whose measured ends coincide has no width to divide by. With a scale of 0 all its
  // samples become minVal.
  mapping.scale = sourceWidth > 0 ? 1.0F / static_cast<float>(sourceWidth) * static_cast<float>(outputWidth) : 0.0F;
  return mapping;
}

JP2K_INLINE int Whole(int sample) { return sample; }
JP2K_INLINE int Whole(float sample) { return RoundToInt(sample); }

JP2K_INLINE int Clip(int value, int lowest, int highest) { return std::min(std::max(value, lowest), highest); }

// A float is level-shifted before it is rounded, so that halves go upwards.
JP2K_INLINE int Direct8(int sample) { return Clip(sample, INT8_MIN, INT8_MAX) - INT8_MIN; }
JP2K_INLINE int Direct8(float sample) { return Clip(RoundToInt(sample - INT8_MIN), 0, UINT8_MAX); }

// `Out` keeps the low bits of each value.
template <class In, class Out>
JP2K_INLINE void ConvertRunBody(const In* JP2K_RESTRICT in, int64_t count, SampleMapping mapping,
                                Out* JP2K_RESTRICT out) {
  if (mapping.kind == SampleMapping::kDirect8) {
    for (int64_t i = 0; i < count; ++i) out[i] = static_cast<Out>(Direct8(in[i]));
  } else if (mapping.kind == SampleMapping::kOffset) {
    // The sum is taken modulo 2^32, so an origin outside the range of int does no harm. For 10
    // bits to 0 .. 1023 the offset is 512, which takes -512 to 0 and 511 to 1023.
    const auto offset = static_cast<uint32_t>(mapping.minVal - mapping.origin);
    for (int64_t i = 0; i < count; ++i) {
      const auto sample = static_cast<uint32_t>(Clip(Whole(in[i]), mapping.lowest, mapping.highest));
      out[i] = static_cast<Out>((sample + offset) << mapping.shift);
    }
  } else {
    const auto origin = static_cast<double>(mapping.origin);
    const auto minVal = static_cast<float>(mapping.minVal);
    // maxVal may be less than minVal, which makes the scale negative and inverts the picture. Clip
    // needs its limits in ascending order all the same.
    const auto [least, most] = std::minmax({mapping.minVal, mapping.maxVal});
    for (int64_t i = 0; i < count; ++i) {
      // The origin is subtracted in double, where the difference is exact, and only the result is
      // rounded to float. From 8 bits to 0 .. 1023, sample 0 gives code 128, then about 513.5,
      // then 514.
      const auto code = static_cast<float>(Clip(Whole(in[i]), mapping.lowest, mapping.highest) - origin);
      // Beyond 24 bits the nearest float to the end of the range may lie outside it.
      const int value = Clip(RoundToInt(mapping.scale * code + minVal), least, most);
      out[i] = static_cast<Out>(static_cast<uint32_t>(value) << mapping.shift);
    }
  }
}

template <class In, class Out>
JP2K_KERNEL void ConvertRun(const In* JP2K_RESTRICT in, int64_t count, SampleMapping mapping,
                            Out* JP2K_RESTRICT out) noexcept {
  RunKernel<ConvertRunBody<In, Out>>(in, count, mapping, out);
}

template <class In>
void ConvertPlane(JP2KBufID_I* from, const SampleMapping& mapping, const TurnedPlane& plane, JP2KBufID_I* to) {
  const LockedBuffer<const In> in(from);
  const LockedBuffer<uint8_t> out(to);
  const int64_t width = plane.uprightSize.width;
  const bool isUpright = plane.orientation == kJP2KUpright;
  // The depth needs no test here, because MappingFor picks kDirect8 for 8-bit output alone.
  if (isUpright && mapping.kind == SampleMapping::kDirect8) {
    LevelShiftAndRecast_8bit(out.data(), plane.Columns(), plane.Rows(), in.data());
  } else if (isUpright && plane.bits == 8) {
    // Rows of bytes or words have no padding, so the whole plane can be converted as one run.
    ConvertRun(in.data(), width * plane.Rows(), mapping, out.data());
  } else if (isUpright && plane.bits == kWordBits) {
    ConvertRun(in.data(), width * plane.Rows(), mapping, reinterpret_cast<uint16_t*>(out.data()));
  } else {
    // Samples are converted as they are read, in upright coordinates. Turning and packing follow,
    // and packing keeps the low bits, so a negative value is stored in two's complement.
    const auto load = [&](int x, int y, int count, uint32_t* samples) {
      ConvertRun(in.data() + y * width + x, count, mapping, samples);
    };
    plane.Write(load, out.data());
  }
}

}  // namespace

// Callers fill this by position in braces, so the order of the fields matters.
struct IJP2KImageData::RecastRequest {
  int bitDepth;
  bool signedOut;
  int outBits;
  int maxVal;
  int minVal;
  JP2KRecastMeth method;
  JP2KImageOrientation orientation;
  bool keepOld;

  bool HasValidDepths() const {
    return bitDepth >= 1 && bitDepth <= kMaxComponentDepth && outBits >= 1 && outBits <= kMaxSampleBits;
  }

  // Measured ranges count only for unsigned 16-bit output; every other output spreads the nominal
  // range.
  SampleMapping MappingFor(IJP2KImageData& plane) const {
    if (!signedOut && outBits == kWordBits) return WordMappingFor(plane);
    const bool direct =
        !signedOut && outBits == 8 && bitDepth == 8 && method == kRecastNominal && minVal == 0 && maxVal == UINT8_MAX;
    return direct ? kDirect8Mapping : MapRange(NominalRange(bitDepth), minVal, maxVal);
  }

  SampleMapping WordMappingFor(IJP2KImageData& plane) const {
    const SourceRange source =
        method == kRecastNominal ? NominalRange(bitDepth) : MeasuredRange(plane, bitDepth, method);
    // Values get no more bits than the component has and are then moved to the top of the word. A
    // 12-bit component is mapped to at most 4095 and shifted by 4, so its highest value is 65520.
    const int valueBits = std::min(bitDepth, kWordBits);
    SampleMapping mapping = MapRange(source, minVal, std::min(maxVal, (1 << valueBits) - 1));
    mapping.shift = kWordBits - valueBits;
    return mapping;
  }
};

int IJP2KImageData::Recast(const RecastRequest& request) {
  const TurnedPlane plane{{mWidth, mHeight}, request.orientation, request.outBits};
  const bool knownKind = mKind == kJP2KIntegerSamples || mKind == kJP2KFloatSamples;
  // Has to come before the mapping, whose shifts rely on valid depths.
  if (!request.HasValidDepths() || !plane.HasValidOrientation() || !knownKind) return kJP2KInvalidArgument;
  if (mBuffer == nullptr) return kJP2KOk;

  // May measure the plane, so it has to be made while the old samples are still in place.
  const SampleMapping mapping = request.MappingFor(*this);
  OwnedBuffer output(JP2KAllocBuf(ComputeBufferSizeInBytes(plane.Columns(), plane.Rows(), plane.bits)));
  if (mKind == kJP2KFloatSamples) {
    ConvertPlane<float>(mBuffer, mapping, plane, output.get());
  } else {
    ConvertPlane<int>(mBuffer, mapping, plane, output.get());
  }
  // Can only raise the flag, and does so before ReplaceSamples deals with the old buffer.
  mBorrowed = mBorrowed || request.keepOld;
  ReplaceSamples(std::move(output), plane.Columns(), plane.Rows(), plane.bits);
  return kJP2KOk;
}

int IJP2KImageData::RecastData(int bitDepth, int signedOut, int outBits, int maxVal, int minVal, JP2KRecastMeth method,
                               bool keepOld) {
  if (!signedOut && outBits == 8) return RecastDataTo8BppUnsigned(bitDepth, maxVal, minVal, method, keepOld);
  if (!signedOut && outBits == kWordBits) return RecastDataTo16BppUnsigned(bitDepth, maxVal, minVal, method, keepOld);
  return Recast({bitDepth, signedOut != 0, outBits, maxVal, minVal, method, kJP2KUpright, keepOld});
}

int IJP2KImageData::RecastDataTo8BppUnsigned(int bitDepth, int maxVal, int minVal, JP2KRecastMeth method,
                                             bool keepOld) {
  return Recast({bitDepth, false, 8, maxVal, minVal, method, kJP2KUpright, keepOld});
}

int IJP2KImageData::RecastDataTo16BppUnsigned(int bitDepth, int maxVal, int minVal, JP2KRecastMeth method,
                                              bool keepOld) {
  return Recast({bitDepth, false, kWordBits, maxVal, minVal, method, kJP2KUpright, keepOld});
}

int IJP2KImageData::RecastData_Rotation(int bitDepth, int signedOut, int outBits, int maxVal, int minVal,
                                        JP2KRecastMeth method, JP2KImageOrientation orientation) {
  // Either way the old samples are not asked to be kept.
  if (orientation == kJP2KUpright) return RecastData(bitDepth, signedOut, outBits, maxVal, minVal, method, false);
  return Recast({bitDepth, signedOut != 0, outBits, maxVal, minVal, method, orientation, false});
}

void LevelShiftAndRecast_8bit(uint8_t* out, int width, int height, const int* in) {
  ConvertRun(in, int64_t{width} * height, kDirect8Mapping, out);
}

void LevelShiftAndRecast_8bit(uint8_t* out, int width, int height, const float* in) {
  ConvertRun(in, int64_t{width} * height, kDirect8Mapping, out);
}
