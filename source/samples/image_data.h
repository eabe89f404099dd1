// A plane of samples in a buffer, and its conversions into what the host asked for.
#pragma once

#include <cstdint>

#include "buffers/buffer.h"
#include "jp2k/geometry.h"
#include "jp2k/image_data.h"

class JP2KBlkAllocator;

// Which codes an unsigned 16-bit recast spreads over the output range: those that the depth allows, or those found.
enum JP2KRecastMeth : int {
  kRecastNominal = 0,
  kRecastMeasured = 1,
  kRecastMeasuredMaximum = 2,
  kRecastMeasuredMinimum = 3,
};

// Rows follow one another without gaps. Samples are floats, signed 32-bit integers, or after a recast unsigned values
// as samples/packed_samples.h describes them. A conversion gives the plane a new buffer of its own; if it throws, the
// plane is as it was.
struct IJP2KImageData {
 public:
  // Takes over `buffer`, or makes a cleared one for null. An earlier buffer is not released. Returns 0.
  int InitIJP2KImageData(int width, int height, int bytesPerSample, int kind, JP2KBufID_I* buffer);
  // Ends a lock on the buffer and, unless it is borrowed, frees it.
  void FreeImageBuffer();
  void Die() { FreeImageBuffer(); }

  JP2KBufID_I* GetImageBuffer() const { return mBuffer; }
  // Takes over `buffer` without releasing the earlier one.
  void SetImageBuffer(JP2KBufID_I* buffer);
  // Releases the earlier buffer, and takes over one that holds integer samples of `bits` bits.
  void ReplaceSamples(OwnedBuffer buffer, int width, int height, int bits);

  int GetWidth() const { return mWidth; }
  int GetHeight() const { return mHeight; }
  int SetWidth(int width);
  int SetHeight(int height);
  int GetSizeofImageDataType() const { return mBytesPerSample; }
  void SetSizeOfImageDataType(int bytesPerSample);
  // The exact depth, of which the size in bytes is an eighth, rounded down.
  int GetSampleBits() const;
  void SetSampleBits(int bits);
  int GetImageBufferType() const { return mKind; }
  void SetImageBufferType(int kind) { mKind = kind; }
  // Whether the buffer is borrowed, and so is never freed through this plane.
  bool GetHasDecodedRoiData() const { return mBorrowed; }
  void SetHasDecodedRoiData(bool borrowed) { mBorrowed = borrowed; }
  // The pool that this object came from, or null.
  JP2KBlkAllocator* GetBlkAllocator() const { return mPool; }
  void SetBlkAllocator(JP2KBlkAllocator* pool) { mPool = pool; }

  // Throws kJP2KOutOfMemory for a size that no buffer can have.
  static int ComputeBufferSizeInBytes(int width, int height, int bits);

  // The smallest and largest sample, measured on first need; and the shares of samples below `low` and above `high`.
  // Both return 0, or kJP2KInvalidArgument for an unknown kind of sample.
  bool DynRangeIsValid() const { return !(mMinimum > mMaximum); }
  int GetDynRange(float* minimum, float* maximum);
  int GetDynRangeAndSpillOverRatios(int low, int high, float* minimum, float* maximum, float* belowRatio,
                                    float* aboveRatio);

  // Level-shifts and clips the 4-byte samples of a component of `bitDepth` bits (1 to 38), and maps its range onto
  // minVal .. maxVal in `outBits` bits (1 to 32). Unsigned 16-bit output of a shallower component keeps the component's
  // scale and is shifted to the top of the word. With `keepOld` the earlier buffer is not freed. Returns 0, also for a
  // plane without a buffer, or kJP2KInvalidArgument for a depth or an orientation out of range.
  int RecastData(int bitDepth, int signedOut, int outBits, int maxVal, int minVal, JP2KRecastMeth method, bool keepOld);
  int RecastDataTo8BppUnsigned(int bitDepth, int maxVal, int minVal, JP2KRecastMeth method, bool keepOld);
  int RecastDataTo16BppUnsigned(int bitDepth, int maxVal, int minVal, JP2KRecastMeth method, bool keepOld);
  // The same samples, turned clockwise.
  int RecastData_Rotation(int bitDepth, int signedOut, int outBits, int maxVal, int minVal, JP2KRecastMeth method,
                          JP2KImageOrientation orientation);

  // Turns the samples clockwise as they are. Returns 0, or kJP2KInvalidArgument for an orientation out of range.
  int Turn(JP2KImageOrientation orientation);

  // Bilinear upsampling: sample (x, y) goes to (x * stepX - phaseX, y * stepY - phaseY), the last column and row are
  // repeated, and what falls outside the new size is cut off. The phases are less than the steps. A plane without
  // samples becomes mid-grey. Returns 0.
  int Interpolate(int newWidth, int newHeight, int stepX, int stepY, int phaseX = 0, int phaseY = 0);
  // Keeps a rectangle of a recast plane; a plane of 4-byte samples stays whole. Returns 0, or kJP2KInvalidArgument for
  // a rectangle that leaves the plane.
  int CropData(int x0, int x1, int y0, int y1);

 private:
  struct RecastRequest;

  // Whether the samples are floats or signed 32-bit integers.
  bool HoldsCoefficients() const { return mBytesPerSample == sizeof(int32_t) && mRecastBits == 0; }
  int Recast(const RecastRequest& request);
  // Calls visit(samples, count) with the samples in their own type, if they have one and there are any.
  template <class Visitor>
  int VisitSamples(Visitor visit) const;
  void SwapInBuffer(OwnedBuffer buffer, int width, int height);
  void ForgetDynRange();

  JP2KBufID_I* mBuffer;
  float mMinimum;  // Above mMaximum until the range is measured.
  float mMaximum;
  int mWidth;
  int mHeight;
  int mBytesPerSample;
  int mKind;
  bool mBorrowed;
  JP2KBlkAllocator* mPool;
  int mRecastBits;  // The depth of recast samples; 0 where mBytesPerSample says it all.
};

// The direct recast of an 8-bit component to 0 .. 255.
void LevelShiftAndRecast_8bit(uint8_t* out, int width, int height, const int* in);
void LevelShiftAndRecast_8bit(uint8_t* out, int width, int height, const float* in);
inline void ClipIntDataTo8Bpp(const int* in, uint8_t* out, int width, int height) {
  LevelShiftAndRecast_8bit(out, width, height, in);
}
inline void ClipFloatDatato8BPP(const float* in, uint8_t* out, int width, int height) {
  LevelShiftAndRecast_8bit(out, width, height, in);
}
