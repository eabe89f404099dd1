#include <algorithm>
#include <cstring>

#include "base/numeric.h"
#include "base/scope_guards.h"
#include "jp2k/result.h"
#include "samples/bilinear.h"
#include "samples/image_data.h"
#include "samples/packed_samples.h"

namespace {

constexpr int kMidGreyByte = 0x80;
// Single precision has no fraction left to round once samples are much deeper than this.
constexpr int kDeepestFloatBlend = 16;
constexpr int kWideCell = 16;

// Rows are worked on as one word for each sample. These say what number a word stands for.
struct IntegerWords {
  using Real = float;
  JP2K_INLINE static float ToReal(uint32_t word) { return static_cast<float>(static_cast<int32_t>(word)); }
  JP2K_INLINE static uint32_t ToWord(float value) { return static_cast<uint32_t>(RoundToInt(value)); }
};

struct DeepUnsignedWords {
  using Real = double;
  JP2K_INLINE static double ToReal(uint32_t word) { return word; }
  JP2K_INLINE static uint32_t ToWord(double value) { return static_cast<uint32_t>(value + 0.5); }
};

struct FloatWords {
  using Real = float;
  JP2K_INLINE static float ToReal(uint32_t word) { return SameBits<float>(word); }
  JP2K_INLINE static uint32_t ToWord(float value) { return SameBits<uint32_t>(value); }

  template <class To, class From>
  JP2K_INLINE static To SameBits(From from) {
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
  }
};

struct Upsampling {
  JP2KImageDims from;
  JP2KImageDims to;
  int stepX;
  int stepY;
  int bits;
  bool plainWords;  // The samples are 4-byte words as they stand.
};

// A source row stretched to the new width: for each new column, the samples on its left and on its right.
template <class Real>
struct StretchedRow {
  explicit StretchedRow(int width) : left(width, kUncleared), right(width, kUncleared) {}

  ScratchArray<Real> left;
  ScratchArray<Real> right;
};

// Stretches each source row once, so that every new row is one pass over plain arrays.
template <class Words>
class Upsampler {
 public:
  using Real = typename Words::Real;

  explicit Upsampler(const Upsampling& job)
      : mJob(job),
        mWords(std::max(job.from.width, job.to.width), kUncleared),
        mLeftWeights(job.to.width, kUncleared),
        mTop(job.to.width),
        mBottom(job.to.width) {
    const int inCells = ColumnsInCells();
    for (int x = 0; x < std::min(job.stepX, inCells); ++x) mLeftWeights[x] = NearWeight<Real>(x, job.stepX);
    for (int x = job.stepX; x < inCells; ++x) mLeftWeights[x] = mLeftWeights[x - job.stepX];
    std::fill(mLeftWeights.begin() + inCells, mLeftWeights.end(), Real{1});
  }

  void Run(const uint8_t* from, uint8_t* to) {
    Stretch(from, 0, mBottom);
    for (int row = 0, y = 0; y < mJob.to.height; ++row) {
      std::swap(mTop, mBottom);
      const bool isLast = row == mJob.from.height - 1;
      Stretch(from, isLast ? row : row + 1, mBottom);
      for (int offset = 0; y < mJob.to.height && (isLast || offset < mJob.stepY); ++offset, ++y) {
        BlendRow(isLast ? 1 : NearWeight<Real>(offset, mJob.stepY), mWords.data());
        Store(to + y * PackedRowBytes(mJob.to.width, mJob.bits));
      }
    }
  }

 private:
  // The new columns that lie in front of the last old one.
  int ColumnsInCells() const {
    return static_cast<int>(std::min<int64_t>(int64_t{mJob.from.width - 1} * mJob.stepX, mJob.to.width));
  }

  JP2K_INLINE void SetSides(StretchedRow<Real>& stretched, int x, int column) const {
    stretched.left[x] = Words::ToReal(mWords[column]);
    stretched.right[x] = Words::ToReal(mWords[column + 1]);
  }

  void Stretch(const uint8_t* plane, int row, StretchedRow<Real>& stretched) {
    Load(plane + row * PackedRowBytes(mJob.from.width, mJob.bits));
    const int last = mJob.from.width - 1;
    const int inCells = ColumnsInCells();
    // The inner loop should be the long one.
    if (mJob.stepX < kWideCell) {
      for (int offset = 0; offset < mJob.stepX; ++offset) {
        for (int x = offset, column = 0; x < inCells; x += mJob.stepX, ++column) SetSides(stretched, x, column);
      }
    } else {
      for (int x = 0, column = 0; x < inCells; ++column) {
        for (const int end = x + std::min(mJob.stepX, inCells - x); x < end; ++x) SetSides(stretched, x, column);
      }
    }
    std::fill(stretched.left.begin() + inCells, stretched.left.end(), Words::ToReal(mWords[last]));
    std::fill(stretched.right.begin() + inCells, stretched.right.end(), Words::ToReal(mWords[last]));
  }

  JP2K_KERNEL void BlendRow(Real topWeight, uint32_t* JP2K_RESTRICT out) const noexcept {
    const int width = mJob.to.width;
    for (int x = 0; x < width; ++x) {
      const CellCorners<Real> cell{mTop.left[x], mTop.right[x], mBottom.left[x], mBottom.right[x]};
      out[x] = Words::ToWord(Blend(cell, mLeftWeights[x], topWeight));
    }
  }

  void Load(const uint8_t* row) {
    if (mJob.plainWords) {
      std::memcpy(mWords.data(), row, mJob.from.width * sizeof(uint32_t));
    } else {
      UnpackRow(row, mJob.from.width, mJob.bits, mWords.data());
    }
  }

  void Store(uint8_t* row) const {
    if (mJob.plainWords) {
      std::memcpy(row, mWords.data(), mJob.to.width * sizeof(uint32_t));
    } else {
      PackRow(mWords.data(), mJob.to.width, mJob.bits, row);
    }
  }

  const Upsampling mJob;
  ScratchArray<uint32_t> mWords;
  ScratchArray<Real> mLeftWeights;
  StretchedRow<Real> mTop;
  StretchedRow<Real> mBottom;
};

void Upsample(const Upsampling& job, int kind, JP2KBufID_I* source, uint8_t* to) {
  const LockedBuffer<const uint8_t> from(source);
  if (kind == kJP2KFloatSamples) {
    Upsampler<FloatWords>(job).Run(from.data(), to);
  } else if (job.plainWords || job.bits <= kDeepestFloatBlend) {
    Upsampler<IntegerWords>(job).Run(from.data(), to);
  } else {
    Upsampler<DeepUnsignedWords>(job).Run(from.data(), to);
  }
}

void FillMidGrey(const Upsampling& job, uint8_t* to) {
  const auto rowBytes = static_cast<int>(PackedRowBytes(job.to.width, job.bits));
  if (job.plainWords || job.bits == 8 || job.bits == 16) return JP2KMemset(to, kMidGreyByte, rowBytes * job.to.height);
  const ScratchArray<uint32_t> line(job.to.width, kUncleared);
  std::fill(line.begin(), line.end(), 1U << (job.bits - 1));
  for (int y = 0; y < job.to.height; ++y) PackRow(line.data(), line.size(), job.bits, to + ptrdiff_t{y} * rowBytes);
}

}  // namespace

int IJP2KImageData::Interpolate(int newWidth, int newHeight, int stepX, int stepY) {
  const int bits = GetSampleBits();
  if (bits == 0 || (mKind != kJP2KIntegerSamples && !HoldsCoefficients())) return kJP2KOk;
  const Upsampling job{{mWidth, mHeight},  {newWidth, newHeight}, std::max(stepX, 1), std::max(stepY, 1), bits,
                       HoldsCoefficients()};

  OwnedBuffer output(JP2KAllocBuf(ComputeBufferSizeInBytes(newWidth, newHeight, bits)));
  if (newWidth > 0 && newHeight > 0) {
    const LockedBuffer<uint8_t> to(output.get());
    if (mBuffer != nullptr && mWidth > 0 && mHeight > 0) {
      Upsample(job, mKind, mBuffer, to.data());
    } else {
      FillMidGrey(job, to.data());
    }
  }
  SwapInBuffer(std::move(output), newWidth, newHeight);
  return kJP2KOk;
}
