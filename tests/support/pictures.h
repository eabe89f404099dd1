// Pictures in the tests' own memory: generated, cut, turned, packed and compared.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "jp2k/geometry.h"
#include "support/host.h"

// Unsigned samples of one component.
struct Plane {
  Plane() = default;
  Plane(int w, int h, int bits) : width(w), height(h), depth(bits), samples(static_cast<size_t>(w) * h) {}

  uint32_t& at(int x, int y) { return samples[static_cast<size_t>(y) * width + x]; }
  uint32_t at(int x, int y) const { return samples[static_cast<size_t>(y) * width + x]; }
  uint32_t maximum() const { return UINT32_MAX >> (32 - depth); }

  int width = 0;
  int height = 0;
  int depth = 8;
  std::vector<uint32_t> samples;
};
using Picture = std::vector<Plane>;

bool operator==(const Plane& a, const Plane& b);
inline bool operator!=(const Plane& a, const Plane& b) { return !(a == b); }
std::ostream& operator<<(std::ostream& out, const Plane& plane);

// Something that compresses like a photograph: shading, edges, texture and grain, alike across the components.
Picture MakeScene(int width, int height, int components = 3, int depth = 8, unsigned seed = 1);
Picture MakeNoise(int width, int height, int components = 3, int depth = 8, unsigned seed = 1);
Plane MakeFlat(int width, int height, int depth, uint32_t value);

Plane Crop(const Plane& plane, const JP2KRect& rect);
Picture Crop(const Picture& picture, const JP2KRect& rect);
void Paste(const Plane& part, int x, int y, Plane& into);
Plane Turn(const Plane& plane, JP2KImageOrientation orientation);
Picture Turn(const Picture& picture, JP2KImageOrientation orientation);

// Equally large and deep planes in the library's layout, pixel by pixel, and back.
Bytes Pack(const Picture& planes);
Picture Unpack(const Bytes& bytes, int width, int height, int components, int depth);

// The largest difference between samples; INT64_MAX if the shapes differ.
int64_t PeakError(const Plane& a, const Plane& b);
int64_t PeakError(const Picture& a, const Picture& b);
// These two need equal shapes.
double MeanSquareError(const Plane& a, const Plane& b);
double PSNR(const Picture& a, const Picture& b);
