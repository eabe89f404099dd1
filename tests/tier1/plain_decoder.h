// A block decoder that follows the flow charts of ISO/IEC 15444-1 one sample and one byte at a time. Any bytes decode
// to something, so random ones are enough to hold the real decoder against it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "tier1/context_tables.h"
#include "tier1/mq_table.h"

// Rich in 0xFF and its stuffed bits. A carry into 0xFF is left out: chance would put it where no encoder can.
inline std::vector<uint8_t> RandomCodedBytes(std::mt19937& random, size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) {
    const bool isStuffed = i > 0 && bytes[i - 1] == 0xFF;
    bytes[i] = isStuffed ? random() % 0x80 : random() % 24 == 0 ? 0xFF : random() % 0x100;
  }
  return bytes;
}

struct PlainContext {
  uint8_t state = 0;
  uint8_t mps = 0;
};

// One segment, read as an MQ codeword (Annex C) or as raw bits (D.6).
struct PlainSegment {
  PlainSegment(const uint8_t* bytes, size_t length, bool raw) : cursor(bytes), end(bytes + length), isRaw(raw) {
    if (raw) return;
    b = cursor == end ? 0xFF : *cursor++;
    c = b << 16;
    ByteIn();
    c <<= 7;
    ct -= 7;
  }

  void ByteIn() {
    if (cursor == end || (b == 0xFF && *cursor > 0x8F)) {
      c += 0xFF00;
      ct = 8;
      return;
    }
    ct = b == 0xFF ? 7 : 8;
    b = *cursor++;
    c += b << (16 - ct);
  }

  int RawBit() {
    if (ct == 0) {
      if (cursor == end) return 1;
      ct = b == 0xFF ? 7 : 8;
      b = *cursor++;
    }
    return b >> --ct & 1;
  }

  int Decode(PlainContext& context) {
    if (isRaw) return RawBit();
    const MqState& state = kMqStates[context.state];
    a -= state.qe;
    bool isLps = a < state.qe;
    if (c >> 16 < state.qe) {
      isLps = !isLps;
      a = state.qe;
    } else {
      c -= uint32_t{state.qe} << 16;
      if (a >= 0x8000) return context.mps;
    }
    const int decision = context.mps ^ isLps;
    if (isLps) context.mps ^= state.switchesMps;
    context.state = isLps ? state.nextAfterLps : state.nextAfterMps;
    for (; a < 0x8000; a <<= 1, c <<= 1, --ct) {
      if (ct == 0) ByteIn();
    }
    return decision;
  }

  int DecodeUniform() {
    PlainContext uniform{kUniformState, 0};
    return Decode(uniform);
  }

  const uint8_t* cursor;
  const uint8_t* end;
  bool isRaw;
  uint32_t a = 0x8000;
  uint32_t c = 0;
  uint8_t b = 0;
  int ct = 0;
};

// The three passes (D.3).
class PlainBlock {
 public:
  PlainBlock(int width, int height, int orientation, bool causal)
      : mWidth(width), mHeight(height), mOrientation(orientation), mCausal(causal), mSamples(width * height) {
    ResetContexts();
  }

  void ResetContexts() {
    for (int i = 0; i < kNumAdaptiveContexts; ++i) mContexts[i] = {InitialMqState(i), 0};
  }

  // `type` is 0 for significance, 1 for refinement and 2 for cleanup.
  void DecodePass(int type, int bitPlane, PlainSegment& segment) {
    mBitPlane = bitPlane;
    mSegment = &segment;
    for (int top = 0; top < mHeight; top += 4) {
      for (int x = 0; x < mWidth; ++x) {
        for (int y = type == 2 ? RowAfterRun(x, top) : top; y < std::min(top + 4, mHeight); ++y) {
          DecodeSample(type, x, y);
        }
      }
    }
  }

  std::vector<float> Values(float bias) const {
    std::vector<float> values;
    for (const Sample& sample : mSamples) {
      values.push_back(sample.sign * (sample.magnitude + bias * (std::ldexp(1.0F, sample.lastBitPlane) - 1)));
    }
    return values;
  }

 private:
  struct Sample {
    int sign = 0;  // 0 while insignificant.
    float magnitude = 0;
    bool isRefined = false;
    int lastBitPlane = -1;  // In which it was coded.
  };

  Sample& At(int x, int y) { return mSamples[y * mWidth + x]; }
  int Decide(int context) { return mSegment->Decode(mContexts[context]); }

  // The neighbours with this sign, or with either for 0, as an index into the significance tables.
  unsigned int Neighbours(int x, int y, int sign = 0) {
    unsigned int index = 0;
    for (int column = x - 1; column <= x + 1; ++column) {
      for (int row = y - 1; row <= y + 1; ++row) {
        const bool isSeen =
            column >= 0 && column < mWidth && row >= 0 && row < mHeight && !(mCausal && row / 4 > y / 4);
        index = 2 * index + (isSeen && At(column, row).sign != 0 && At(column, row).sign != -sign);
      }
    }
    return index & ~kNeighbourSelf;
  }

  void MakeSignificant(int x, int y) {
    const unsigned int entry =
        SignContext[(Neighbours(x, y) & kSignNeighbours) | (Neighbours(x, y, -1) & kSignNeighbours) >> 1];
    const bool isNegative = Decide(entry / 2) != (!mSegment->isRaw && entry % 2 != 0);
    At(x, y) = {isNegative ? -1 : 1, std::ldexp(1.0F, mBitPlane), false, mBitPlane};
  }

  int RowAfterRun(int x, int top) {
    for (int y = top; y < top + 4; ++y) {
      if (y >= mHeight || At(x, y).sign != 0 || Neighbours(x, y) != 0) return top;
    }
    if (Decide(kRunLengthContext) == 0) return top + 4;
    int y = top + 2 * mSegment->DecodeUniform();
    y += mSegment->DecodeUniform();
    MakeSignificant(x, y);
    return y + 1;
  }

  void DecodeSample(int type, int x, int y) {
    Sample& sample = At(x, y);
    if (sample.lastBitPlane == mBitPlane || (sample.sign != 0) != (type == 1)) return;
    const unsigned int neighbours = Neighbours(x, y);
    if (type == 0 && neighbours == 0) return;
    sample.lastBitPlane = mBitPlane;
    if (type == 1) {
      const int first = neighbours == 0 ? kLoneRefinementContext : kFirstRefinementContext;
      sample.magnitude += Decide(sample.isRefined ? kLaterRefinementContext : first) * std::ldexp(1.0F, mBitPlane);
      sample.isRefined = true;
    } else if (Decide(SignificanceTableFor(mOrientation)[neighbours]) != 0) {
      MakeSignificant(x, y);
    }
  }

  int mWidth;
  int mHeight;
  int mOrientation;
  bool mCausal;
  std::vector<Sample> mSamples;
  PlainContext mContexts[kNumAdaptiveContexts];
  int mBitPlane = 0;
  PlainSegment* mSegment = nullptr;
};
