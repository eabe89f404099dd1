// Owners for everything temporary, because any allocation can throw.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "base/memory.h"

struct Uncleared {};
inline constexpr Uncleared kUncleared{};

// An array from the host that is freed on every way out of its scope. It is zeroed unless asked for with kUncleared.
template <class T>
class ScratchArray {
 public:
  ScratchArray() = default;
  explicit ScratchArray(int64_t count) : mData(NewZeroed<T>(count)), mSize(static_cast<int>(count)) {}
  ScratchArray(int64_t count, Uncleared)
      : mData(static_cast<T*>(JP2KMalloc(CheckedSize(count, sizeof(T))))), mSize(static_cast<int>(count)) {}
  ScratchArray(ScratchArray&& other) noexcept { *this = std::move(other); }
  ScratchArray& operator=(ScratchArray&& other) noexcept {
    std::swap(mData, other.mData);
    std::swap(mSize, other.mSize);
    return *this;
  }
  ~ScratchArray() { Release(mData); }

  // Takes over a block from the memory functions.
  static ScratchArray Adopt(T* block, int count) {
    ScratchArray array;
    array.mData = block;
    array.mSize = count;
    return array;
  }
  // Hands the block to the caller.
  T* release() {
    mSize = 0;
    return std::exchange(mData, nullptr);
  }

  T* data() const { return mData; }
  int size() const { return mSize; }
  T& operator[](ptrdiff_t index) const { return mData[index]; }
  T* begin() const { return mData; }
  T* end() const { return mData + mSize; }

 private:
  T* mData = nullptr;
  int mSize = 0;
};

// A zeroed object on the stack whose Die runs on every way out of its scope.
template <class T>
struct Scoped : T {
  Scoped() : T{} {}
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;
  ~Scoped() { this->Die(); }
};

// Runs an action, which must not throw, on every way out of its scope unless it is dismissed first.
//   ScopeExit cleanUp([&] { FreeCp(&record); });
template <class Action>
class ScopeExit {
 public:
  explicit ScopeExit(Action action) : mAction(std::move(action)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() {
    if (mArmed) mAction();
  }

  void Dismiss() { mArmed = false; }

 private:
  Action mAction;
  bool mArmed = true;
};

// Runs `work` and then, however that ends, `finish`, which may throw as the host's callbacks can.
template <class Work, class Finish>
void RunAndFinish(Work work, Finish finish) {
  try {
    work();
  } catch (...) {
    finish();
    throw;
  }
  finish();
}
