// The coding passes, judged by the decoder.
#include "encoder/block_workspace.h"

#include <cmath>
#include <random>

#include "base/scope_guards.h"
#include "encoder/code_block_encoder.h"
#include "markers/header_records.h"
#include "stream/bit_writer.h"
#include "support/fixture.h"
#include "tier1/block_decoder.h"
#include "tier1/context_tables.h"
#include "tier1/mq_encoder.h"

namespace {

using Samples = std::vector<float>;

// Weight and step are exact in binary, so an error of 1 costs exactly 1.5 * 0.5 * 0.5 = 0.375 and
// some tests can compare for equality.
constexpr float kWeight = 1.5F;
constexpr float kStep = 0.5F;

// Rows follow each other without gaps, so the width is also the stride. The samples count
// quantizer steps, which is why Distortion multiplies by the square of kStep.
struct Block {
  int width;
  int height;
  Samples samples;
};

// Magnitudes of up to `planes` bits, spread evenly over the bit lengths; one in `rarity` is not 0.
Block RandomBlock(std::mt19937& random, int width, int height, int planes, int rarity) {
  Block block{width, height, Samples(width * height)};
  for (float& sample : block.samples) {
    // The fraction stays below 1, so the size stays below 2 to the power of `planes`. It usually
    // has a fractional part, which the coder rounds away.
    const float size = std::ldexp(static_cast<float>(random() % 1000) / 1024, 1 + random() % planes);
    if (random() % rarity == 0) sample = random() % 2 == 0 ? size : -size;
  }
  return block;
}

// Codes blocks into one sink, as a tile-component does.
struct BlockCoder {
  BlockCoder(int widthExp, int heightExp, int style = 0) {
    coding.codeBlockWidthExp = widthExp;
    coding.codeBlockHeightExp = heightExp;
    // The bits of `style` are 1 for the reset, 2 for termination and 4 for the symbols. Style 5,
    // for example, resets contexts and adds symbols but does not terminate each pass.
    coding.resetContexts = style & 1;
    coding.terminateEachPass = style >> 1 & 1;
    coding.segmentationSymbols = style >> 2 & 1;
    coding.buildHull = 1;
    coding.bandWeight = kWeight;
    workspace.Init(coding);
    mq.AllocateContextBuffer(kLog2EncoderContexts);
    mq.AssignDataMgr(&sink);
  }

  void Code(const Block& block) {
    coded = workspace.Code({block.samples.data(), block.width, block.width, block.height, kStep, 0, 1}, &coding, &mq);
    // The sink keeps growing from block to block, so the last block is the tail of `length` bytes.
    // It is copied out because the next call adds to the sink.
    const uint8_t* end = sink.GetDataBuffer() + sink.GetBytesEncoded();
    bytes.assign(end - coded.length, end);
    total += coded.length;
  }

  // Decodes the first passes of the last block from its first `length` bytes.
  Samples Decode(const Block& block, int passes, int length) const {
    // The copy ends at the cut, so the decoder gets no help from the bytes of later passes.
    const Bytes prefix(bytes.begin(), bytes.begin() + length);
    Samples out(block.samples.size());
    BlockDecodeJob job{};
    job.width = job.stride = block.width;
    job.height = block.height;
    job.coding = &coding;
    job.significanceTable = SignificanceTableFor(coding.orientation);
    job.signTable = SignContext.data();
    job.numBitPlanes = coded.numPlanes;
    job.numPasses = passes;
    // Entry 0 belongs to the state before any pass and entry 1 is the first pass, whose length
    // goes to the call below. The lengths of further segments therefore start at entry 2.
    job.segmentLengths = &coded.passLengths[2];
    job.bias = coding.reconstructionOffset;
    job.running = job.reconstruction = out.data();
    // With termination each pass is a segment of its own. Without it the whole prefix is one
    // segment.
    DecodeWholeBlock(job, prefix.data(), coding.terminateEachPass ? coded.passLengths[1] : length);
    return out;
  }

  __codingparams__ coding{};
  Scoped<BlockWorkspace> workspace;
  // Declared before the coder that writes to it, so that the coder is destroyed first.
  Scoped<JP2KEncDataMgr> sink;
  Scoped<JP2KArithEncoder> mq;
  CodedBlock coded{};
  Bytes bytes;
  unsigned total = 0;
};

Samples Rounded(Samples samples) {
  for (float& sample : samples) sample = std::round(sample);
  return samples;
}

double Distortion(const Samples& source, const Samples& decoded) {
  double sum = 0;
  for (size_t i = 0; i < source.size(); ++i) sum += std::pow(double{source[i]} - decoded[i], 2);
  return kWeight * kStep * kStep * sum;
}

// Every cut must decode as the whole codeword does, and leave the distortion that was announced.
void CheckEveryCut(BlockCoder& coder, const Block& block) {
  coder.Code(block);
  const CodedBlock& coded = coder.coded;
  Samples decoded(block.samples.size());
  int length = 0;
  // Pass 0 stands for nothing decoded: `decoded` is still zero and the announced distortion must
  // be the energy of the whole block.
  for (int pass = 0; pass <= coded.numPasses; ++pass) {
    SCOPED_TRACE(pass);
    // A negative length would mean that a cut lies before the previous one.
    ASSERT_GE(coded.passLengths[pass], 0);
    length += coded.passLengths[pass];
    if (pass > 0) {
      // A cut must not end in 0xFF, which could form a marker with the byte that follows. If the
      // first pass had no bytes, the index would wrap and at() would throw.
      ASSERT_NE(coder.bytes.at(length - 1), 0xFF);
      decoded = coder.Decode(block, pass, length);
      ASSERT_EQ(decoded, coder.Decode(block, pass, coded.length));
    }
    const double distortion = Distortion(block.samples, decoded);
    // The relative part allows for float sums, the absolute part for distortions near 0.
    ASSERT_NEAR(coded.distortions[pass], distortion, 1e-3 * distortion + 1e-6);
  }
  ASSERT_EQ(length, coded.length);
  // Once the last plane is decoded the reconstruction offset must have no effect, so whole numbers
  // come back.
  ASSERT_EQ(decoded, Rounded(block.samples));
}

using BlockWorkspaceTest = HostTest;

TEST_F(BlockWorkspaceTest, EveryCutDecodesInEveryStyleBandAndShape) {
  std::mt19937 random(1);
  for (int style = 0; style < 8; ++style) {
    // One coder serves 40 blocks, so anything left in the workspace from a larger block would
    // spoil a smaller one.
    BlockCoder coder(6, 5, style);
    for (int round = 0; round < 40; ++round) {
      // The periods 4 and 3 have no common factor, so 12 rounds meet each band with each choice of
      // offset.
      coder.coding.orientation = round % 4;
      coder.coding.reconstructionOffset = round % 3 == 0 ? 0.5F : 0;
      // Rounds 0 to 3 fill the nominal 64 by 32, rounds 4 to 7 keep the full height, and later
      // ones vary both sides.
      const int width = round < 4 ? 64 : 1 + random() % 40;
      const int height = round < 8 ? 32 : 1 + random() % 32;
      SCOPED_TRACE(testing::Message() << "style " << style << ", round " << round);
      ASSERT_NO_FATAL_FAILURE(
          CheckEveryCut(coder, RandomBlock(random, width, height, 1 + random() % 10, 1 << random() % 6)));
    }
    EXPECT_EQ(coder.total + 1, coder.sink.GetBytesEncoded()) << "the blocks follow the dummy byte without a gap";
  }
}

// Passes of a byte or less are where estimates of the cuts overtake each other, and often land on 0xFF.
TEST_F(BlockWorkspaceTest, CutsOfTinyBlocksNeverRunBackwards) {
  std::mt19937 random(2);
  BlockCoder coder(2, 2);
  for (int round = 0; round < 1500; ++round) {
    // A full 14 planes give 3 * 14 - 2 = 40 passes over at most 16 samples, so many passes get
    // hardly any bytes.
    ASSERT_NO_FATAL_FAILURE(CheckEveryCut(coder, RandomBlock(random, 1 + round % 4, 4, 14, 1))) << "round " << round;
  }
}

// One large sample in a field of ones draws the whole field into a single significance pass.
TEST_F(BlockWorkspaceTest, SignificanceSpreadsInScanOrderOnly) {
  // The seeds are the corners of the first row, the last row of the first stripe of four, the
  // first row of the next stripe, and the last sample.
  for (const int seed : {0, 31, 3 * 32 + 17, 4 * 32 + 17, 32 * 32 - 1}) {
    BlockCoder coder(5, 5);
    Block block{32, 32, Samples(32 * 32, 1)};
    // The seed has two bit-planes and the ones have one, so it alone is significant when the
    // second plane begins.
    block.samples[seed] = -2;
    ASSERT_NO_FATAL_FAILURE(CheckEveryCut(coder, block)) << "seed " << seed;
  }
}

TEST_F(BlockWorkspaceTest, TheLargestAndDeepestBlocksFitTheirRecords) {
  std::mt19937 random(3);
  for (const int heightExp : {2, 5}) {
    BlockCoder coder(12 - heightExp, heightExp, /*style=*/7);
    Block block{4096 >> heightExp, 1 << heightExp, Samples(4096)};
    // Dropping 7 of 31 magnitude bits leaves 24, which a float holds exactly, so the result can be
    // compared without tolerance.
    for (float& sample : block.samples) sample = static_cast<float>(static_cast<int32_t>(random()) / 128 * 128);
    coder.Code(block);
    EXPECT_EQ(coder.coded.numPlanes, 31);
    EXPECT_LT(coder.coded.length, kMaxCodeBlkLength);
    EXPECT_EQ(coder.Decode(block, coder.coded.numPasses, coder.coded.length), block.samples);
    EXPECT_EQ(coder.coded.distortions[coder.coded.numPasses], 0) << "no rounding noise is left of the energy";
  }
}

TEST_F(BlockWorkspaceTest, AShiftedRegionLeavesTheGainsOfItsBackgroundMeasurable) {
  const uint8_t mask[] = {1, 0, 0, 0};
  BlockCoder coder(2, 2);
  coder.coding.hasROI = coder.coding.usesMaxShift = 1;
  coder.coding.maskPosition = mask;
  coder.coding.maxMagnitudePlanes = 15;
  coder.coding.roiShift = 16;
  coder.coding.reconstructionOffset = 0.5F;
  // 30001 takes the full 15 bits. The shift of 16 lifts it clear of the background, which makes 15
  // + 16 = 31 planes.
  coder.Code({4, 1, {30001, 0, 0, 1}});
  const CodedBlock& coded = coder.coded;
  ASSERT_EQ(coded.numPlanes, 31);
  EXPECT_TRUE(coded.holdsRegion);
  // Before the last plane the background lacks 1, and the region's sample is 0.5 too large.
  EXPECT_EQ(coded.distortions[coded.numPasses - 3], kWeight * kStep * kStep * 1.25);
  // The last three passes code the plane that holds the background's 1, and both errors, 1 squared
  // plus 0.5 squared, vanish with it.
  EXPECT_EQ(coded.distortions[coded.numPasses], 0);
}

TEST_F(BlockWorkspaceTest, RunsInterruptedAtOnceYieldTheMostSymbols) {
  BlockCoder coder(10, 2);
  Block block{1024, 4, Samples(4096)};
  // The width is even, so whole columns are set or empty. A set column starts as a run that its
  // first sample breaks, and the empty column after it has significant neighbours and is coded
  // sample by sample.
  for (size_t i = 0; i < block.samples.size(); i += 2) block.samples[i] = i % 3 == 0 ? 1 : -1;
  CheckEveryCut(coder, block);
}

}  // namespace
