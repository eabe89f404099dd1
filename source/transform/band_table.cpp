/*
 * Works out where each subband of a region lies, both in its own coordinates and within the shared
 * Mallat plane. BandRect supplies the rectangles, which SetBandRects writes into a table, and
 * BandOffset supplies the starting places. The public functions differ in whether they store that
 * place as an offset or as a pointer.
 */
#include "transform/band_table.h"

#include <cstdint>

namespace {

// High-pass samples lie half a period further on than low-pass ones.
int BandCoordinate(int coordinate, int level, bool highPass) {
  // At level 1, coordinate 5 maps to 3 in the low band and to 2 in the high band, which together
  // make 5 samples. The 64-bit term keeps the subtraction from overflowing near the lowest int.
  return CeilShift(coordinate - (highPass ? int64_t{1} << (level - 1) : 0), level);
}

template <class Sample, class Band>
void PointAtBands(Sample* plane, const JP2KRect& box, int levels, int stride, Band* bands) {
  SetBandRects(box, levels, bands);
  for (int band = 0; band < NumBands(levels); ++band) bands[band].data = plane + BandOffset(box, levels, band, stride);
}

}  // namespace

JP2KRect BandRect(const JP2KRect& box, int levels, int band) {
  const int level = LevelOfBand(band, levels);
  const bool highInX = IsHighPassInX(OrientationOfBand(band));
  const bool highInY = IsHighPassInY(OrientationOfBand(band));
  return {BandCoordinate(box.x0, level, highInX), BandCoordinate(box.y0, level, highInY),
          BandCoordinate(box.x1, level, highInX), BandCoordinate(box.y1, level, highInY)};
}

ptrdiff_t BandOffset(const JP2KRect& box, int levels, int band, int stride) {
  // The low band of the same level sets the distances. If it is 3 by 3 and the stride is 5, HL
  // starts at 3, LH at 15 and HH at 18.
  const JP2KRect low = Reduced(box, LevelOfBand(band, levels));
  const ptrdiff_t row = IsHighPassInY(OrientationOfBand(band)) ? Height(low) : 0;
  const ptrdiff_t column = IsHighPassInX(OrientationOfBand(band)) ? Width(low) : 0;
  return row * stride + column;
}

void FindSubbandCoords(int x0, int x1, int y0, int y1, int levels, int stride, int /*rows*/, tag_SubBand* bands) {
  // The parameters come as x0, x1, y0, y1, but the rectangle takes both minima first.
  const JP2KRect box{x0, y0, x1, y1};
  SetBandRects(box, levels, bands);
  for (int band = 0; band < NumBands(levels); ++band) {
    bands[band].offset = static_cast<int>(BandOffset(box, levels, band, stride));
  }
}

void GenerateSubBands(int* plane, int x0, int x1, int y0, int y1, int levels, int stride, int /*rows*/,
                      tag_Int32SubBand* bands) {
  PointAtBands(plane, {x0, y0, x1, y1}, levels, stride, bands);
}

void GenerateSubBands(signed char* plane, int x0, int x1, int y0, int y1, int levels, int stride, int /*rows*/,
                      tag_Int8SubBand* bands) {
  PointAtBands(plane, {x0, y0, x1, y1}, levels, stride, bands);
}

void GenerateSubBands(float* plane, int x0, int x1, int y0, int y1, int levels, int stride, int /*rows*/,
                      tag_SubBand* bands) {
  PointAtBands(plane, {x0, y0, x1, y1}, levels, stride, bands);
}
