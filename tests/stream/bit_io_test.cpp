/*
 * Checks the byte and bit writer against literal bytes, and the reader against the writer and
 * small literal buffers. Both have ordinary bits and packet header bits; the latter follow the
 * JPEG 2000 rule that a byte after 0xFF carries seven bits below a zero. Other tests cover growth,
 * failed allocations and a buffer that belongs to the caller.
 */
#include <random>

#include "base/scope_guards.h"
#include "stream/bit_reader.h"
#include "stream/bit_writer.h"
#include "support/fixture.h"

namespace {

using BitWriter = HostTest;
using BitReader = HostTest;

Bytes Written(const JP2KEncDataMgr& writer) {
  return {writer.GetDataBuffer(), writer.GetDataBuffer() + writer.GetBytesEncoded()};
}

TEST_F(BitWriter, WritesBigEndianFieldsAndPatchesThem) {
  FailEachAllocation([] {
    Scoped<JP2KEncDataMgr> writer;
    writer.InitDataMgr(2);
    // Sends the low two bytes of the value, 3 and 4.
    writer.SendBytes(0x01020304, 2);
    writer.SendBytes(0, 4);
    writer.SendBuffer(Bytes{5, 6, 7}.data(), 3);
    // Overwrites the four zero bytes at offset 2, as for a length that is known later.
    writer.SetDataValue(0xA1B2C3D4, 4, 2);
    EXPECT_EQ(writer.GetLastByte(), 7);
    writer.Send1Bit(true);
    writer.SendBits(0xFFFFFFFE, 32);
    writer.AlignByte();
    writer.AlignByte();
    EXPECT_EQ(Written(writer), (Bytes{3, 4, 0xA1, 0xB2, 0xC3, 0xD4, 5, 6, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));
  });
}

TEST_F(BitWriter, StuffsPacketHeadersAndNeverEndsThemOnFF) {
  const std::pair<std::string, Bytes> cases[] = {{"", {}},
                                                 {"101", {0xA0}},
                                                 {"11111111", {0xFF, 0}},
                                                 {"111111111", {0xFF, 0x40}},
                                                 {"111111111111111", {0xFF, 0x7F}}};
  for (const auto& [bits, expected] : cases) {
    Scoped<JP2KEncDataMgr> writer;
    for (const char bit : bits) writer.Send1PktHdrBit(bit == '1');
    writer.PktHdrAlignByte();
    EXPECT_EQ(Written(writer), expected) << bits;
  }
}

TEST_F(BitWriter, GrowsInFewSteps) {
  Scoped<JP2KEncDataMgr> writer;
  writer.InitDataMgr(100);
  for (int i = 0; i < 1000000; ++i) writer.Send_1_Byte(static_cast<uint8_t>(i));
  // Doubling from 100 bytes reaches a million in 14 steps, whereas growth by a fixed small amount
  // would far exceed the limit.
  EXPECT_LT(gHost.allocation.calls(), 30);
  EXPECT_EQ(writer.GetDataBuffer()[999], 999 % 256);
}

TEST_F(BitWriter, NeitherOutgrowsNorFreesTheCallersBuffer) {
  uint8_t buffer[2];
  Scoped<JP2KEncDataMgr> writer;
  writer.InitDataMgr(sizeof buffer, buffer);
  writer.SendBytes(0x0102, 2);
  // The buffer is on the stack and full, so the third byte must be refused without touching the
  // first two.
  EXPECT_EQ(ThrownCode([&] { writer.Send_1_Byte(3); }), kJP2KOutOfMemory);
  EXPECT_EQ(Bytes(buffer, buffer + 2), (Bytes{1, 2}));
}

TEST_F(BitReader, UndoesTheWritersStuffingAndReadsOnesPastTheEnd) {
  std::mt19937 random(1);
  std::vector<bool> bits(2000);
  Scoped<JP2KEncDataMgr> writer;
  // The reader looks at the byte before its start to detect stuffing, so it needs one that exists
  // and is not 0xFF.
  writer.Send_1_Byte(0);
  // Seven of eight bits are ones, which makes 0xFF bytes frequent. The assignment stores each bit
  // in the vector for the comparison below.
  for (auto bit : bits) writer.Send1PktHdrBit(bit = random() % 8 != 0);
  writer.PktHdrAlignByte();

  JP2KDecDataMgr reader{};
  reader.InitDecoder(writer.GetDataBuffer() + 1, writer.GetBytesEncoded() - 1);
  reader.AlignByte();
  for (const bool bit : bits) ASSERT_EQ(reader.Fetch1PktHdrBit(), bit);
  reader.MoveToEnd();
  reader.AlignByte();
  EXPECT_EQ(reader.FetchPktHdrBits(32), UINT32_MAX);
}

TEST_F(BitReader, OnlyPacketHeaderBitsHeedAPrecedingFF) {
  const uint8_t data[] = {0xFF, 0xAB, 1, 2, 3};
  JP2KDecDataMgr reader{};
  reader.InitDecoder(data + 1, 4);
  reader.AlignByte();
  // The byte before the start is 0xFF, so the top bit of 0xAB is skipped as stuffing and the other
  // seven, 0101011, give 0x2B. FetchBits below takes all eight.
  EXPECT_EQ(reader.FetchPktHdrBits(7), 0x2BU);
  reader.InitDecoder(data + 1, 4);
  reader.AlignByte();
  EXPECT_EQ(reader.FetchBits(8), 0xABU);
  EXPECT_EQ(reader.FetchBytes(5), 20U);
  EXPECT_EQ(reader.FetchBytes(3), 0x010203U);
  EXPECT_TRUE(reader.ReachedEnd());
  EXPECT_EQ(reader.GetBytesDecoded(), 5U);
}

}  // namespace
