// Turns bytes into decisions. They are taken from the back, so that a change in front leaves them as they were. A zero,
// which is also what follows the last byte, always gives the plainest choice.
#pragma once

#include <climits>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

#include "support/host.h"

class Choices {
 public:
  explicit Choices(Bytes bytes) : mBytes(std::move(bytes)) {}

  bool Flag() { return Byte() % 2 == 1; }
  bool Rarely() { return Byte() >= kFirstRareByte; }

  // Both ends count, and lie less than 2^16 apart.
  int Between(int low, int high) {
    const int count = high - low + 1;
    const int value = Byte();
    return low + (count <= kByteValues ? value : value + kByteValues * Byte()) % count;
  }

  template <class T>
  T Among(std::initializer_list<T> values) {
    return values.begin()[Between(0, static_cast<int>(values.size()) - 1)];
  }

  // As Between, but now and then a value that a careless host might pass.
  int Usually(int low, int high) {
    if (!Rarely()) return Between(low, high);
    return Among({low - 1, high + 1, -1, 0, 33, 256, 65535, 65536, INT_MAX - 1, INT_MAX, INT_MIN});
  }

  float UsuallyAmong(std::initializer_list<float> values) {
    using Limits = std::numeric_limits<float>;
    if (!Rarely()) return Among(values);
    return Among({0.0F, -1.0F, Limits::denorm_min(), Limits::min(), 1e9F, Limits::max(), INFINITY, -INFINITY, NAN});
  }

 private:
  static constexpr int kByteValues = 256;
  static constexpr int kFirstRareByte = 250;

  int Byte() {
    if (mBytes.empty()) return 0;
    const int value = mBytes.back();
    mBytes.pop_back();
    return value;
  }

  Bytes mBytes;
};
