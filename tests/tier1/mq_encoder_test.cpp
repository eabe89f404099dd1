/*
 * Encodes decisions with the MQ encoder and reads them back with the MQ decoder. A symbol packs a
 * context and a decision into one byte; RandomSymbols makes them, Coder encodes them into its
 * sink, and DecodeLike decodes the codeword in the same contexts, so equal symbols mean a lossless
 * round trip. One test compares with a published codeword instead. Contexts must be in their
 * starting states when a codeword begins, because DecodeLike starts from those.
 */
#include "tier1/mq_encoder.h"

#include <random>

#include "base/scope_guards.h"
#include "stream/bit_reader.h"
#include "stream/bit_writer.h"
#include "support/fixture.h"
#include "tier1/mq_decoder.h"

namespace {

struct Coder {
  Coder() {
    sink.InitDataMgr(16);
    mq.AllocateContextBuffer(kLog2EncoderContexts);
    mq.AssignDataMgr(&sink);
  }
  // Byte 0 of the buffer precedes the first codeword, hence the default of 1. A larger `from`
  // picks out a later codeword of the same sink.
  Bytes Written(size_t from = 1) const {
    return {sink.GetDataBuffer() + from, sink.GetDataBuffer() + sink.GetBytesEncoded()};
  }

  // Declared before the encoder, so it is destroyed after the encoder that was given its address.
  Scoped<JP2KEncDataMgr> sink;
  Scoped<JP2KArithEncoder> mq;
};

// Each context is skewed in its own way, so that all states and long renormalisations occur.
Bytes RandomSymbols(std::mt19937& random, size_t count) {
  Bytes symbols(count);
  const unsigned contexts = 1 + random() % (kUniformSymbolContext + 1);
  for (uint8_t& symbol : symbols) {
    const unsigned context = random() % contexts;
    // The rarer decision has odds of 1 in 2 to 1 in 1024, and odd contexts swap the two decisions.
    // In context 3 one decision in 2 << 3 = 16 is a 0 and the rest are 1.
    symbol = MqSymbol(context, (random() % (2U << context % 10) == 0) ^ (context & 1));
  }
  return symbols;
}

// Decodes as many symbols as `expected` has, in its contexts.
Bytes DecodeLike(const Bytes& expected, Bytes codeword) {
  uint8_t states[kUniformSymbolContext + 1];
  uint8_t mps[kUniformSymbolContext + 1] = {};
  for (int context = 0; context < kNumAdaptiveContexts; ++context) states[context] = InitialMqState(context);
  states[kUniformSymbolContext] = kUniformState;
  JP2KDecDataMgr source{};
  codeword.insert(codeword.begin(), 0);  // The reader looks at the byte before its range.
  source.InitDecoder(codeword.data() + 1, codeword.size() - 1);
  JP2KArithDecoder decoder{};
  decoder.AssignDecoder(&source);
  decoder.InitArithDecoder();
  Bytes symbols;
  for (const uint8_t symbol : expected) {
    const int context = symbol / 2;
    symbols.push_back(MqSymbol(context, decoder.Decode(&states[context], &mps[context])));
  }
  return symbols;
}

using MqEncoderTest = HostTest;

TEST_F(MqEncoderTest, GivesThePublishedTestSequence) {
  const Bytes decisions = {0x00, 0x02, 0x00, 0x51, 0x00, 0x00, 0x00, 0xC0, 0x03, 0x52, 0x87,
                           0x2A, 0xAA, 0xAA, 0xAA, 0xAA, 0x82, 0xC0, 0x20, 0x00, 0xFC, 0xD7,
                           0x9E, 0xF6, 0xBF, 0x7F, 0xED, 0x90, 0x4F, 0x46, 0xA3, 0xBF};
  const Bytes codeword = {0x84, 0xC7, 0x3B, 0xFC, 0xE1, 0xA1, 0x43, 0x04, 0x02, 0x20, 0x00, 0x00, 0x41, 0x0D, 0xBB,
                          0x86, 0xF4, 0x31, 0x7F, 0xFF, 0x88, 0xFF, 0x37, 0x47, 0x1A, 0xDB, 0x6A, 0xDF, 0xFF, 0xAC};
  Coder coder;
  coder.mq.InitArithEncoder();
  unsigned char state = 0;
  unsigned char mps = 0;
  for (const uint8_t byte : decisions) {
    for (int bit = 7; bit >= 0; --bit) coder.mq.Encode(byte >> bit & 1, &state, &mps);
  }
  // Flush leaves the marker bytes 0xFF 0xAC at the end of the codeword, which the expected bytes
  // include.
  coder.mq.Flush();
  EXPECT_EQ(coder.Written(), codeword);
}

TEST_F(MqEncoderTest, TerminatedCodewordsDecodeAloneAndFormNoMarkerTogether) {
  std::mt19937 random(1);
  Coder coder;
  Bytes all;
  for (int round = 0; round < 4000; ++round) {
    // The count may be 0, so empty codewords occur too; every hundredth round may be long, up to
    // 4999 symbols.
    const Bytes symbols = RandomSymbols(random, random() % (round % 100 == 0 ? 5000 : 80));
    coder.mq.ResetContexts();
    coder.mq.InitArithEncoder();
    coder.mq.EncodeSymbols(symbols.data(), symbols.size());
    coder.mq.Terminate();
    // All rounds write to one sink, so the new codeword starts after byte 0 and everything
    // collected so far.
    const Bytes codeword = coder.Written(1 + all.size());
    ASSERT_EQ(DecodeLike(symbols, codeword), symbols) << "round " << round;
    // A final 0xFF could form a marker with the first byte of the next codeword.
    ASSERT_TRUE(codeword.empty() || codeword.back() != 0xFF);
    all.insert(all.end(), codeword.begin(), codeword.end());
  }
  EXPECT_EQ(coder.Written(), all) << "a codeword changed the one before it";
  for (size_t i = 1; i < all.size(); ++i) ASSERT_TRUE(all[i - 1] != 0xFF || all[i] < 0x90) << "at byte " << i;
}

TEST_F(MqEncoderTest, ASinkThatCannotGrowIsAnErrorNotALostByte) {
  std::mt19937 random(3);
  const Bytes symbols = RandomSymbols(random, 600);
  FailEachAllocation([&] {
    // There is no ResetContexts here: a newly allocated context buffer must already hold the
    // starting states, or decoding would not give the symbols back.
    Coder coder;
    coder.mq.InitArithEncoder();
    // One symbol per call makes the encoder carry its registers from call to call.
    for (const uint8_t symbol : symbols) coder.mq.EncodeSymbols(&symbol, 1);
    coder.mq.Terminate();
    EXPECT_EQ(DecodeLike(symbols, coder.Written()), symbols);
  });
}

}  // namespace
