// The three planes that a colour conversion works on together.
#pragma once

#include <array>

#include "buffers/buffer.h"
#include "samples/image_data.h"

inline constexpr int kColorPlanes = 3;
using ColorPlanes = std::array<IJP2KImageData*, kColorPlanes>;

template <class Sample>
class LockedColorPlanes {
 public:
  LockedColorPlanes(JP2KBufID_I* first, JP2KBufID_I* second, JP2KBufID_I* third)
      : mFirst(first), mSecond(second), mThird(third) {}
  explicit LockedColorPlanes(const ColorPlanes& planes)
      : LockedColorPlanes(planes[0]->GetImageBuffer(), planes[1]->GetImageBuffer(), planes[2]->GetImageBuffer()) {}

  Sample* first() const { return mFirst.data(); }
  Sample* second() const { return mSecond.data(); }
  Sample* third() const { return mThird.data(); }

 private:
  LockedBuffer<Sample> mFirst;
  LockedBuffer<Sample> mSecond;
  LockedBuffer<Sample> mThird;
};

// Runs one of the in-place kernels of transform/color_kernels.h over three planes of one size.
template <class Sample>
void TransformInPlace(const ColorPlanes& planes, void (*kernel)(Sample*, Sample*, Sample*, int)) {
  const LockedColorPlanes<Sample> locked(planes);
  kernel(locked.first(), locked.second(), locked.third(), planes[0]->GetWidth() * planes[0]->GetHeight());
}
