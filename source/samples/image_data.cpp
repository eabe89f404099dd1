/*
 * Keeps a plane's buffer in step with the fields that describe it, through set-up, replacement,
 * cropping and release. SetImageBuffer only overwrites the pointer, while SwapInBuffer first frees
 * the earlier buffer unless it is borrowed. Depth lives in two fields, mBytesPerSample and
 * mRecastBits, which are set together. A new buffer of samples must also void the measured range,
 * which SwapInBuffer leaves to its callers.
 */
#include "samples/image_data.h"

#include "base/scope_guards.h"
#include "geometry/rect.h"
#include "jp2k/result.h"
#include "samples/packed_samples.h"

// Reads no earlier field and sets each one but mPool, so it also suits an object that was never
// initialised. Allocation comes first: if it throws, the plane is unchanged.
int IJP2KImageData::InitIJP2KImageData(int width, int height, int bytesPerSample, int kind, JP2KBufID_I* buffer) {
  if (buffer == nullptr) {
    const int size = CheckedSize(width, height, bytesPerSample);
    OwnedBuffer cleared(JP2KAllocBuf(size));
    JP2KMemset(LockedBuffer<uint8_t>(cleared.get()).data(), 0, size);
    buffer = cleared.release();
  }
  SetImageBuffer(buffer);
  SetSizeOfImageDataType(bytesPerSample);
  mWidth = width;
  mHeight = height;
  mKind = kind;
  return kJP2KOk;
}

void IJP2KImageData::FreeImageBuffer() {
  JP2KUnLockBuf(mBuffer);
  SwapInBuffer({}, mWidth, mHeight);
}

void IJP2KImageData::SetImageBuffer(JP2KBufID_I* buffer) {
  mBuffer = buffer;
  mBorrowed = false;
  ForgetDynRange();
}

void IJP2KImageData::ReplaceSamples(OwnedBuffer buffer, int width, int height, int bits) {
  SwapInBuffer(std::move(buffer), width, height);
  SetSampleBits(bits);
  mKind = kJP2KIntegerSamples;
  ForgetDynRange();
}

void IJP2KImageData::SwapInBuffer(OwnedBuffer buffer, int width, int height) {
  if (!mBorrowed) JP2KFreeBuf(mBuffer);
  mBuffer = buffer.release();
  mBorrowed = false;
  mWidth = width;
  mHeight = height;
}

void IJP2KImageData::ForgetDynRange() {
  // With 1 above 0, DynRangeIsValid is false; a plane of one repeated value has equal ends and
  // stays valid.
  mMinimum = 1;
  mMaximum = 0;
}

int IJP2KImageData::SetWidth(int width) {
  mWidth = width;
  return kJP2KOk;
}

int IJP2KImageData::SetHeight(int height) {
  mHeight = height;
  return kJP2KOk;
}

void IJP2KImageData::SetSizeOfImageDataType(int bytesPerSample) {
  mBytesPerSample = bytesPerSample;
  mRecastBits = 0;
}

int IJP2KImageData::GetSampleBits() const {
  // The exact depth goes first: 12 bits are stored as 1 byte, which alone would read as 8.
  if (mRecastBits != 0) return mRecastBits;
  return mBytesPerSample >= 0 && mBytesPerSample <= kMaxSampleBits / 8 ? 8 * mBytesPerSample : 0;
}

void IJP2KImageData::SetSampleBits(int bits) {
  mBytesPerSample = bits / 8;
  mRecastBits = bits;
}

int IJP2KImageData::ComputeBufferSizeInBytes(int width, int height, int bits) {
  return CheckedSize(PackedRowBytes(CheckedSize(width), bits), height);
}

int IJP2KImageData::CropData(int x0, int x1, int y0, int y1) {
  ForgetDynRange();
  const int bits = GetSampleBits();
  // These planes stay whole, so their rectangle is not checked either.
  if (mBuffer == nullptr || bits == 0 || HoldsCoefficients()) return kJP2KOk;
  const JP2KRect kept{x0, y0, x1, y1};
  if (x0 < 0 || x0 > x1 || x1 > mWidth || y0 < 0 || y0 > y1 || y1 > mHeight) return kJP2KInvalidArgument;

  OwnedBuffer cropped(JP2KAllocBuf(ComputeBufferSizeInBytes(Width(kept), Height(kept), bits)));
  {
    // This block ends the locks before SwapInBuffer frees the old buffer.
    const ScratchArray<uint32_t> line(Width(kept), kUncleared);
    const LockedBuffer<const uint8_t> from(mBuffer);
    const LockedBuffer<uint8_t> to(cropped.get());
    for (int y = y0; y < y1; ++y) {
      // Samples pass through 32-bit words because x0 can fall inside a byte: at 12 bits, column 1
      // starts at bit 12 of the row.
      UnpackRun(from.data() + y * PackedRowBytes(mWidth, bits), x0, Width(kept), bits, line.data());
      PackRow(line.data(), Width(kept), bits, to.data() + (y - y0) * PackedRowBytes(Width(kept), bits));
    }
  }
  SwapInBuffer(std::move(cropped), Width(kept), Height(kept));
  return kJP2KOk;
}
