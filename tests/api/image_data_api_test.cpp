/*
 * Checks who holds the sample buffer of an image data object, and how its entries report failure.
 * One test detaches the buffer, reads it and gives it back; the other makes the host's allocation
 * and lock fail in turn, then passes null.
 */
#include "jp2k/image_data.h"
#include "support/fixture.h"

namespace {

using ImageDataApi = HostTest;

TEST_F(ImageDataApi, MakesAClearedBufferThatTheHostMayTakeOver) {
  IJP2KImageData* data = JP2KImageDataCreate();
  ASSERT_EQ(JP2KImageDataInit(data, 3, 2, 2, kJP2KIntegerSamples, nullptr), kJP2KOk);
  JP2KBufID_I* buffer = JP2KImageDataGetImageBuffer(data);
  JP2KImageDataSetImageBuffer(data, nullptr);
  // With no buffer attached this must leave the detached one alone, which is read next: 3 * 2 * 2
  // = 12 zero bytes.
  JP2KImageDataFreeImageBuffer(data);
  EXPECT_EQ(BufferContents(buffer), Bytes(12));

  JP2KImageDataSetImageBuffer(data, buffer);
  gMemoryProcs.LockBuf(buffer);  // Destroying ends the lock.
  JP2KImageDataDestroy(data);
}

TEST_F(ImageDataApi, ReportsFailuresAsResults) {
  gHost.allocation.FailAt(1);
  EXPECT_EQ(JP2KImageDataCreate(), nullptr);
  IJP2KImageData* data = JP2KImageDataCreate();
  // This asks for 2^15 * 2^15 * 4 = 2^32 samples, a count that would wrap to 0 in 32 bits and must
  // not end in a tiny buffer.
  EXPECT_EQ(JP2KImageDataInit(data, 32768, 32768, 4, kJP2KFloatSamples, nullptr), kJP2KOutOfMemory);
  gHost.lock.FailAt(1);
  EXPECT_EQ(JP2KImageDataInit(data, 1, 1, 1, kJP2KIntegerSamples, nullptr), kJP2KOutOfMemory);
  // After the failed lock the object holds no buffer, so the host cannot pick up a half-made one.
  EXPECT_EQ(JP2KImageDataGetImageBuffer(data), nullptr);
  JP2KImageDataDestroy(data);

  EXPECT_EQ(JP2KImageDataInit(nullptr, 1, 1, 1, kJP2KIntegerSamples, nullptr), kJP2KInvalidArgument);
  EXPECT_EQ(JP2KImageDataSetWidth(nullptr, 5), kJP2KInvalidArgument);
  EXPECT_EQ(JP2KImageDataGetWidth(nullptr), 0);
  EXPECT_EQ(JP2KImageDataDestroy(nullptr), kJP2KOk);
}

}  // namespace
