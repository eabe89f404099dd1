/*
 * Checks the samples that the encoder takes from its host after the level shift and the component
 * transform, before any later stage sees them. Each test builds a TestEncoder from flat or drawn
 * pictures, initialises it and runs either the forward transform alone or the whole compression.
 * The expected values follow from the sample formulas, so a wrong sign, rounding or channel shows
 * as a wrong number.
 */
#include <vector>

#include "image/image.h"
#include "support/codec.h"
#include "support/fixture.h"

namespace {

using SampleIntakeTest = HostTest;

// Reads integers, so it suits only components that are not held as floats. The value is copied out
// before the temporary lock ends.
int FirstSourceSample(const IJP2KImage& image, int component) {
  return LockedBuffer<const int>(image.TileComponent(0, component).GetOrigImage()->GetImageBuffer())[0];
}

TEST_F(SampleIntakeTest, LevelShiftsAndDecorrelatesTheColourChannelsOnly) {
  TestEncoder encoder(
      {MakeFlat(2, 2, 8, 200), MakeFlat(2, 2, 8, 100), MakeFlat(2, 2, 8, 50), MakeFlat(2, 2, 12, 0xABC)});
  ASSERT_EQ(encoder.Init(), kJP2KOk);
  ASSERT_EQ(encoder.image->ForwardCompTransform(0, 4), kJP2KOk);
  // The shifted colours are 72, -28 and -78. The reversible transform gives floor((72 - 2 * 28 -
  // 78) / 4) = floor(-15.5) = -16, where cutting off the fraction would give -15. The differences
  // to green are -50 and 100, and the fourth channel is only shifted.
  const int expected[] = {-16, -50, 100, 0xABC - 2048};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(FirstSourceSample(*encoder.image, c), expected[c]);
}

// ISO/IEC 15444-1 G.2 and G.3 over one pixel, with the transform on or off and at depths that the host packs.
TEST_F(SampleIntakeTest, EachTransformAndDepthGivesTheLevelShiftedPixel) {
  struct Case {
    const char* name;
    Picture source;
    int irreversible;
    int componentTransform;
    std::vector<double> expected;
    double tolerance;
  };
  // The chroma weights of white add up to 0. In the packed case a row of ten 1-bit samples spills
  // into a second byte, and the level shift for that depth is 1, so 1 becomes 0 and 0 becomes -1.
  const Case cases[] = {
      {"ICT of white",
       {MakeFlat(2, 2, 8, 255), MakeFlat(2, 2, 8, 255), MakeFlat(2, 2, 8, 255)},
       1,
       1,
       {127, 127 * (-0.16875 - 0.33126 + 0.5), 127 * (0.5 - 0.41869 - 0.08131)},
       1e-4},
      {"ICT of a colour",
       {MakeFlat(2, 2, 8, 200), MakeFlat(2, 2, 8, 100), MakeFlat(2, 2, 8, 50)},
       1,
       1,
       {0.299 * 72 - 0.587 * 28 - 0.114 * 78, -0.16875 * 72 + 0.33126 * 28 - 0.5 * 78,
        0.5 * 72 + 0.41869 * 28 + 0.08131 * 78},
       1e-4},
      {"no transform",
       {MakeFlat(2, 2, 8, 200), MakeFlat(2, 2, 8, 100), MakeFlat(2, 2, 8, 50)},
       0,
       0,
       {72, -28, -78},
       0},
      {"no transform, irreversible",
       {MakeFlat(2, 2, 8, 200), MakeFlat(2, 2, 8, 100), MakeFlat(2, 2, 8, 50)},
       1,
       0,
       {72, -28, -78},
       0},
      {"packed extra channels",
       {MakeFlat(10, 1, 8, 0), MakeFlat(10, 1, 8, 0), MakeFlat(10, 1, 8, 0), MakeFlat(10, 1, 1, 1),
        MakeFlat(10, 1, 1, 0), MakeFlat(10, 1, 16, 40000)},
       0,
       1,
       {-128, 0, 0, 0, -1, 40000 - 32768},
       0},
  };
  for (const Case& test : cases) {
    TestEncoder encoder(test.source);
    encoder.options->irreversible = test.irreversible;
    encoder.options->componentTransform = test.componentTransform;
    ASSERT_EQ(encoder.Init(), kJP2KOk) << test.name;
    ASSERT_EQ(encoder.image->ForwardCompTransform(0, static_cast<int>(test.source.size())), kJP2KOk) << test.name;
    for (size_t c = 0; c < test.expected.size(); ++c) {
      const IJP2KImageData& plane = *encoder.image->TileComponent(0, static_cast<int>(c)).GetOrigImage();
      // An irreversible encode holds the three colours as floats even when the component transform
      // is off.
      const bool isFloat = test.irreversible != 0 && c < 3;
      ASSERT_EQ(plane.GetImageBufferType(), isFloat ? kJP2KFloatSamples : kJP2KIntegerSamples) << test.name << c;
      const int count = plane.GetWidth() * plane.GetHeight();
      // Looks at every sample, as an unpacking error may first show after the start of a row.
      for (int i = 0; i < count; ++i) {
        // Both branches are brought to float, which holds the integers of these cases exactly.
        const double sample = isFloat ? LockedBuffer<const float>(plane.GetImageBuffer())[i]
                                      : LockedBuffer<const int>(plane.GetImageBuffer())[i];
        EXPECT_NEAR(sample, test.expected[c], test.tolerance) << test.name << ", component " << c << ", sample " << i;
      }
    }
  }
}

TEST_F(SampleIntakeTest, TheHostsErrorReachesTheCaller) {
  // Fails the first, second and third fetch in turn, each with a new encoder. The host's own code
  // must come back from the call and also stand in the error details.
  for (int fetch = 1; fetch <= 3; ++fetch) {
    TestEncoder encoder(MakeScene(8, 8));
    ASSERT_EQ(encoder.Init(), kJP2KOk);
    encoder.fetch.FailAt(fetch);
    EXPECT_EQ(JP2KImageCompressImage(encoder.image.get()), TestEncoder::kFetchFailed);
    EXPECT_EQ(JP2KImageGetErrorDetails(encoder.image.get()).code, TestEncoder::kFetchFailed);
  }
}

}  // namespace
