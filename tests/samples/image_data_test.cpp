/*
 * Checks the plane of samples through its whole life: measuring, recasting coefficients to a
 * requested depth, turning, cropping and upsampling. The Plane helper fills an IJP2KImageData
 * either with raw int or float coefficients or with samples that are already packed, and reads
 * packed samples back as plain integers. Small cases compare with values worked out by hand, while
 * larger ones take an upright or whole plane as the reference for turned or partial ones. The
 * host's counters and forced failures check ownership and behaviour when memory runs out.
 */
#include "samples/image_data.h"

#include <cstring>
#include <limits>
#include <random>

#include "base/scope_guards.h"
#include "samples/packed_samples.h"
#include "samples/samples_extras.h"
#include "support/fixture.h"

namespace {

using SamplePlane = HostTest;
using Recasting = HostTest;
using Turning = HostTest;
using Upsampling = HostTest;
using Values = std::vector<uint32_t>;

// The constructors stand for the two states of a plane, before and after recasting. Samples()
// understands the packed state; raw coefficients have to be recast first.
struct Plane : Scoped<IJP2KImageData> {
  // Of coefficients: int or float.
  template <class Sample>
  Plane(int width, const std::vector<Sample>& samples) {
    // The height follows from the count, so the number of samples must be a multiple of the width.
    Bytes bytes(samples.size() * sizeof(Sample));
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    InitIJP2KImageData(width, static_cast<int>(samples.size()) / width, sizeof(Sample),
                       std::is_floating_point_v<Sample>, MakeBuffer(bytes));
  }

  // Of recast samples.
  Plane(int width, int bits, const Values& values) {
    // An empty list gives a height of zero, which the mid-grey test at the end relies on.
    const int height = static_cast<int>(values.size()) / width;
    Bytes bytes(ComputeBufferSizeInBytes(width, height, bits));
    for (int i = 0; i < width * height; ++i)
      WriteVal(values[i], i / width, i % width, width, height, bits, 0, 0, bytes.data());
    ReplaceSamples(OwnedBuffer(MakeBuffer(bytes)), width, height, bits);
  }

  Bytes Contents() const { return BufferContents(GetImageBuffer()); }

  // Rows start on whole bytes, so each is unpacked from its own offset. Three samples of 12 bits
  // fill 36 bits and take 5 bytes.
  Values Samples() const {
    const Bytes bytes = Contents();
    Values values(GetWidth() * GetHeight());
    for (int y = 0; y < GetHeight(); ++y) {
      UnpackRow(&bytes[y * PackedRowBytes(GetWidth(), GetSampleBits())], GetWidth(), GetSampleBits(),
                &values[y * GetWidth()]);
    }
    return values;
  }
};

// Runs the samples through as a single row. A negative minVal also asks for signed output, so the
// results are then bit patterns: -128 at 8 bits reads as 0x80.
template <class Sample>
Values Recast(const std::vector<Sample>& samples, int depth, int bits, int maxVal, int minVal = 0,
              JP2KRecastMeth method = kRecastNominal) {
  Plane plane(static_cast<int>(samples.size()), samples);
  EXPECT_EQ(plane.RecastData(depth, minVal < 0, bits, maxVal, minVal, method, false), kJP2KOk);
  return plane.Samples();
}

Values RandomValues(int count, int bits) {
  std::mt19937 random(6);
  Values values(count);
  // Keeps the top bits of each draw. bits must be 1 to 32, because 0 would shift by the full
  // width. The fixed seed makes equal calls return equal values.
  for (uint32_t& value : values) value = static_cast<uint32_t>(random()) >> (32 - bits);
  return values;
}

TEST_F(SamplePlane, MeasuresItsRangeAndSpillOver) {
  float minimum = 0, maximum = 0, below = 0, above = 0;
  Plane bytes(2, 8, {7, 9, 250, 3});
  // The range is not known until GetDynRange has measured it, after which the plane marks it as
  // valid.
  EXPECT_FALSE(bytes.DynRangeIsValid());
  bytes.GetDynRange(&minimum, &maximum);
  EXPECT_EQ(std::pair(minimum, maximum), std::pair(3.0F, 250.0F));
  EXPECT_TRUE(bytes.DynRangeIsValid());

  Plane floats(4, std::vector{5.0F, 1.0F, 9.0F, 7.0F});
  floats.GetDynRangeAndSpillOverRatios(2, 6, &minimum, &maximum, &below, &above);
  // Against the bounds 2 and 6, one of four samples (1) lies below and two (9 and 7) above, hence
  // 0.25 and 0.5.
  EXPECT_EQ(std::tuple(minimum, maximum, below, above), std::tuple(1.0F, 9.0F, 0.25F, 0.5F));
  floats.SetImageBufferType(2);
  EXPECT_EQ(floats.GetDynRangeAndSpillOverRatios(2, 6, &minimum, &maximum, &below, &above), kJP2KInvalidArgument);
}

TEST_F(SamplePlane, NeverFreesABorrowedBuffer) {
  Plane owner(2, std::vector{1, 2});
  Scoped<IJP2KImageData> borrower;
  const auto borrow = [&](bool flagged) {
    // Runs under the flag that the previous call set, since the flag is changed last. This is why
    // the flagged borrow is done twice in a row.
    borrower.FreeImageBuffer();
    borrower.InitIJP2KImageData(2, 1, 4, kJP2KIntegerSamples, owner.GetImageBuffer());
    borrower.SetHasDecodedRoiData(flagged);
  };
  borrow(true);
  borrow(true);
  borrower.RecastData_Rotation(8, false, 8, 255, 0, kRecastNominal, kJP2KTurn90);
  borrow(false);
  borrower.RecastData(8, false, 8, 255, 0, kRecastNominal, true);
  // Releasing the owner's buffer or leaving a converted one behind would change this count.
  EXPECT_EQ(gHost.blocks, 2);
}

TEST_F(SamplePlane, ConversionsLeaveAValidPlaneWhenTheHostFails) {
  const auto convert = [] {
    Plane plane(2, std::vector{1, 2, 3, 4});
    plane.RecastData_Rotation(8, false, 12, 4095, 0, kRecastNominal, kJP2KTurn90);
    plane.Interpolate(4, 4, 2, 2);
    plane.Turn(kJP2KTurn180);
    plane.CropData(1, 3, 1, 2);
  };
  FailEachAllocation(convert);
  // Each of the first eight locks is made to fail in turn, and the error must surface each time.
  // The chain above therefore has to take at least eight locks, so a change that saves some needs
  // a lower bound here.
  for (long n = 1; n <= 8; ++n) {
    gHost.lock.FailAt(n);
    EXPECT_EQ(ThrownCode(convert), kJP2KOutOfMemory);
  }
}

TEST_F(SamplePlane, SizesThatWouldWrapAreRefused) {
  Plane plane(1, 8, {1});
  // 65536 * 65537 is 2^32 + 65536, which 32 bits would cut to a mere 65536 bytes.
  EXPECT_EQ(ThrownCode([&] { plane.Interpolate(65536, 65537, 2, 2); }), kJP2KOutOfMemory);
  // 2^28 * 16 samples of two bytes are 2^33 bytes, which would wrap to zero.
  EXPECT_EQ(ThrownCode([] { IJP2KImageData::ComputeBufferSizeInBytes(1 << 28, 16, 16); }), kJP2KOutOfMemory);
}

TEST_F(SamplePlane, CropsAtEveryDepth) {
  for (const int bits : {4, 8, 12, 16, 32}) {
    Plane plane(4, bits, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    // The arguments are left, right, top and bottom with exclusive ends, so a right end of 5
    // exceeds the width of 4. The refusal must leave the plane intact for the next crop, which at
    // 4 and 12 bits starts in the middle of a byte.
    EXPECT_EQ(plane.CropData(1, 5, 0, 1), kJP2KInvalidArgument);
    EXPECT_EQ(plane.CropData(1, 4, 1, 3), kJP2KOk);
    EXPECT_EQ(plane.Samples(), (Values{5, 6, 7, 9, 10, 11})) << bits;
  }
}

TEST_F(Recasting, MapsTheNominalRangeOntoTheRequestedOne) {
  const std::vector bytes{-128, -1, 0, 1, 127, 200};
  EXPECT_EQ(Recast(bytes, 8, 8, 255), (Values{0, 127, 128, 129, 255, 255}));
  // 128 is added first, then the value is scaled by 100 / 255 and rounded: -1 becomes 127 and
  // 49.8, so 50, and 1 becomes 129 and 50.6, so 51. The 200 lies outside the nominal range and
  // saturates.
  EXPECT_EQ(Recast(bytes, 8, 8, 100), (Values{0, 50, 50, 51, 100, 100}));
  EXPECT_EQ(Recast(bytes, 8, 8, 127, -128), (Values{0x80, 0xFF, 0, 1, 0x7F, 0x7F}));
  EXPECT_EQ(Recast(bytes, 8, 4, 15), (Values{0, 7, 8, 8, 15, 15}));
  EXPECT_EQ(Recast(std::vector{-2048, -1, 0, 2047, 3000, -3000}, 12, 8, 255), (Values{0, 127, 128, 255, 255, 0}));
  EXPECT_EQ(Recast(std::vector{127.5F, -0.5F, -128.5F}, 8, 8, 255), (Values{255, 128, 0}));
}

TEST_F(Recasting, WordsHoldShallowSamplesAtTheirTop) {
  // Halves round away from zero before the offset is added: -0.5 becomes -1, then 2047, and times
  // 16 it is 32752. The factor 16 moves 12 bits to the top of the word.
  EXPECT_EQ(Recast(std::vector{-0.5F, 0.5F, 1.5F, -1.5F}, 12, 16, 65535), (Values{32752, 32784, 32800, 32736}));
  // 1000 becomes 3048, and 3048 * 1000 / 4095 rounds to 744. Moved up by four bits that is 11904.
  EXPECT_EQ(Recast(std::vector{-2048, -1000, 0, 1000, 2047}, 12, 16, 1000), (Values{0, 4096, 8000, 11904, 16000}));
}

TEST_F(Recasting, WordsMaySpreadTheMeasuredRange) {
  // With the offset of 128 these are 100, 150 and 200. The measured mode maps 100 to 200 onto the
  // output, the maximum mode 0 to 200 and the minimum mode 100 to 255.
  const std::vector samples{-28, 22, 72};
  EXPECT_EQ(Recast(samples, 8, 16, 200, 0, kRecastMeasured), (Values{0, 100 << 8, 200 << 8}));
  EXPECT_EQ(Recast(samples, 8, 16, 100, 0, kRecastMeasuredMaximum), (Values{50 << 8, 75 << 8, 100 << 8}));
  EXPECT_EQ(Recast(samples, 8, 16, 155, 0, kRecastMeasuredMinimum), (Values{0, 50 << 8, 100 << 8}));
  // A flat plane has a range of zero, which must not become a divisor.
  EXPECT_EQ(Recast(std::vector{5, 5}, 8, 16, 255, 0, kRecastMeasured), (Values{0, 0}));
}

TEST_F(Recasting, PacksOtherDepthsMostSignificantBitFirst) {
  Plane plane(3, std::vector{0xABC - 2048, 0x123 - 2048, 0x456 - 2048, -2048, 2047, -2047});
  plane.RecastData(12, false, 12, 4095, 0, kRecastNominal, false);
  // Each row of 36 bits is filled up with four zero bits, so the second row starts at the sixth
  // byte.
  EXPECT_EQ(plane.Contents(), (Bytes{0xAB, 0xC1, 0x23, 0x45, 0x60, 0x00, 0x0F, 0xFF, 0x00, 0x10}));
  EXPECT_EQ(plane.GetSizeofImageDataType(), 1);
}

TEST_F(Recasting, DeepSamplesNeitherWrapNorLosePrecision) {
  EXPECT_EQ(Recast(std::vector{-(1 << 19), 1 << 18, 1 << 19}, 20, 16, (1 << 20) - 1), (Values{0, 49151, 65535}));
  // The second result needs 28 bits, more than the 24 that a float can hold exactly.
  EXPECT_EQ(Recast(std::vector{1, 12345677}, 28, 28, (1 << 28) - 1), (Values{(1 << 27) + 1, (1 << 27) + 12345677}));
}

TEST_F(Recasting, ExtremesSaturateAtEveryPairOfDepths) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  for (int depth = 1; depth <= 38; ++depth) {
    for (int bits = 1; bits <= 32; ++bits) {
      // The largest value of the depth, 255 for 8 bits. At 31 and 32 bits it stays at INT32_MAX.
      const int maxVal = INT32_MAX >> std::max(31 - bits, 0);
      const Values whole = Recast(std::vector{INT32_MIN, INT32_MAX}, depth, bits, maxVal);
      const Values floats = Recast(std::vector{-kInfinity, 1e30F, std::nanf("")}, depth, bits, maxVal);
      // A reversed range has no expected samples here; the call just has to succeed.
      Recast(std::vector{INT32_MIN, INT32_MAX}, depth, bits, INT32_MIN, INT32_MAX);
      if (depth > 31) continue;
      EXPECT_EQ(whole[0], 0U);
      // In a word a sample of depth 1 has its single bit at the top, so full scale is 0x8000.
      // Elsewhere a small rounding error is allowed, one part in 65536.
      EXPECT_GE(whole[1], bits == 16 ? 0x8000 : maxVal - maxVal / 65536) << depth << " to " << bits;
      // Infinities and huge floats must saturate like the extreme integers. The third value came
      // from a NaN and is left out.
      EXPECT_EQ(Values(floats.begin(), floats.begin() + 2), whole);
    }
  }
}

TEST_F(Turning, GoesClockwise) {
  const std::pair<int, Values> turns[] = {
      {90, {4, 1, 5, 2, 6, 3}}, {180, {6, 5, 4, 3, 2, 1}}, {270, {3, 6, 2, 5, 1, 4}}};
  for (const auto& [orientation, expected] : turns) {
    Plane plane(3, std::vector{1, 2, 3, 4, 5, 6});
    // An angle that is no quarter turn is refused, and the plane must remain usable for the real
    // turn that follows.
    EXPECT_EQ(plane.RecastData_Rotation(8, true, 8, 127, -128, kRecastNominal, 45), kJP2KInvalidArgument);
    plane.RecastData_Rotation(8, true, 8, 127, -128, kRecastNominal, orientation);
    EXPECT_EQ(plane.GetWidth(), orientation == 180 ? 3 : 2);
    EXPECT_EQ(plane.Samples(), expected);
  }
}

TEST_F(Turning, GivesTheUprightSamplesAtEveryDepthAndAcrossBlocks) {
  constexpr int kWidth = 131, kHeight = 70;
  std::vector<float> samples;
  // The values run from -256 to 255.5, twice the nominal range, so saturation and the rounding of
  // halves both occur.
  for (const uint32_t value : RandomValues(kWidth * kHeight, 10))
    samples.push_back(static_cast<float>(value) / 2 - 256);
  for (const int bits : {3, 8, 16, 24}) {
    const Values upright = Recast(samples, 8, bits, (1 << bits) - 1);
    for (const int orientation : {90, 180, 270}) {
      Plane plane(kWidth, samples);
      plane.RecastData_Rotation(8, false, bits, (1 << bits) - 1, 0, kRecastNominal, orientation);
      const Values turned = plane.Samples();
      for (int i = 0; i < kWidth * kHeight; ++i) {
        // Clockwise, the sample at column x and row y moves to row x and column kHeight - 1 - y of
        // a plane that is kHeight wide. Sample 0 thus lands at index 69. The turn by 270 degrees
        // is the same index counted from the end.
        const int quarter = i % kWidth * kHeight + kHeight - 1 - i / kWidth;
        const int index = orientation == 90 ? quarter : kWidth * kHeight - 1 - (orientation == 180 ? i : quarter);
        ASSERT_EQ(turned[index], upright[i]) << bits << " bits at " << orientation;
      }
      plane.Turn(360 - orientation);
      EXPECT_TRUE(plane.Samples() == upright);
    }
  }
}

TEST_F(Upsampling, BlendsInsideAndRepeatsTheEdgesAtEveryDepth) {
  for (const int bits : {8, 9, 12, 16, 24, 32}) {
    // Above 16 bits the values are lifted until the 200 becomes the largest that the depth can
    // hold, so sums of neighbours would overflow 32-bit arithmetic at the greatest depth.
    const uint32_t base = bits > 16 ? (UINT32_MAX >> (32 - bits)) - 200 : 0;
    Values source{0, 100, 200, 50};
    // The centre of the cell is (0 + 100 + 200 + 50) / 4 = 87.5, rounded to 88. The last columns
    // and rows have no further neighbour and repeat the edge.
    Values expected{0, 50, 100, 100, 100, 88, 75, 75, 200, 125, 50, 50, 200, 125, 50, 50};
    for (Values* values : {&source, &expected}) {
      for (uint32_t& value : *values) value += base;
    }
    Plane plane(2, bits, source);
    plane.Interpolate(4, 4, 2, 2);
    EXPECT_EQ(plane.Samples(), expected) << bits;
  }
}

TEST_F(Upsampling, KeepsTheKindOfCoefficients) {
  Plane floats(2, std::vector{0.0F, 100.0F, 200.0F, 50.0F});
  floats.Interpolate(3, 3, 2, 2);
  EXPECT_EQ(LockedBuffer<const float>(floats.GetImageBuffer())[4], 87.5F);
  Plane integers(2, std::vector{-100, 51});
  integers.Interpolate(3, 1, 2, 2);
  // The middle of -100 and 51 is -24.5, which comes out as -25.
  EXPECT_EQ(LockedBuffer<const int>(integers.GetImageBuffer())[1], -25);
}

TEST_F(Upsampling, AgreesWithTheSingleCellAndOnlyCutsOffWhenTooSmall) {
  const Values source = RandomValues(4 * 3, 16);
  // Factors of 3 and 5 turn 4 by 3 samples into 12 by 15; the two extra columns and rows repeat
  // the edge.
  Plane whole(4, 16, source);
  whole.Interpolate(14, 17, 3, 5);
  const Values expected = whole.Samples();

  uint16_t cell[5][3];
  uint16_t* rows[] = {cell[0], cell[1], cell[2], cell[3], cell[4]};
  // Covers columns 3 to 5 and rows 5 to 9 of the large plane, which is the second cell in both
  // directions. Its corners are the source samples 5, 6, 9 and 10.
  UpsampleRectangle(3, 6, 5, 10, source[5], source[6], source[9], source[10], rows, 5, 3);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(cell[i / 3][i % 3], expected[(5 + i / 3) * 14 + 3 + i % 3]);

  for (int width = 1; width <= 14; ++width) {
    Plane part(4, 16, source);
    part.Interpolate(width, width, 3, 5);
    const Values samples = part.Samples();
    for (int i = 0; i < width * width; ++i) ASSERT_EQ(samples[i], expected[i / width * 14 + i % width]);
  }
}

// A part of a plane that starts some way into a cell, as a strip does, gets the samples of the whole plane there.
TEST_F(Upsampling, APartThatStartsWithinACellMatchesTheWhole) {
  const Values source = RandomValues(4 * 3, 16);
  Plane whole(4, 16, source);
  whole.Interpolate(14, 17, 3, 5);
  const Values expected = whole.Samples();
  for (int x = 0; x < 4 * 3; ++x) {
    for (int y = 0; y < 3 * 5; ++y) {
      const int column = x / 3;
      const int row = y / 5;
      Values tail;
      for (int i = row * 4 + column; i < 12; ++i) {
        if (i % 4 >= column) tail.push_back(source[i]);
      }
      Plane part(4 - column, 16, tail);
      // The source is cut at the cell that holds the start, and the offsets say how far into it
      // the part begins. For x = 7 and y = 12 the cell is column 2, row 2, the tail holds samples
      // 10 and 11, and the offsets are 1 and 2.
      part.Interpolate(14 - x, 17 - y, 3, 5, x - 3 * column, y - 5 * row);
      const Values samples = part.Samples();
      for (int i = 0; i < (14 - x) * (17 - y); ++i) {
        ASSERT_EQ(samples[i], expected[(y + i / (14 - x)) * 14 + x + i % (14 - x)]) << x << ", " << y;
      }
    }
  }
}

TEST_F(Upsampling, PlaneWithoutSamplesBecomesMidGrey) {
  // There is no edge to repeat here. At 16 bits the grey is 0x8080, the byte 0x80 twice, and not
  // 0x8000.
  for (const auto& [bits, grey] : {std::pair{4, 8U}, {8, 0x80U}, {12, 0x800U}, {16, 0x8080U}}) {
    Plane plane(1, bits, {});
    plane.Interpolate(3, 2, 2, 2);
    EXPECT_EQ(plane.Samples(), Values(6, grey));
  }
}

}  // namespace
