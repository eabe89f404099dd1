// The subbands of a region: their order, their rectangles, and their places in the Mallat layout.
//
// A table for N levels has 3N + 1 records, in the order of the codestream: LL, then HL, LH and HH of each level from N
// down to 1. Every per-band array of the library has this order. In the Mallat layout all bands share one plane of the
// region's size: each level's HL lies to the right of its low band, LH below it and HH diagonally across.
#pragma once

#include <cstddef>

#include "geometry/rect.h"
#include "markers/markers.h"

inline constexpr int kBandsPerLevel = 3;

// Resolution 0 holds LL alone, every other resolution HL, LH and HH.
constexpr int BandIndex(int resolution, int orientation) {
  return resolution == 0 ? 0 : kBandsPerLevel * (resolution - 1) + orientation;
}
constexpr int FirstBandOf(int resolution) { return BandIndex(resolution, kBandHL); }
constexpr int ResolutionOfBand(int band) { return (band + kBandsPerLevel - 1) / kBandsPerLevel; }
constexpr int OrientationOfBand(int band) { return band == 0 ? kBandLL : (band - 1) % kBandsPerLevel + kBandHL; }
// The decomposition level: 1 for the finest bands, `levels` for the coarsest and for LL.
constexpr int LevelOfBand(int band, int levels) { return band == 0 ? levels : levels + 1 - ResolutionOfBand(band); }

constexpr bool IsHighPassInX(int orientation) { return orientation == kBandHL || orientation == kBandHH; }
constexpr bool IsHighPassInY(int orientation) { return orientation == kBandLH || orientation == kBandHH; }

// A band's nominal dynamic range in bits (ISO/IEC 15444-1 equation E-4).
constexpr int NominalRange(int depth, int band) {
  return depth + IsHighPassInX(OrientationOfBand(band)) + IsHighPassInY(OrientationOfBand(band));
}

// A full-resolution rectangle in the coordinates of a band (ISO/IEC 15444-1 equation B-15).
JP2KRect BandRect(const JP2KRect& box, int levels, int band);
// Where the band's first sample lies in the Mallat plane of `box`.
ptrdiff_t BandOffset(const JP2KRect& box, int levels, int band, int stride);

struct tag_SubBand {
  int x0;
  int x1;
  int y0;
  int y1;
  int offset;   // Of the first sample in the Mallat plane. Only FindSubbandCoords sets it.
  float* data;  // The first sample.
  float step;   // This and what follows is set by the forward 9/7 transform.
  float sumSq;  // The sum of the squares of the quantised coefficients.
  int Rb;       // The band's nominal dynamic range.
  int R;        // The component's bit depth.
};

template <class Sample>
struct SubBandOf {
  int x0;
  int x1;
  int y0;
  int y1;
  int reserved;
  Sample* data;
};
struct tag_IntSubBand : SubBandOf<int> {};
struct tag_Int32SubBand : SubBandOf<int> {};
struct tag_Int8SubBand : SubBandOf<signed char> {};

// The rectangle of any of these records.
template <class Band>
constexpr JP2KRect RectOfBand(const Band& band) {
  return {band.x0, band.y0, band.x1, band.y1};
}

// Sets the rectangles of a table and nothing else.
template <class Band>
void SetBandRects(const JP2KRect& box, int levels, Band* bands) {
  for (int band = 0; band < NumBands(levels); ++band) {
    const JP2KRect rect = BandRect(box, levels, band);
    bands[band].x0 = rect.x0;
    bands[band].x1 = rect.x1;
    bands[band].y0 = rect.y0;
    bands[band].y1 = rect.y1;
  }
}

// Sets the rectangles and the offsets.
void FindSubbandCoords(int x0, int x1, int y0, int y1, int levels, int stride, int rows, tag_SubBand* bands);

// Sets the rectangles and the data pointers. The pointer of an empty band must not be followed.
void GenerateSubBands(int* plane, int x0, int x1, int y0, int y1, int levels, int stride, int rows,
                      tag_Int32SubBand* bands);
void GenerateSubBands(signed char* plane, int x0, int x1, int y0, int y1, int levels, int stride, int rows,
                      tag_Int8SubBand* bands);
void GenerateSubBands(float* plane, int x0, int x1, int y0, int y1, int levels, int stride, int rows,
                      tag_SubBand* bands);

// The same two for a plane whose stride is the width of `box`.
inline void FindSubbandCoords(const JP2KRect& box, int levels, tag_SubBand* bands) {
  FindSubbandCoords(box.x0, box.x1, box.y0, box.y1, levels, Width(box), Height(box), bands);
}
template <class Sample, class Band>
void GenerateSubBands(Sample* plane, const JP2KRect& box, int levels, Band* bands) {
  GenerateSubBands(plane, box.x0, box.x1, box.y0, box.y1, levels, Width(box), Height(box), bands);
}
