#include <algorithm>
#include <cassert>
#include <cstring>

#include "base/kernel.h"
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

// Rows are worked on as one word for each sample. These say what number a word stands for.
struct IntegerWords {
  using Real = float;
  JP2K_INLINE static float ToReal(uint32_t word) { return static_cast<float>(static_cast<int32_t>(word)); }
  JP2K_INLINE static uint32_t ToWord(float value) { return static_cast<uint32_t>(RoundToInt(value)); }
};

struct DeepUnsignedWords {
  using Real = double;
  JP2K_INLINE static double ToReal(uint32_t word) { return word; }
  // NOLINTNEXTLINE(bugprone-incorrect-roundings): a blend of unsigned samples is never negative.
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
  int phaseX;  // Where the new plane starts in the first cell.
  int phaseY;
  int bits;
  bool plainWords;  // The samples are 4-byte words as they stand.
};

// A source row stretched to the new width: for each new column, the samples on its left and on its right.
template <class Real>
struct StretchedRow {
  Real* left;
  Real* right;
};

// Stretches each source row once, so that every new row is one pass over plain arrays.
template <class Words>
class Upsampler {
 public:
  using Real = typename Words::Real;

  explicit Upsampler(const Upsampling& job)
      : mJob(job),
        mWords(std::max(job.from.width, job.to.width), kUncleared),
        mRealRows(CheckedSize(kNumRealRows, job.to.width), kUncleared),
        mLeftWeights(RealRow(0)),
        mTop{RealRow(1), RealRow(2)},
        mBottom{RealRow(3), RealRow(4)} {
    const int64_t lastColumn = int64_t{job.from.width - 1} * job.stepX;
    for (int x = 0; x < job.to.width; ++x) {
      const int64_t place = int64_t{x} + job.phaseX;
      mLeftWeights[x] = place < lastColumn ? NearWeight<Real>(static_cast<int>(place % job.stepX), job.stepX) : 1;
    }
  }

  void Run(const uint8_t* from, uint8_t* to) {
    Stretch(from, 0, mBottom);
    for (int row = 0, y = 0, offset = mJob.phaseY; y < mJob.to.height; ++row, offset = 0) {
      std::swap(mTop, mBottom);
      const bool isLast = row == mJob.from.height - 1;
      Stretch(from, isLast ? row : row + 1, mBottom);
      const int rowsLeft = mJob.to.height - y;
      const int numRows = isLast ? rowsLeft : std::min(mJob.stepY - offset, rowsLeft);
      UpsampleRectangle(to + y * RowBytes(), offset, numRows, isLast);
      y += numRows;
    }
  }

 private:
  // One block holds the weights and both stretched rows. As five blocks they would make a common allocator shrink and
  // grow its heap for every plane, which on a long, flat picture of many components costs ten times the work itself.
  static constexpr int kNumRealRows = 5;

  Real* RealRow(int index) const { return mRealRows.data() + ptrdiff_t{index} * mJob.to.width; }
  int64_t RowBytes() const { return PackedRowBytes(mJob.to.width, mJob.bits); }

  // Fills all the cells between two source rows at once, from `offset` rows below the upper one. Below the last one,
  // that row is repeated.
  void UpsampleRectangle(uint8_t* rows, int offset, int numRows, bool isLast) {
    for (int y = 0; y < numRows; ++y) {
      BlendRow(isLast ? 1 : NearWeight<Real>(offset + y, mJob.stepY), mWords.data());
      Store(rows + y * RowBytes());
    }
  }

  void Stretch(const uint8_t* plane, int row, StretchedRow<Real>& stretched) {
    Load(plane + row * PackedRowBytes(mJob.from.width, mJob.bits));
    const int last = mJob.from.width - 1;
    const int width = mJob.to.width;
    const auto inCells = static_cast<int>(std::clamp<int64_t>(int64_t{last} * mJob.stepX - mJob.phaseX, 0, width));
    for (int x = 0, column = 0, offset = mJob.phaseX; x < inCells; ++x) {
      stretched.left[x] = Words::ToReal(mWords[column]);
      stretched.right[x] = Words::ToReal(mWords[column + 1]);
      if (++offset == mJob.stepX) {
        offset = 0;
        ++column;
      }
    }
    std::fill(stretched.left + inCells, stretched.left + width, Words::ToReal(mWords[last]));
    std::fill(stretched.right + inCells, stretched.right + width, Words::ToReal(mWords[last]));
  }

  JP2K_KERNEL void BlendRow(Real topWeight, uint32_t* JP2K_RESTRICT out) const noexcept {
    RunKernel<BlendRowBody>(*this, topWeight, out);
  }

  static JP2K_INLINE void BlendRowBody(const Upsampler& upsampler, Real topWeight, uint32_t* JP2K_RESTRICT out) {
    const int width = upsampler.mJob.to.width;
    const StretchedRow<Real>& top = upsampler.mTop;
    const StretchedRow<Real>& bottom = upsampler.mBottom;
    for (int x = 0; x < width; ++x) {
      const CellCorners<Real> cell{top.left[x], top.right[x], bottom.left[x], bottom.right[x]};
      out[x] = Words::ToWord(Blend(cell, upsampler.mLeftWeights[x], topWeight));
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
  ScratchArray<Real> mRealRows;
  Real* mLeftWeights;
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

int IJP2KImageData::Interpolate(int newWidth, int newHeight, int stepX, int stepY, int phaseX, int phaseY) {
  const int bits = GetSampleBits();
  if (bits == 0 || (mKind != kJP2KIntegerSamples && !HoldsCoefficients())) return kJP2KOk;
  const Upsampling job{
      {mWidth, mHeight},  {newWidth, newHeight}, std::max(stepX, 1), std::max(stepY, 1), phaseX, phaseY, bits,
      HoldsCoefficients()};
  assert(phaseX >= 0 && phaseX < job.stepX && phaseY >= 0 && phaseY < job.stepY);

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
