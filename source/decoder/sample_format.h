// The samples that the host asks a decode for.
#pragma once

#include "base/exception.h"

struct SampleFormat {
  static constexpr int kMaxBits = 32;

  int bits;
  int max;
  int min;
};

// Throws kJP2KInvalidArgument for a depth out of range.
inline SampleFormat CheckedSampleFormat(int bits, int max, int min) {
  if (bits < 1 || bits > SampleFormat::kMaxBits) ThrowError(kJP2KInvalidArgument, {kOriginImage, __LINE__});
  return {bits, max, min};
}
