// Regions and planes for the wavelet tests, and a plain two-dimensional driver for their reference filters.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "geometry/rect.h"
#include "transform/wavelet_plane.h"

// Every parity of origin with every short length, where the extension wraps, and a few that fill whole vectors.
inline std::vector<JP2KRect> AwkwardRegions() {
  std::vector<JP2KRect> regions = {{0, 0, 131, 70}, {37, 5, 140, 66}, {32700, 32731, 32766, 32766}};
  for (int origin = 0; origin < 4; ++origin) {
    for (int width = 1; width <= 7; ++width) {
      for (int height = 1; height <= 7; ++height) {
        regions.push_back({origin, origin / 2, origin + width, origin / 2 + height});
      }
    }
  }
  return regions;
}

inline std::string DescribeRegion(const JP2KRect& box) {
  return std::to_string(Width(box)) + " x " + std::to_string(Height(box)) + " at " + std::to_string(box.x0) + ", " +
         std::to_string(box.y0);
}

// Noise, at a stride that leaves spare samples at the end of each row.
template <class Sample>
struct NoisePlane {
  explicit NoisePlane(const JP2KRect& region, int amplitude = 128)
      : box(region),
        stride(Width(box) + 3),
        samples(stride * Height(box)),
        scratch(WaveletScratchSize(stride, Height(box))) {
    std::mt19937 random(stride * 31 + Height(box));
    std::uniform_int_distribution<int> values(-amplitude, amplitude);
    for (Sample& sample : samples) sample = static_cast<Sample>(values(random));
  }

  WaveletPlane<Sample> With(int levels) { return {samples.data(), scratch.data(), box, stride, levels}; }
  Sample& At(int x, int y) { return samples[y * stride + x]; }

  JP2KRect box;
  int stride;
  std::vector<Sample> samples;
  std::vector<Sample> scratch;
};

// A row or column under its periodic symmetric extension (ISO/IEC 15444-1 equation F-4).
template <class Sample>
struct ReferenceLine {
  int i0;
  int i1;
  std::vector<Sample> values;

  Sample& operator[](int position) {
    const int period = std::max(1, 2 * (i1 - i0 - 1));
    const int phase = ((position - i0) % period + period) % period;
    return values[std::min(phase, period - phase)];
  }

  template <class Action>
  void ForEach(int parity, Action action) {
    for (int position = i0; position < i1; ++position) {
      if (position % 2 == parity) action(position);
    }
  }

  void ToBandOrder() {
    std::vector<Sample> bands;
    for (int parity : {0, 1}) ForEach(parity, [&](int position) { bands.push_back((*this)[position]); });
    values = bands;
  }

  void FromBandOrder() {
    const std::vector<Sample> bands = values;
    auto next = bands.begin();
    for (int parity : {0, 1}) ForEach(parity, [&](int position) { (*this)[position] = *next++; });
  }
};

// Runs `filter` on each row, or each column, of a region that lies in the plane's top-left corner.
template <class Sample, class Filter>
void FilterLines(NoisePlane<Sample>& plane, const JP2KRect& region, bool rows, Filter filter) {
  for (int index = 0; index < (rows ? Height(region) : Width(region)); ++index) {
    ReferenceLine<Sample> line{rows ? region.x0 : region.y0, rows ? region.x1 : region.y1, {}};
    const auto sample = [&](int k) -> Sample& { return rows ? plane.At(k, index) : plane.At(index, k); };
    for (int k = 0; k < line.i1 - line.i0; ++k) line.values.push_back(sample(k));
    filter(line);
    for (int k = 0; k < line.i1 - line.i0; ++k) sample(k) = line.values[k];
  }
}

// FDWT of ISO/IEC 15444-1 F.4, around a filter for lines of at least two samples in position order.
template <class Sample, class Filter>
void ReferenceAnalysis(NoisePlane<Sample>& plane, int levels, Filter filter) {
  for (int level = 0; level < levels; ++level) {
    for (bool rows : {false, true}) {
      FilterLines(plane, Reduced(plane.box, level), rows, [&](ReferenceLine<Sample>& line) {
        if (line.values.size() > 1) filter(line);
        if (line.values.size() == 1 && line.i0 % 2 == 1) line.values[0] *= 2;
        line.ToBandOrder();
      });
    }
  }
}
