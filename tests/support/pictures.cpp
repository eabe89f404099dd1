/*
 * Generates, cuts, turns, packs and compares pictures stored as one vector of 32-bit samples per
 * plane. Pack and Unpack share RowBytes and the pair PutSample and GetSample, so a change to the
 * layout must be made on both sides. The generators draw from their seed alone, so a test can make
 * the same picture again. PeakError checks shapes and carries operator==, while MeanSquareError
 * and PSNR rely on the caller for that.
 */
#include "support/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <random>

namespace {

// Rows are padded to whole bytes: 5 pixels of 3 components at 1 bit are 15 bits, so 2 bytes.
size_t RowBytes(int width, size_t components, int depth) { return (width * components * depth + 7) / 8; }

// Depths other than 8 and 16 are packed from the top bit down without gaps. They are ORed in, so
// the row must start out zeroed, as Pack's fresh vector does. At depth 12, sample 1 with value
// 0xABC puts A in the low half of byte 1 and BC in byte 2.
void PutSample(uint8_t* row, size_t index, int depth, uint32_t value) {
  if (depth == 8) {
    row[index] = static_cast<uint8_t>(value);
  } else if (depth == 16) {
    const auto word = static_cast<uint16_t>(value);
    // Stored in the machine's own byte order; memcpy avoids any need for alignment.
    std::memcpy(row + 2 * index, &word, 2);
  } else {
    size_t bit = index * depth;
    for (int i = depth - 1; i >= 0; --i, ++bit) row[bit / 8] |= (value >> i & 1) << (7 - bit % 8);
  }
}

uint32_t GetSample(const uint8_t* row, size_t index, int depth) {
  if (depth == 8) return row[index];
  if (depth == 16) {
    uint16_t word = 0;
    std::memcpy(&word, row + 2 * index, 2);
    return word;
  }
  uint32_t value = 0;
  for (size_t bit = index * depth; bit < (index + 1) * depth; ++bit) {
    value = value << 1 | (row[bit / 8] >> (7 - bit % 8) & 1);
  }
  return value;
}

template <class Operation>
Picture EachPlane(const Picture& picture, Operation operation) {
  Picture result;
  for (const Plane& plane : picture) result.push_back(operation(plane));
  return result;
}

// Computed per row and column, which spares MakeScene a sine for each pixel. The period is divided
// by directly, so a full cycle takes 2 pi times as many samples: about 145 for 23.
std::vector<double> Wave(int count, double period, double phase) {
  std::vector<double> wave(count);
  for (int i = 0; i < count; ++i) wave[i] = std::sin(i / period + phase);
  return wave;
}

}  // namespace

bool operator==(const Plane& a, const Plane& b) { return PeakError(a, b) == 0; }

std::ostream& operator<<(std::ostream& out, const Plane& plane) {
  out << plane.width << " x " << plane.height << " at " << plane.depth << " bits:";
  // Twelve samples at most keep the message of a failed comparison short.
  for (size_t i = 0; i < std::min<size_t>(plane.samples.size(), 12); ++i) out << ' ' << plane.samples[i];
  return out;
}

Picture MakeScene(int width, int height, int components, int depth, unsigned seed) {
  Picture picture(components, Plane(width, height, depth));
  std::minstd_rand random(seed);
  // Ranges from -1 to 1 in steps of 0.001. Each call advances the generator, so adding or moving
  // one changes the rest of the scene.
  const auto grain = [&] { return static_cast<double>(random() % 2001) / 1000 - 1; };
  const auto shadeX = Wave(width, 23, seed);
  const auto shadeY = Wave(height, 31, 2.0 * seed);
  const auto rippleX = Wave(width, 1.7, 0);
  const auto rippleY = Wave(height, 2.3, 1);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Numbers the regions 0 to 2. Each step shifts the light by 0.1, which gives sharp edges,
      // slanted by y / 3; region 1 also gets the ripples and five times the grain.
      const int patch = ((x + y / 3) / 29 + y / 19) % 3;
      const double texture = patch == 1 ? 0.08 * rippleX[x] * rippleY[y] + 0.04 * grain() : 0.008 * grain();
      const double light = 0.4 + 0.22 * shadeX[x] * shadeY[y] + 0.1 * patch + texture;
      for (int c = 0; c < components; ++c) {
        const double tint = 0.05 * (c % 3 - 1) * shadeX[x] + 0.03 * (c % 2) * shadeY[y] + 0.006 * grain();
        // Clamping keeps the result within the depth, and the added half rounds: a light of 0.3 at
        // 8 bits is 76.5 + 0.5, so 77.
        picture[c].at(x, y) = static_cast<uint32_t>(std::clamp(light + tint, 0.0, 1.0) * picture[c].maximum() + 0.5);
      }
    }
  }
  return picture;
}

Picture MakeNoise(int width, int height, int components, int depth, unsigned seed) {
  Picture picture(components, Plane(width, height, depth));
  std::mt19937 random(seed);
  for (Plane& plane : picture) {
    // maximum() is all ones, so it serves as a mask for the low bits.
    for (uint32_t& sample : plane.samples) sample = random() & plane.maximum();
  }
  return picture;
}

Plane MakeFlat(int width, int height, int depth, uint32_t value) {
  Plane plane(width, height, depth);
  std::fill(plane.samples.begin(), plane.samples.end(), value);
  return plane;
}

// The rect must lie inside the plane, with x1 and y1 exclusive.
Plane Crop(const Plane& plane, const JP2KRect& rect) {
  Plane part(rect.x1 - rect.x0, rect.y1 - rect.y0, plane.depth);
  for (int y = 0; y < part.height; ++y) {
    for (int x = 0; x < part.width; ++x) part.at(x, y) = plane.at(rect.x0 + x, rect.y0 + y);
  }
  return part;
}

Picture Crop(const Picture& picture, const JP2KRect& rect) {
  return EachPlane(picture, [&](const Plane& plane) { return Crop(plane, rect); });
}

// Whatever sticks out to the right or below is dropped; x and y must not be negative.
void Paste(const Plane& part, int x, int y, Plane& into) {
  for (int row = 0; row < std::min(part.height, into.height - y); ++row) {
    for (int column = 0; column < std::min(part.width, into.width - x); ++column) {
      into.at(x + column, y + row) = part.at(column, row);
    }
  }
}

// Makes one clockwise quarter turn per call and recurses with one fewer, so the orientation must
// be a whole number of quarter turns. In a 3 x 2 plane the corner (0, 0) goes to (1, 0), the top
// right of the 2 x 3 result.
Plane Turn(const Plane& plane, JP2KImageOrientation orientation) {
  if (orientation == kJP2KUpright) return plane;
  Plane turned(plane.height, plane.width, plane.depth);
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) turned.at(plane.height - 1 - y, x) = plane.at(x, y);
  }
  return Turn(turned, orientation - kJP2KTurn90);
}

Picture Turn(const Picture& picture, JP2KImageOrientation orientation) {
  return EachPlane(picture, [&](const Plane& plane) { return Turn(plane, orientation); });
}

Bytes Pack(const Picture& planes) {
  const Plane& first = planes.front();
  const size_t rowBytes = RowBytes(first.width, planes.size(), first.depth);
  Bytes bytes(rowBytes * first.height);
  for (size_t c = 0; c < planes.size(); ++c) {
    for (int y = 0; y < first.height; ++y) {
      for (int x = 0; x < first.width; ++x) {
        // Interleaves the components: sample c of pixel x has index x * planes.size() + c.
        PutSample(&bytes[y * rowBytes], x * planes.size() + c, first.depth, planes[c].at(x, y));
      }
    }
  }
  return bytes;
}

Picture Unpack(const Bytes& bytes, int width, int height, int components, int depth) {
  Picture planes(components, Plane(width, height, depth));
  const size_t rowBytes = RowBytes(width, components, depth);
  // A larger buffer is accepted, and its surplus is ignored.
  if (bytes.size() < rowBytes * height) throw std::length_error("a buffer is too small for its samples");
  for (size_t c = 0; c < planes.size(); ++c) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        planes[c].at(x, y) = GetSample(&bytes[y * rowBytes], x * planes.size() + c, depth);
    }
  }
  return planes;
}

int64_t PeakError(const Plane& a, const Plane& b) {
  if (a.width != b.width || a.height != b.height || a.depth != b.depth) return INT64_MAX;
  int64_t peak = 0;
  // Widened before subtracting, as 3 - 5 would wrap in uint32_t.
  for (size_t i = 0; i < a.samples.size(); ++i) peak = std::max(peak, std::abs(int64_t{a.samples[i]} - b.samples[i]));
  return peak;
}

int64_t PeakError(const Picture& a, const Picture& b) {
  if (a.size() != b.size()) return INT64_MAX;
  int64_t peak = 0;
  for (size_t c = 0; c < a.size(); ++c) peak = std::max(peak, PeakError(a[c], b[c]));
  return peak;
}

double MeanSquareError(const Plane& a, const Plane& b) {
  double sum = 0;
  for (size_t i = 0; i < a.samples.size(); ++i) {
    // at() throws if b has fewer samples. An empty plane gives 0 / 0, which is not a number.
    const double error = static_cast<double>(a.samples[i]) - b.samples.at(i);
    sum += error * error;
  }
  return sum / static_cast<double>(a.samples.size());
}

double PSNR(const Picture& a, const Picture& b) {
  double relativeError = 0;
  // Dividing by the squared maximum lets components of different depths be averaged. A mean square
  // error of 1 at 8 bits gives about 48.1 dB, and equal pictures give infinity.
  for (size_t c = 0; c < a.size(); ++c) relativeError += MeanSquareError(a[c], b.at(c)) / std::pow(a[c].maximum(), 2);
  return -10 * std::log10(relativeError / static_cast<double>(a.size()));
}
