// The lifting steps of the reversible 5/3 wavelet (ISO/IEC 15444-1 F.3.8.1 and F.4.8.1), in the form of sweeps.h.
#pragma once

#include <cstddef>

#include "base/compiler.h"
#include "transform/signal_run.h"
#include "transform/wrapping.h"

// The entries of an extended signal before position i0, which make it start at an even position, and after its end.
constexpr int ExtensionBefore53(int i0) { return 2 + ParityOf(i0); }
inline constexpr int kExtensionAfter53 = 3;

struct Lifting53 {
  static constexpr int kReach = 1;

  // The shifts round down, as the standard's floors do.
  JP2K_INLINE static int Prediction(int left, int right) { return WrappingSum(left, right) >> 1; }
  JP2K_INLINE static int Update(int left, int right) { return WrappingSum(WrappingSum(left, right), 2) >> 2; }
};

struct Analysis53 : Lifting53 {
  static constexpr int kFirstParity = kHighParity;

  JP2K_INLINE static int First(const int* const* x, int k) {
    return WrappingDifference(x[0][k], Prediction(x[-1][k], x[1][k]));
  }
  JP2K_INLINE static int Second(const int* const* x, int k, int before, int after) {
    return WrappingSum(x[0][k], Update(before, after));
  }
};

struct Synthesis53 : Lifting53 {
  static constexpr int kFirstParity = kLowParity;

  JP2K_INLINE static int First(const int* const* x, int k) {
    return WrappingDifference(x[0][k], Update(x[-1][k], x[1][k]));
  }
  JP2K_INLINE static int Second(const int* const* x, int k, int before, int after) {
    return WrappingSum(x[0][k], Prediction(before, after));
  }
};

// Where a region starts in a plane that is addressed by absolute coordinates.
inline int* OriginWithin(int* plane, const JP2KRect& region, ptrdiff_t stride) {
  return plane + region.y0 * stride + region.x0;
}

// Filter x1 - x0 columns of at least two rows, given as an extended array of row pointers. The analysis writes its rows
// in band order, the synthesis in position order. With `relative`, rows and output start at the region's origin;
// without it they are addressed by absolute coordinates.
void OneD_Filtd_5_3_Ver(const int* const* rows, int* out, int i0, int i1, int x0, int x1, int stride, bool relative);
void OneD_FiltR_5_3_Ver(const int* const* rows, int* out, int i0, int i1, int x0, int x1, int stride, bool relative);
