// The arithmetic of bilinear upsampling. The order of its operations is part of the result.
#pragma once

#include "base/compiler.h"

// The weight of a cell's near edge, `offset` samples into a cell that is `size` samples long.
template <class Real>
JP2K_INLINE Real NearWeight(int offset, int size) {
  return (size == 0 ? 1 : 1 / static_cast<Real>(size)) * static_cast<Real>(size - offset);
}

template <class Real>
struct CellCorners {
  Real topLeft;
  Real topRight;
  Real bottomLeft;
  Real bottomRight;
};

template <class Real>
JP2K_INLINE Real Blend(const CellCorners<Real>& cell, Real leftWeight, Real topWeight) {
  const Real rightWeight = 1 - leftWeight;
  const Real bottomWeight = 1 - topWeight;
  return cell.topLeft * (topWeight * leftWeight) + cell.bottomRight * (bottomWeight * rightWeight) +
         cell.bottomLeft * (bottomWeight * leftWeight) + cell.topRight * (topWeight * rightWeight);
}
