/*
 * Covers both directions between separate component planes and interleaved pixels. The first tests
 * join planes of equal and mixed depths and compare the bytes. The ImageInput fixture then plays a
 * host: it hands such joined tiles, or single components, to an IJP2KImageInput, which must return
 * the original planes. It counts the tile deliveries and can report an error, so the tests also
 * see when the host is called and what its failures turn into.
 */
#include "samples/interleave.h"

#include <cstring>
#include <random>

#include "base/scope_guards.h"
#include "samples/image_input.h"
#include "samples/packed_samples.h"
#include "support/fixture.h"

namespace {

using Interleaving = HostTest;

Bytes Interleaved(const std::vector<Bytes>& planes, const Bytes& depths, int width, int height) {
  std::vector<const uint8_t*> pointers;
  for (const Bytes& plane : planes) pointers.push_back(plane.data());
  // Starts at a value that is not the expected code, so the check also fails if the callee leaves
  // it unwritten.
  int error = -1;
  const OwnedBuffer buffer(JP2KInterleaveData(pointers.data(), planes.size(), &error, depths.data(), width, height));
  EXPECT_EQ(error, kJP2KOk);
  return BufferContents(buffer.get());
}

// Copies the words in the machine's own byte order, which is how planes of 16 bits are held here.
Bytes Words(const std::vector<uint16_t>& words) {
  Bytes bytes(2 * words.size());
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

TEST_F(Interleaving, LaysPixelsOutByDepth) {
  EXPECT_EQ(Interleaved({{1, 2}, {3, 4}, {5, 6}}, {8, 8, 8}, 2, 1), (Bytes{1, 3, 5, 2, 4, 6}));
  EXPECT_EQ(Interleaved({Words({1, 2}), Words({300, 400})}, {16, 16}, 2, 1), Words({1, 300, 2, 400}));
  // Pixels alternate 1 4, 2 5, 3 6 in nibbles. The buffer is as long as both padded planes
  // together, so a zero byte remains at the end.
  EXPECT_EQ(Interleaved({{0x12, 0x30}, {0x45, 0x60}}, {4, 4}, 3, 1), (Bytes{0x14, 0x25, 0x36, 0}));
  // The first pixel is 1 followed by 101, giving 0xD0. The second row starts on a new byte with 0
  // and 010, giving 0x20.
  EXPECT_EQ(Interleaved({{0x80, 0x00}, {0xA0, 0x40}}, {1, 3}, 1, 2), (Bytes{0xD0, 0x20, 0, 0}));
  EXPECT_EQ(Interleaved({{0xAB, 0xC0}, {0x12, 0x30}}, {12, 12}, 1, 1), (Bytes{0xAB, 0xC1, 0x23, 0}));
  // With mixed depths the word goes out with its high byte first, whatever the machine's order.
  EXPECT_EQ(Interleaved({Words({0x1234}), {0x56}}, {16, 8}, 1, 1), (Bytes{0x12, 0x34, 0x56}));
}

TEST_F(Interleaving, RefusesASizeThatWouldWrap) {
  // Four planes of 2^30 bytes are 2^32, which wraps to zero. The planes are empty, so the refusal
  // must come before a sample is read.
  EXPECT_EQ(ThrownCode([] { Interleaved({{}, {}, {}, {}}, {8, 8, 8, 8}, 32768, 32768); }), kJP2KOutOfMemory);
}

// A host with two tiles of 37 by 3 that delivers the same bytes for each.
class ImageInput : public HostTest {
 protected:
  static constexpr int kWidth = 37;
  static constexpr int kHeight = 3;

  ImageInput() {
    const int one = 1;
    mGeometry.InitImageGeometry(2 * kWidth, kHeight, 0, 0, kWidth, kHeight, 0, 0, &one, &one, 1, &one);
  }

  static JP2KBufID_I* DeliverTile(void* self, int /*tile*/, int* error) {
    auto& host = *static_cast<ImageInput*>(self);
    // Counted before any early return, so failed deliveries are included.
    ++host.mTilesDelivered;
    *error = host.mError;
    // An error can come with or without a buffer, depending on whether mTile is empty; the failure
    // test uses both.
    if (host.mTile.empty()) return nullptr;
    JP2KBufID_I* id = MakeBuffer(host.mTile);
    id->tag = kNoBuffer;
    return id;
  }

  static JP2KBufID_I* DeliverComponent(void* /*self*/, int component, int tile, int* /*error*/) {
    // The two bytes name the request, so a test can tell which component and tile were asked for.
    return MakeBuffer({static_cast<uint8_t>(component), static_cast<uint8_t>(tile)});
  }

  Bytes Fetch(int component, int tile, int expectedError = kJP2KOk) {
    int error = -1;
    const OwnedBuffer buffer(mInput.GetImageData(component, tile, &error));
    EXPECT_EQ(error, expectedError);
    return BufferContents(buffer.get());
  }

  Bytes mTile;
  int mError = kJP2KOk;
  int mTilesDelivered = 0;
  JP2KImageDataProcs mProcs{this, DeliverTile, DeliverComponent};
  Scoped<IJP2KImageGeometry> mGeometry;
  Scoped<IJP2KImageInput> mInput;
};

TEST_F(ImageInput, UndoesInterleavingWithOneHostCallForEachTile) {
  std::mt19937 random(7);
  for (const uint8_t bits : {1, 4, 8, 12, 16, 31}) {
    for (int count = 1; count <= 5; ++count) {
      std::vector<Bytes> planes(count, Bytes(PackedRowBytes(kWidth, bits) * kHeight));
      for (Bytes& plane : planes) {
        for (int i = 0; i < kWidth * kHeight; ++i) {
          WriteVal(random(), i / kWidth, i % kWidth, kWidth, kHeight, bits, 0, 0, plane.data());
        }
      }
      mTile = Interleaved(planes, Bytes(count, bits), kWidth, kHeight);
      mTilesDelivered = 0;
      mInput.InitIJP2KImageInput(&mProcs, &mGeometry, count, bits);
      // Asks for all components of tile 0 before those of tile 1. One delivery for each tile
      // suffices if the joined tile is kept between the requests.
      for (int i = 0; i < 2 * count; ++i) ASSERT_EQ(Fetch(i % count, i / count), planes[i % count]) << +bits << " bits";
      // Index count lies just behind the interleaved components, so this request goes to the
      // component callback.
      EXPECT_EQ(Fetch(count, 1), (Bytes{static_cast<uint8_t>(count), 1}));
      EXPECT_EQ(mTilesDelivered, 2);
      mInput.Die();
    }
  }
}

TEST_F(ImageInput, EveryFailureOfTheHostHasACodeAndNoBuffer) {
  mProcs.GetComponentTile = nullptr;
  mInput.InitIJP2KImageInput(&mProcs, &mGeometry, 1, 8);
  EXPECT_EQ(Fetch(1, 0, kJP2KInvalidArgument), Bytes{});
  // The host returned no buffer and yet reported no error, so the input has to supply a code
  // itself.
  EXPECT_EQ(Fetch(0, 0, kJP2KInvalidArgument), Bytes{});
  mError = 77;
  EXPECT_EQ(Fetch(0, 0, 77), Bytes{});
  mTile = {1};
  // Now a buffer does arrive along with the error. The error wins and the caller gets no buffer.
  EXPECT_EQ(Fetch(0, 0, 77), Bytes{});

  mProcs.GetInterleavedTile = nullptr;
  EXPECT_EQ(mInput.InitIJP2KImageInput(&mProcs, &mGeometry, 1, 8), kJP2KInvalidArgument);
}

TEST_F(ImageInput, KeepsToTheCallbacksThatItWasSetUpWith) {
  mProcs.GetInterleavedTile = nullptr;
  mInput.InitIJP2KImageInput(&mProcs, &mGeometry, 1, 8);
  // Set after initialisation, so it must have no effect: the component callback still answers and
  // no tile is delivered.
  mProcs.GetInterleavedTile = DeliverTile;
  EXPECT_FALSE(mInput.CanObtainInterleavedData());
  EXPECT_EQ(Fetch(0, 1), (Bytes{0, 1}));
  EXPECT_EQ(mTilesDelivered, 0);
}

}  // namespace
