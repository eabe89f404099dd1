#include "tier1/reconstruction.h"

#include <cmath>
#include <cstddef>

#include "base/kernel.h"

namespace {

// After a significance pass, the samples that it found know one bit-plane more than those that are yet to be refined.
struct Offsets {
  float delta;  // The magnitude of the former.
  float ofNew;
  float ofOld;
};

JP2K_INLINE float Reconstructed(float running, Offsets offsets, float otherwise) {
  const float magnitude = std::fabs(running);
  const float offset = magnitude > offsets.delta ? offsets.ofOld : offsets.ofNew;
  return running != 0 ? std::copysign(magnitude + offset, running) : otherwise;
}

JP2K_INLINE void AddOffsetsBody(const BlockDecodeJob& job, Offsets offsets) {
  const int width = job.width;
  for (ptrdiff_t y = 0; y < job.height; ++y) {
    const float* running = job.running + y * job.stride;
    float* reconstruction = job.reconstruction + y * job.stride;
    if (running == reconstruction) {
      for (int x = 0; x < width; ++x) reconstruction[x] = Reconstructed(reconstruction[x], offsets, 0);
    } else {
      for (int x = 0; x < width; ++x) reconstruction[x] = Reconstructed(running[x], offsets, reconstruction[x]);
    }
  }
}

JP2K_KERNEL void AddOffsets(const BlockDecodeJob& job, Offsets offsets) { RunKernel<AddOffsetsBody>(job, offsets); }

// The running values are multiples of the weight of the bit-plane before, and an offset is less than half of that.
JP2K_INLINE void RemoveOffsetsBody(const BlockDecodeJob& job, int nextBitPlane) {
  const float weight = std::ldexp(1.0F, nextBitPlane + 1);
  const float inverse = 1 / weight;
  const int width = job.width;
  for (ptrdiff_t y = 0; y < job.height; ++y) {
    float* values = job.running + y * job.stride;
    for (int x = 0; x < width; ++x) values[x] = std::trunc(values[x] * inverse) * weight;
  }
}

}  // namespace

void Reconstruct(const BlockDecodeJob& job, int nextBitPlane, int nextPassType) {
  const float delta = std::ldexp(1.0F, nextPassType == kSignificancePass ? nextBitPlane + 1 : nextBitPlane);
  const float oldDelta = nextPassType == kRefinementPass ? 2 * delta : delta;
  const Offsets offsets{delta, job.bias * (delta - 1), job.bias * (oldDelta - 1)};
  if (offsets.ofOld != 0 || job.running != job.reconstruction) AddOffsets(job, offsets);
}

JP2K_KERNEL void RemoveOffsets(const BlockDecodeJob& job, int nextBitPlane) {
  RunKernel<RemoveOffsetsBody>(job, nextBitPlane);
}
