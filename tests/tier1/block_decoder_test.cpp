/*
 * Checks the block decoder against PlainBlock, a separate decoder that gives the expected values
 * for the same random bytes. RandomBlock makes the bytes and knows how the coding style divides
 * the passes into segments. The tests decode a block whole, in runs of passes that carry their
 * state from one call to the next, or pass by pass with the functions of each column layout. For
 * the last two, SegmentWalk moves one MQ decoder and its source along the segments, so passes must
 * be taken in order.
 */
#include "tier1/block_decoder.h"

#include <functional>
#include <memory>
#include <vector>

#include "base/scope_guards.h"
#include "markers/header_records.h"
#include "stream/bit_reader.h"
#include "support/fixture.h"
#include "tier1/mq_decoder.h"
#include "tier1/plain_decoder.h"
#include "tier1/single_pass_extras.h"
#include "tier1/state_plane.h"

namespace {

using BlockDecoderTest = HostTest;

// Flags that combine freely, so counting from 0 to kStyles - 1 goes through all 32 combinations.
enum Style { kBypass = 1, kReset = 2, kTerminate = 4, kCausal = 8, kSegmentationSymbols = 16, kStyles = 32 };

constexpr float kBias = 0.5F;
constexpr int kPasses = 19;  // All those of 7 bit-planes.

// A code-block of random bytes.
struct RandomBlock {
  // The two lowest bits of the style also choose the orientation, so a loop over all styles meets
  // all four. The seed comes from the arguments alone, which makes a failing block repeatable.
  RandomBlock(int blockWidth, int blockHeight, int style, int numPasses, int numBitPlanes = 9)
      : width(blockWidth), height(blockHeight), passes(numPasses), bitPlanes(numBitPlanes), orientation(style % 4) {
    coding.bypass = (style & kBypass) != 0;
    coding.resetContexts = (style & kReset) != 0;
    coding.terminateEachPass = (style & kTerminate) != 0;
    coding.verticallyCausal = (style & kCausal) != 0;
    coding.segmentationSymbols = (style & kSegmentationSymbols) != 0;

    // Some segments are too short for their passes, and some too long.
    std::mt19937 random(style + kStyles * (width + height + passes));
    lengths.resize(passes);
    // The coding flags must be set by now, since they decide where segments end. Only the last
    // pass of a segment gets a length; the others keep 0.
    for (int first = 0; first < passes; first = LastPassOfSegment(first) + 1) {
      const int last = LastPassOfSegment(first);
      // For 19 x 10 samples and a segment of 3 passes, this draws from 0 to 3 * 23 - 1 = 68 bytes.
      lengths[last] = random() % ((last + 1 - first) * (width * height / 10 + 4));
      const std::vector<uint8_t> segment = RandomCodedBytes(random, lengths[last]);
      bytes.insert(bytes.end(), segment.begin(), segment.end());
      // A codeword segment may not end in 0xFF. Empty segments are passed over, because the last
      // byte is then an earlier segment's or doesn't exist.
      if (!segment.empty() && bytes.back() == 0xFF) bytes.back() = 0;
    }
    bytes.shrink_to_fit();
  }

  // A block begins with a cleanup pass: passes 0, 1, 2 and 3 give 2, 0, 1 and 2.
  static int TypeOf(int pass) { return (pass + 2) % 3; }
  // With 9 bit-planes, pass 0 is on bit-plane 8, passes 1 to 3 are on 7, and passes 4 to 6 on 6.
  int BitPlaneOf(int pass) const { return bitPlanes - 1 - (pass + 2) / 3; }
  // Bypass starts after four bit-planes, which hold 1 + 3 * 3 = 10 passes. Cleanup passes stay
  // MQ-coded.
  bool IsRaw(int pass) const { return coding.bypass && pass >= 10 && TypeOf(pass) != kCleanupPass; }
  // With bypass alone the segments are passes 0 to 9, 10 and 11, 12, 13 and 14, and so on.
  // DecodeInRuns also asks about the pass after the last, so this must not look anything up by
  // pass.
  bool StartsSegment(int pass) const { return pass == 0 || coding.terminateEachPass || IsRaw(pass) != IsRaw(pass - 1); }
  int LastPassOfSegment(int pass) const {
    return pass + 1 == passes || StartsSegment(pass + 1) ? pass : LastPassOfSegment(pass + 1);
  }
  int SegmentLength(int pass) const { return lengths[LastPassOfSegment(pass)]; }

  BlockDecodeJob Job(int firstPass, int count, float* running, float* reconstruction) const {
    // The length of the segment that holds firstPass isn't among these; it reaches the decoder
    // separately, through DecodeWholeBlock or SegmentWalk. The job points into this block, which
    // must outlive it.
    const int* laterLengths = lengths.data() + LastPassOfSegment(firstPass) + 1;
    return {width,
            height,
            &coding,
            SignificanceTableFor(orientation),
            SignContext.data(),
            bitPlanes,
            count,
            laterLengths,
            kBias,
            running,
            reconstruction,
            width};
  }

  std::vector<float> Zeros() const { return std::vector<float>(width * height); }

  std::vector<float> Expected(float bias) const {
    PlainBlock plain(width, height, orientation, coding.verticallyCausal);
    // An empty segment at the first byte, so that pass 0 can start from its end like every later
    // segment.
    PlainSegment segment(bytes.data(), 0, true);
    for (int pass = 0; pass < passes; ++pass) {
      if (StartsSegment(pass)) segment = PlainSegment(segment.end, SegmentLength(pass), IsRaw(pass));
      plain.DecodePass(TypeOf(pass), BitPlaneOf(pass), segment);
      if (coding.segmentationSymbols && TypeOf(pass) == kCleanupPass) {
        // The symbols are read but not compared, as random bytes need not hold the right ones.
        // They must still be consumed, because a later pass may go on in the same segment.
        for (int i = 0; i < 4; ++i) segment.DecodeUniform();
      }
      if (coding.resetContexts) plain.ResetContexts();
    }
    return plain.Values(bias);
  }

  int width;
  int height;
  int passes;
  int bitPlanes;
  int orientation;
  __codingparams__ coding{};
  std::vector<uint8_t> bytes;
  std::vector<int> lengths;
};

// An MQ decoder and its source, walking through the segments of a block.
struct SegmentWalk {
  explicit SegmentWalk(const RandomBlock& walked) : block(walked) {
    // An empty source at the first byte, from which Reach(0) takes the start of the first segment.
    source.cursor = source.end = block.bytes.data();
    mq.AllocateContextBuffer(kLog2ContextCount, nullptr);
    mq.AssignDecoder(&source);
  }
  ~SegmentWalk() { mq.FreeContextBuffer(nullptr); }

  void Reach(int pass) {
    if (!block.StartsSegment(pass)) return;
    // The new segment begins where the old one ends, whatever its passes left unread. The source
    // is overwritten in place, since the MQ decoder was given its address only once, and it must
    // be set before InitArithDecoder reads from it. Raw passes read the source directly and need
    // no such start.
    source = {source.end, source.end + block.SegmentLength(pass), 0, 0, JP2KDecDataMgr::kByteUsedUp};
    if (!block.IsRaw(pass)) mq.InitArithDecoder();
  }

  const RandomBlock& block;
  JP2KDecDataMgr source{};
  JP2KArithDecoder mq{};
};

using Driver = std::function<void(const BlockDecodeJob&, int* bitPlane, int* passType, JP2KArithDecoder*)>;

// Decodes runs of whole bit-planes into one array, each with the final bias.
std::vector<float> DecodeInRuns(const RandomBlock& block, const Driver& driver) {
  std::vector<float> values = block.Zeros();
  SegmentWalk walk(block);
  int bitPlane = block.bitPlanes - 1;
  int passType = kCleanupPass;
  int first = 0;
  // Each of the first four ends follows a cleanup pass, so the next run starts on a new bit-plane;
  // the last run may stop within one. The block needs more than 13 passes, or the last run would
  // be empty.
  for (const int end : {1, 7, 10, 13, block.passes}) {
    walk.Reach(first);
    driver(block.Job(first, end - first, values.data(), values.data()), &bitPlane, &passType, &walk.mq);
    // The driver must leave both variables at the pass that comes next: after 7 passes of 9
    // bit-planes, that is the significance pass of bit-plane 5.
    EXPECT_EQ(std::pair(bitPlane, passType), std::pair(block.BitPlaneOf(end), block.TypeOf(end)));
    // Where a new segment follows, the run must have brought the source to its end, even if the
    // passes needed fewer bytes.
    EXPECT_TRUE(walk.source.ReachedEnd() || !block.StartsSegment(end));
    first = end;
  }
  return values;
}

// The five planes of a code-block, with exactly the units that they must have.
template <class Plane>
struct BarePlanes {
  BarePlanes(const RandomBlock& block, int units) {
    for (int i = 0; i < 5; ++i) {
      // One spare column on each side, so column x starts at unit (x + 1) * units. The planes
      // point into these vectors, and a copy of this struct would still point into the original's.
      data[i].resize((block.width + 2) * units);
      planes[i] = {block.width, block.height, data[i].data()};
    }
  }

  std::vector<std::remove_pointer_t<decltype(Plane::data)>> data[5];
  Plane planes[5];
};

// ISO/IEC 15444-1 J.10.1: an LH band of 1 x 4 samples, in 7 passes over 3 bit-planes.
TEST_F(BlockDecoderTest, DecodesACodeBlockOfTheStandardsExample) {
  const uint8_t bytes[] = {0x0F, 0xB1, 0x76};
  const __codingparams__ coding{};
  std::vector<float> values(4);
  // LH bands share the LL table of significance contexts. All 7 passes lie in one segment, so
  // there are no later lengths to give.
  DecodeWholeBlock({1, 4, &coding, SignificanceContext_LL.data(), SignContext.data(), 3, 7, nullptr, 0, values.data(),
                    values.data(), 1},
                   bytes, sizeof(bytes));
  EXPECT_EQ(values, (std::vector<float>{1, 5, 1, 0}));
}

void ExpectWholeBlockIsRight(const RandomBlock& block) {
  // Filled with a value other than 0, so that a sample the decoder fails to write shows up.
  std::vector<float> running(block.width * block.height, 99);
  std::vector<float> reconstruction = running;
  DecodeWholeBlock(block.Job(0, block.passes, running.data(), reconstruction.data()), block.bytes.data(),
                   block.SegmentLength(0));
  EXPECT_EQ(running, block.Expected(0));
  EXPECT_EQ(reconstruction, block.Expected(kBias));
}

TEST_F(BlockDecoderTest, EveryStyleAndEveryLastPassGiveThePlainDecodersValues) {
  for (int style = 0; style < kStyles; ++style) {
    // These counts end a block on each type of pass, and also just before bypass starts (10),
    // after its first raw pass (11) and after its first raw pair (12).
    for (const int passes : {1, 2, 3, 10, 11, 12, 17, kPasses}) {
      SCOPED_TRACE(testing::Message() << "style " << style << ", " << passes << " passes");
      ExpectWholeBlockIsRight({19, 10, style, passes});
    }
  }
}

TEST_F(BlockDecoderTest, EveryShapeGivesThePlainDecodersValues) {
  for (const auto& [width, height] :
       {std::pair{1, 1}, {1, 7}, {8, 4}, {9, 3}, {33, 37}, {64, 64}, {1024, 4}, {4, 1024}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    ExpectWholeBlockIsRight({width, height, 0, 8});
  }
}

TEST_F(BlockDecoderTest, MagnitudesMayExceedAnIntegerUpToTheLimit) {
  ExpectWholeBlockIsRight({8, 8, 0, kPasses, kMaxDecodedBitPlanes});

  // One bit-plane above the limit, the block isn't decoded, but its samples must still be cleared
  // from 99 to 0.
  const RandomBlock block(8, 8, 0, kPasses, kMaxDecodedBitPlanes + 1);
  std::vector<float> values(64, 99);
  DecodeWholeBlock(block.Job(0, kPasses, values.data(), values.data()), block.bytes.data(), block.SegmentLength(0));
  EXPECT_EQ(values, block.Zeros());
}

// The nominal height picks the layout, so the block of 7 rows goes through every one that the library uses.
TEST_F(BlockDecoderTest, RunsOnThePlanesOfAnyLayoutAddUpToTheWhole) {
  for (int style = 0; style < kStyles; ++style) {
    for (const auto& [heightExp, height] : {std::pair{3, 7}, {4, 7}, {6, 7}, {5, 32}, {7, 70}}) {
      SCOPED_TRACE(testing::Message() << "style " << style << ", " << height << " of 2^" << heightExp << " rows");
      // Taking off 0, 1 or 2 passes makes the last one a cleanup, refinement or significance pass.
      RandomBlock block(11, height, style, kPasses - style % 3);
      block.coding.codeBlockWidthExp = 4;
      block.coding.codeBlockHeightExp = heightExp;
      Scoped<StatePlane> planes[5];
      // The planes are laid out from the exponents set just above, so this can't come earlier.
      for (StatePlane& plane : planes) plane.InitStatePlane(block.coding, nullptr);

      const Driver driver = [&](const BlockDecodeJob& job, auto... rest) {
        ResumeBlockDecode(job, {&planes[0], &planes[1], &planes[2], &planes[3], &planes[4]}, rest...);
      };
      EXPECT_EQ(DecodeInRuns(block, driver), block.Expected(kBias));
    }
  }
}

TEST_F(BlockDecoderTest, RunsOnColumnsOf64BitsAddUpToTheWhole) {
  const RandomBlock block(11, 64, kBypass, kPasses);
  BarePlanes<__jp2ksigplane64__> bare(block, 1);
  const Driver driver = [p = bare.planes](const BlockDecodeJob& job, int* bitPlane, int* passType,
                                          JP2KArithDecoder* mq) {
    doEBCOTDecodePasses(p, p + 1, p + 2, p + 3, p + 4, job.significanceTable, job.signTable, bitPlane, job.bias,
                        job.width, job.height, job.coding, job.running, job.reconstruction, job.stride, passType,
                        job.numPasses, job.numBitPlanes, job.segmentLengths, mq);
  };
  EXPECT_EQ(DecodeInRuns(block, driver), block.Expected(kBias));
}

// The single passes of one layout. Where it has no running form, the reconstruction form stands in.
template <class Plane, class... Units>
struct PassSet {
  using Coded = void (*)(const SinglePass<Plane>&, JP2KArithDecoder*, Units...);
  using Raw = void (*)(const SinglePass<Plane>&, JP2KDecDataMgr*, Units...);

  Coded significance;
  Raw rawSignificance;
  Coded refinement[2];  // The running form, then the reconstruction form.
  Raw rawRefinement[2];
  Coded cleanup[2];
  bool (*segmentationSymbol)(const __codingparams__*, JP2KArithDecoder*);
};

// Only the last four passes need their reconstruction forms. Returns the planes as they end up.
template <class Plane, class... Units>
auto ExpectSinglePassesAddUp(const PassSet<Plane, Units...>& set, const RandomBlock& block, Units... units) {
  // The product is the number of units in a column: 1 for the layouts that take no extra argument,
  // otherwise the argument itself.
  auto bare = std::make_unique<BarePlanes<Plane>>(block, (1 * ... * units));
  auto& [significance, snapshot, sign, refinement, visited] = bare->data;
  std::vector<float> running = block.Zeros();
  std::vector<float> reconstruction = block.Zeros();
  SegmentWalk walk(block);

  for (int index = 0; index < block.passes; ++index) {
    // On bit-plane 2 this is 4, and the bias given to the pass is 0.5 * (4 - 1) = 1.5.
    const float delta = std::ldexp(1.0F, block.BitPlaneOf(index));
    Plane* p = bare->planes;
    const SinglePass<Plane> pass{p,
                                 p + 1,
                                 p + 2,
                                 p + 3,
                                 p + 4,
                                 block.width,
                                 block.height,
                                 SignificanceTableFor(block.orientation),
                                 SignContext.data(),
                                 delta,
                                 running.data(),
                                 block.width,
                                 reconstruction.data(),
                                 kBias * (delta - 1)};
    // Of 17 passes, the last four are a whole bit-plane and the significance pass of the next.
    // Three would not do: a sample that becomes significant in the first of the four isn't visited
    // again by the others.
    const int form = index >= block.passes - 4 ? 1 : 0;
    const bool isSignificance = block.TypeOf(index) == kSignificancePass;
    walk.Reach(index);
    if (block.TypeOf(index) == kCleanupPass) {
      set.cleanup[form](pass, &walk.mq, units...);
      // Called for every style, so without segmentation symbols it must consume nothing. Its
      // answer is ignored, since random bytes need not hold the right symbol.
      set.segmentationSymbol(&block.coding, &walk.mq);
      // The single passes leave the change of bit-plane to their caller: no sample counts as
      // visited yet, and the snapshot takes the significance with which the next bit-plane starts.
      std::fill(visited.begin(), visited.end(), 0);
      std::copy(significance.begin(), significance.end(), snapshot.begin());
    } else if (block.IsRaw(index)) {
      (isSignificance ? set.rawSignificance : set.rawRefinement[form])(pass, &walk.source, units...);
    } else {
      (isSignificance ? set.significance : set.refinement[form])(pass, &walk.mq, units...);
    }
  }
  EXPECT_EQ(running, block.Expected(0));
  EXPECT_EQ(reconstruction, block.Expected(kBias));
  return bare;
}

TEST_F(BlockDecoderTest, SinglePassesOnColumnsAddUpToTheWhole) {
  const PassSet<__jp2ksigplane8__> bytes{DecodeSigPropPass_8_Recon,
                                         DecodeSigPropPass_8_Bypass_Recon,
                                         {DecodeMagRefPass_8_Recon, DecodeMagRefPass_8_Recon},
                                         {DecodeMagRefPass_8_Bypass, DecodeMagRefPass_8_Bypass_Recon},
                                         {DecodeCleanUpPass_8, DecodeCleanUpPass_8_Recon},
                                         DecodeSegMark_8};
  const PassSet<__jp2ksigplane32__> words{DecodeSigPropPass_32_Recon,
                                          DecodeSigPropPass_32_Bypass_Recon,
                                          {DecodeMagRefPass_32_Recon, DecodeMagRefPass_32_Recon},
                                          {DecodeMagRefPass_32_Bypass, DecodeMagRefPass_32_Bypass_Recon},
                                          {DecodeCleanUpPass_32, DecodeCleanUpPass_32_Recon},
                                          DecodeSegMark_32};
  const PassSet<__jp2ksigplane64__> longWords{DecodeSigPropPass_64_Recon,
                                              DecodeSigPropPass_64_Bypass_Recon,
                                              {DecodeMagRefPass_64_Recon, DecodeMagRefPass_64_Recon},
                                              {DecodeMagRefPass_64_Bypass, DecodeMagRefPass_64_Bypass_Recon},
                                              {DecodeCleanUpPass_64, DecodeCleanUpPass_64_Recon},
                                              DecodeSegMark_64};
  const PassSet<__jp2ksigplane32__, int> tall{
      DecodeSigPropPass_32Tall_Recon,
      DecodeSigPropPass_32Tall_Bypass_Recon,
      {DecodeMagRefPass_32Tall_Recon, DecodeMagRefPass_32Tall_Recon},
      {DecodeMagRefPass_32Tall_Bypass_Recon, DecodeMagRefPass_32Tall_Bypass_Recon},
      {DecodeCleanUpPass_32Tall_Recon, DecodeCleanUpPass_32Tall_Recon},
      DecodeSegMark_32};

  for (const int style : {int{kSegmentationSymbols}, kBypass | kSegmentationSymbols}) {
    SCOPED_TRACE(testing::Message() << "style " << style);
    ExpectSinglePassesAddUp(bytes, {11, 8, style, kPasses - 2});
    ExpectSinglePassesAddUp(words, {11, 32, style, kPasses - 2});
    ExpectSinglePassesAddUp(longWords, {11, 64, style, kPasses - 2});
    // Three words of 32 rows are the fewest that hold 70 rows.
    ExpectSinglePassesAddUp(tall, {11, 70, style, kPasses - 2}, 3);
  }
}

TEST_F(BlockDecoderTest, CausalSinglePassesAddUpToTheWholeAndKeepTheRowAboveEachStripe) {
  constexpr int kStripes = 3;
  const PassSet<__jp2ksigplane8__, int> causal{DecodeSigPropPass_Causal_Recon,
                                               DecodeSigPropPass_Causal_Bypass_Recon,
                                               {DecodeMagRefPass_Causal, DecodeMagRefPass_Causal_Recon},
                                               {DecodeMagRefPass_Causal_Bypass, DecodeMagRefPass_Causal_Bypass_Recon},
                                               {DecodeCleanUpPass_Causal, DecodeCleanUpPass_Causal_Recon},
                                               DecodeSegMark_Causal};

  for (const int style : {kCausal | kSegmentationSymbols, kCausal | kBypass}) {
    SCOPED_TRACE(testing::Message() << "style " << style);
    const RandomBlock block(11, 10, style, kPasses - 2);
    const auto bare = ExpectSinglePassesAddUp(causal, block, kStripes);
    const auto& [significance, snapshot, sign, refinement, visited] = bare->data;
    const std::vector<float> values = block.Expected(0);
    for (int x = 0; x < block.width; ++x) {
      // Column x has one unit for each stripe of 4 rows, after the spare column, so x = 0 has its
      // second stripe in unit 4. The top bit of that unit stands for row 3, the row above the
      // stripe, whose significance and sign must match the decoded values.
      const int secondStripe = (x + 1) * kStripes + 1;
      EXPECT_EQ(significance[secondStripe] >> 7, values[3 * block.width + x] != 0);
      EXPECT_EQ(sign[secondStripe] >> 7, values[3 * block.width + x] < 0);
    }
  }
}

}  // namespace
