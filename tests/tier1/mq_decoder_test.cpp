/*
 * Holds the MQ decoder against a published sequence and against PlainSegment, which follows the
 * flow charts step by step. StartedDecoder ties a decoder to a byte source and starts it; State
 * and StateOf then list the registers and cursor of both decoders in the same order, so that
 * tuples can be compared. A last test covers the life of the context buffer.
 */
#include "tier1/mq_decoder.h"

#include <tuple>
#include <vector>

#include "base/scope_guards.h"
#include "stream/bit_reader.h"
#include "support/fixture.h"
#include "tier1/plain_decoder.h"

namespace {

using MqDecoderTest = HostTest;

// An MQ decoder that has been started on some bytes.
struct StartedDecoder {
  // The source must have its range before InitArithDecoder, which already reads from it. The bytes
  // are not copied, so the vector has to outlive this object.
  explicit StartedDecoder(const std::vector<uint8_t>& bytes) {
    source.cursor = bytes.data();
    source.end = bytes.data() + bytes.size();
    mq.AssignDecoder(&source);
    mq.InitArithDecoder();
  }

  auto State() const { return std::tuple(mq.mA, mq.mC, mq.mB, mq.mCT, source.cursor); }

  JP2KDecDataMgr source{};
  JP2KArithDecoder mq{};
};

auto StateOf(const PlainSegment& plain) { return std::tuple(plain.a, plain.c, plain.b, plain.ct, plain.cursor); }

TEST_F(MqDecoderTest, DecodesTheStandardTestSequence) {
  const std::vector<uint8_t> coded{0x84, 0xC7, 0x3B, 0xFC, 0xE1, 0xA1, 0x43, 0x04, 0x02, 0x20,
                                   0x00, 0x00, 0x41, 0x0D, 0xBB, 0x86, 0xF4, 0x31, 0x7F, 0xFF,
                                   0x88, 0xFF, 0x37, 0x47, 0x1A, 0xDB, 0x6A, 0xDF, 0xFF, 0xAC};
  const std::vector<uint8_t> plain{0x00, 0x02, 0x00, 0x51, 0x00, 0x00, 0x00, 0xC0, 0x03, 0x52, 0x87,
                                   0x2A, 0xAA, 0xAA, 0xAA, 0xAA, 0x82, 0xC0, 0x20, 0x00, 0xFC, 0xD7,
                                   0x9E, 0xF6, 0xBF, 0x7F, 0xED, 0x90, 0x4F, 0x46, 0xA3, 0xBF};
  StartedDecoder decoder(coded);
  PlainContext context;
  std::vector<uint8_t> decoded(plain.size());
  for (uint8_t& byte : decoded) {
    // Decisions fill a byte from the top bit down, and the 256 of them share one adaptive context
    // that starts in state 0.
    for (int bit = 0; bit < 8; ++bit) byte = 2 * byte + decoder.mq.Decode(&context.state, &context.mps);
  }
  EXPECT_EQ(decoded, plain);
}

// Each decision reads ahead and gives the bytes back: across stuffed bits, at a marker and past the end.
TEST_F(MqDecoderTest, RegistersAndCursorAreThoseOfTheFlowCharts) {
  std::mt19937 random(1);
  std::vector<std::vector<uint8_t>> segments{
      {}, {0xFF}, {0xFF, 0x7F}, {0xFF, 0x90}, {0x12, 0x34, 0x56, 0xFF, 0xD9, 0x01}};
  for (size_t length = 1; length < 40; ++length) segments.push_back(RandomCodedBytes(random, length));

  for (const std::vector<uint8_t>& bytes : segments) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    StartedDecoder decoder(bytes);
    PlainSegment plain(bytes.data(), bytes.size(), false);
    for (int i = 0; i < 300; ++i) {
      ASSERT_EQ(decoder.State(), StateOf(plain)) << "before decision " << i;
      // With no bits left, both sides read a byte explicitly on even turns; on odd turns Decode
      // has to do it by itself. This compares both ways in.
      if (plain.ct == 0 && i % 2 == 0) {
        plain.ByteIn();
        decoder.mq.ByteIn();
      }
      PlainContext expected{static_cast<uint8_t>(random() % kNumMqStates), static_cast<uint8_t>(random() % 2)};
      // Decode changes the context it is given, so each decoder gets its own copy and the two
      // results are compared afterwards.
      PlainContext context = expected;
      ASSERT_EQ(decoder.mq.Decode(&context.state, &context.mps), plain.Decode(expected));
      ASSERT_EQ(std::tie(context.state, context.mps), std::tie(expected.state, expected.mps));
    }
  }
}

TEST_F(MqDecoderTest, ContextBufferStartsResetAndSurvivesFailingAllocations) {
  FailEachAllocation([] {
    JP2KArithDecoder mq{};
    // Set up before the allocation so that the buffer is released however the body is left. On the
    // normal path this is a second release, which must do no harm.
    ScopeExit release([&] { mq.FreeContextBuffer(nullptr); });
    mq.AllocateContextBuffer(kLog2ContextCount, nullptr);

    std::vector<uint8_t> expected(32);
    // Contexts 0 and 17 start in states 4 and 3, the other 30 in state 0.
    expected[0] = 4;
    expected[17] = 3;
    EXPECT_EQ(std::vector(mq.GetContextBuffer()->state, mq.GetContextBuffer()->state + 32), expected);
    mq.FreeContextBuffer(nullptr);
    EXPECT_EQ(mq.GetContextBuffer(), nullptr);
  });
}

}  // namespace
