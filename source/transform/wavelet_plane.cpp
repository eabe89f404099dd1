/*
 * Converts a plane of samples between float and int within its own memory, one pass over the
 * samples each way, run through RunKernel.
 */
#include "transform/wavelet_plane.h"

#include <cstring>

#include "base/kernel.h"
#include "base/numeric.h"

namespace {

// Each sample is read and written as bytes, which is what lets its memory change type.
template <class To, class From, class Convert>
JP2K_INLINE To* ConvertInPlace(From* plane, ptrdiff_t count, Convert convert) {
  // With equal sizes, sample i is written over exactly the bytes it was read from, so none is lost
  // before its turn.
  static_assert(sizeof(To) == sizeof(From));
  for (ptrdiff_t i = 0; i < count; ++i) {
    From from;
    std::memcpy(&from, plane + i, sizeof from);
    const To to = convert(from);
    std::memcpy(plane + i, &to, sizeof to);
  }
  // Same address, new type: callers go on with this pointer, as the old one no longer matches the
  // bytes.
  return reinterpret_cast<To*>(plane);
}

JP2K_INLINE int* RoundPlaneToIntsBody(float* plane, ptrdiff_t count) {
  return ConvertInPlace<int>(plane, count, [](float value) { return RoundToInt(value); });
}

JP2K_INLINE float* ConvertPlaneToFloatsBody(int* plane, ptrdiff_t count) {
  return ConvertInPlace<float>(plane, count, [](int value) { return static_cast<float>(value); });
}

}  // namespace

JP2K_KERNEL int* RoundPlaneToInts(float* plane, ptrdiff_t count) {
  return RunKernel<RoundPlaneToIntsBody>(plane, count);
}

JP2K_KERNEL float* ConvertPlaneToFloats(int* plane, ptrdiff_t count) {
  return RunKernel<ConvertPlaneToFloatsBody>(plane, count);
}
