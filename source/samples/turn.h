// Writes a plane turned and packed, square by square.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "geometry/image_geometry.h"
#include "samples/packed_samples.h"

// A square of this side stays in the first-level cache, and begins on a byte at any depth.
inline constexpr int kTurnBlockSize = 64;

struct TurnedPlane {
  JP2KImageDims uprightSize;
  JP2KImageOrientation orientation;
  int bits;

  bool HasValidOrientation() const {
    return orientation == kJP2KUpright || orientation == kJP2KTurn180 || SwapsAxes(orientation);
  }
  int Columns() const { return SwapsAxes(orientation) ? uprightSize.height : uprightSize.width; }
  int Rows() const { return SwapsAxes(orientation) ? uprightSize.width : uprightSize.height; }

  // Fills `out`. load(x, y, count, samples) supplies `count` upright samples from (x, y) on, one word for each.
  template <class Load>
  void Write(Load load, uint8_t* out) const {
    uint32_t block[kTurnBlockSize * kTurnBlockSize];
    for (int y = 0, rows = 0; y < Rows(); y += rows) {
      rows = std::min(kTurnBlockSize, Rows() - y);
      for (int x = 0, columns = 0; x < Columns(); x += columns) {
        columns = std::min(kTurnBlockSize, Columns() - x);
        const JP2KRect target{x, y, x + columns, y + rows};
        const JP2KRect source = TurnedBack(target, uprightSize, orientation);
        for (int row = 0; row < Height(source); ++row) {
          load(source.x0, source.y0 + row, Width(source), block + row * kTurnBlockSize);
        }
        WriteBlock(block, target, out);
      }
    }
  }

 private:
  void WriteBlock(const uint32_t* block, const JP2KRect& target, uint8_t* out) const;
};
