#include "image/image.h"
#include "support/codec.h"
#include "support/fixture.h"

namespace {

using SampleIntakeTest = HostTest;

int FirstSourceSample(const IJP2KImage& image, int component) {
  return LockedBuffer<const int>(image.TileComponent(0, component).GetOrigImage()->GetImageBuffer())[0];
}

TEST_F(SampleIntakeTest, LevelShiftsAndDecorrelatesTheColourChannelsOnly) {
  TestEncoder encoder(
      {MakeFlat(2, 2, 8, 200), MakeFlat(2, 2, 8, 100), MakeFlat(2, 2, 8, 50), MakeFlat(2, 2, 12, 0xABC)});
  ASSERT_EQ(encoder.Init(), kJP2KOk);
  ASSERT_EQ(encoder.image->ForwardCompTransform(0, 4), kJP2KOk);
  const int expected[] = {-16, -50, 100, 0xABC - 2048};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(FirstSourceSample(*encoder.image, c), expected[c]);
}

TEST_F(SampleIntakeTest, TheHostsErrorReachesTheCaller) {
  for (int fetch = 1; fetch <= 3; ++fetch) {
    TestEncoder encoder(MakeScene(8, 8));
    ASSERT_EQ(encoder.Init(), kJP2KOk);
    encoder.fetch.FailAt(fetch);
    EXPECT_EQ(JP2KImageCompressImage(encoder.image.get()), TestEncoder::kFetchFailed);
    EXPECT_EQ(JP2KImageGetErrorDetails(encoder.image.get()).code, TestEncoder::kFetchFailed);
  }
}

}  // namespace
