/*
 * Decodes synthetic codestreams and compares the samples with those of an equivalent stream, not
 * with stored results. A test describes its stream in a StreamSpec, spreads the passes over
 * layers, shifts a region or writes a packet by hand, and expects the plane that a simpler coding
 * of the same data gives. Turning the wavelet off makes a wrong coefficient show as a wrong
 * sample. The last test leaves streams aside and calls FindNumPasses on structures it fills
 * itself.
 */
#include <cmath>

#include "decoder/coding_passes.h"
#include "decoder/roads.h"
#include "markers/markers.h"

namespace {

using CodeBlockTest = HostTest;

// Without a wavelet the samples are the coefficients.
StreamSpec BareCoefficients(int xcb, int ycb) {
  StreamSpec spec;
  // One and a half code-blocks across and almost two down, so that blocks cut by the edge are
  // decoded too: for 5 and 5 the image is 48 by 61, and the bottom blocks have 29 rows, which ends
  // them in a stripe of one row.
  spec.image = {0, 0, (1 << xcb) * 3 / 2, (1 << ycb) * 2 - 3};
  spec.components[0].depth = 16;
  spec.coding = {0, xcb, ycb};
  spec.bitPlanes = 12;
  return spec;
}

Plane Samples(const StreamSpec& spec) { return Plainly(Codestream(spec), 0, 16)[0][0]; }

Plane SamplesOfOneLayer(StreamSpec spec) {
  spec.mergeLayers = true;
  return Samples(spec);
}

TEST_F(CodeBlockTest, LayersGiveWhatOneRunOverAllTheBytesGives) {
  constexpr int kBypass = kBlockStyleBypass;
  constexpr int kTerminate = kBlockStyleTerminateEachPass;
  constexpr int kTheRest = kBlockStyleVerticallyCausal | kBlockStyleReset | kBlockStyleSegmentationSymbols;
  for (const auto& [xcb, ycb] : {std::pair{7, 3}, {5, 5}, {4, 6}}) {
    for (const int style : {0, kBypass, kTerminate, kBypass | kTerminate, kTheRest, kBypass | kTheRest}) {
      StreamSpec spec = BareCoefficients(xcb, ycb);
      spec.coding.style = style;
      spec.layers = 12;
      for (const bool irreversible : {false, true}) {
        spec.coding.irreversible = irreversible;
        EXPECT_EQ(Samples(spec), SamplesOfOneLayer(spec)) << "ycb " << ycb << " style " << style << " " << irreversible;
      }
    }
  }
}

TEST_F(CodeBlockTest, TheEndOfALayerIsNotTakenForTheEndOfTheCodeword) {
  StreamSpec spec = BareCoefficients(6, 6);
  spec.bitPlanes = 15;
  spec.layers = 30;
  // Past the end of a codeword the arithmetic decoder goes on with ones. At the end of a layer it
  // must wait instead, as the next layer continues the same codeword. Each density puts the layer
  // boundaries at other places in it.
  for (spec.samplesPerByte = 15; spec.samplesPerByte <= 21; spec.samplesPerByte += 2) {
    EXPECT_EQ(Samples(spec), SamplesOfOneLayer(spec)) << spec.samplesPerByte;
  }
}

TEST_F(CodeBlockTest, ARegionIsShiftedBackExactlyOnce) {
  for (const int style : {0, kBlockStyleBypass}) {
    for (const int filledLayers : {7, 12}) {
      StreamSpec spec = BareCoefficients(5, 5);
      spec.coding.style = style;
      spec.layers = 12;
      spec.filledLayers = filledLayers;
      const Plane unshifted = Samples(spec);
      // As many bit-planes, and so the same code-blocks; the shift is below Mb, as other encoders may choose it.
      spec.bitPlanes = 8;
      spec.roiShift = 4;
      Plane expected = unshifted;
      for (uint32_t& sample : expected.samples) {
        // Magnitudes of 2^4 and more belong to the region and lose the 4 bits of the shift;
        // smaller ones are background and stay. Sample 32808 is 40 above the middle, 40 / 16 = 2.5
        // rounds away from zero to 3, and 32771 is expected; 32778 is 10 above and is kept.
        const int value = static_cast<int>(sample) - 32768;
        if (std::abs(value) >= 16) sample = 32768 + std::lround(value / 16.0);
      }
      EXPECT_EQ(Samples(spec), expected) << "style " << style << ", " << filledLayers << " layers";
    }
  }
}

TEST_F(CodeBlockTest, TheSmallestValueOfARegionIsShiftedBackHoweverLargeTheShift) {
  StreamSpec spec = BareCoefficients(2, 2);
  spec.image = {0, 0, 4, 4};
  spec.bitPlanes = 25;
  // 24 bit-planes are missing, and one pass of 7 bytes gives magnitudes of 1.
  const Bytes packet = Bytes{0xC0, 0x00, 0x00, 0x27} + Bytes(7, 0x13);
  const auto decode = [&] { return Plainly(Codestream(MainHeader(spec), {{0, 0, 1, {}, packet}}), 0, 16)[0][0]; };
  const Plane expected = decode();
  // Shows that the packet decodes to something, since two grey planes would pass the comparison
  // below as well.
  EXPECT_EQ(PeakError(expected, MakeFlat(4, 4, 16, 32768)), 1);
  // The shift adds its 25 bit-planes to the 25 there are. After the 24 missing ones the pass now
  // codes magnitudes of 2^25, and shifting these back by 25 gives the same 1.
  spec.roiShift = 25;
  EXPECT_EQ(decode(), expected);
}

TEST_F(CodeBlockTest, ABackgroundThatMadeRoomForADeepRegionIsScaledBack) {
  const Plane source = MakeScene(96, 64, 1, 16)[0];
  const JP2KRect region{0, 0, 16, 16};
  Plane mask = MakeFlat(96, 64, 8, 0);
  Paste(MakeFlat(16, 16, 8, 255), 0, 0, mask);
  const Plane decoded = Decode(Encode({source, mask}, [](JP2KEncOpt& options) {
    options.hasROI = options.roiComponent = options.keepEverything = 1;
    options.rateMode = kJP2KRateQuality;
  }))[0];
  EXPECT_EQ(Crop(decoded, region), Crop(source, region));
  EXPECT_GT(PSNR({decoded}, {source}), 45);
}

TEST_F(CodeBlockTest, TooManyPassesOrNoBitPlanesLeaveItUndecoded) {
  for (const int style : {0, kBlockStyleTerminateEachPass}) {
    StreamSpec spec = BareCoefficients(5, 5);
    const Plane grey = MakeFlat(spec.image.x1, spec.image.y1, 16, 32768);
    spec.coding.style = style;
    spec.layers = 12;
    // Made before the spec is spoilt: at the end of the loop these sound packets, full of passes,
    // follow a main header that declares no bit-planes.
    const std::vector<TilePart> parts = TileParts(spec, 0);
    spec.extraPasses = 3;
    EXPECT_EQ(Samples(spec), grey);
    EXPECT_EQ(SamplesOfOneLayer(spec), grey);
    spec.bitPlanes = 0;
    EXPECT_EQ(Plainly(Codestream(MainHeader(spec), parts), 0, 16)[0][0], grey);
  }
}

TEST_F(CodeBlockTest, AContributionMayExceedTheReadCache) {
  StreamSpec spec = BareCoefficients(2, 2);
  spec.image = {0, 0, 4, 4};
  const auto decode = [&](const Bytes& header, int length) {
    return Plainly(Codestream(MainHeader(spec), {{0, 0, 1, {}, header + Bytes(length, 0x13)}}), 0, 16);
  };
  // One pass, with Lblock 3 and with Lblock 18.
  const Tiles expected = decode({0xE7}, 7);
  EXPECT_NE(expected[0][0], MakeFlat(4, 4, 16, 32768));
  // After the bits 1110 come 15 ones, which raise Lblock from 3 to 18; the first bit of 0x77 is
  // stuffing after 0xFF and does not count. The length then has 18 bits, 111 and 15 zeros, which
  // is 0x38000. The pass needs few of these bytes, so the samples stay the same.
  EXPECT_EQ(decode({0xEF, 0xFF, 0x77, 0x00, 0x00}, 0x38000), expected);
}

TEST(FindNumPassesTest, HoldsBackWhatTheNewestBytesBelongTo) {
  struct Case {
    bool bypass, terminate;
    int layer, decoded, pending, previous, added, expected;
  };
  // The first four cases follow one block: 7 passes wait, then 7 + 3 = 10, then 4 of 13 are
  // released and 9 wait. Layer 3 is the last of 4, nothing can follow it, and all 9 + 3 = 12 go.
  // With bypass, the 10 passes before the first raw one are released once later passes have come.
  const Case cases[] = {
      {false, false, 0, 0, 0, 0, 7, 0},  {false, false, 1, 0, 7, 7, 3, 0},  {false, false, 2, 0, 10, 3, 3, 4},
      {false, false, 3, 4, 9, 3, 3, 12}, {true, false, 0, 0, 0, 0, 9, 0},   {true, false, 0, 0, 0, 0, 12, 10},
      {true, false, 1, 10, 2, 12, 1, 0}, {true, false, 1, 10, 2, 12, 5, 6}, {false, true, 0, 0, 0, 0, 7, 4},
  };
  for (const Case& c : cases) {
    __codingparams__ coding{};
    coding.layers = 4;
    coding.bypass = c.bypass;
    coding.terminateEachPass = c.terminate;
    __codeblkdecinfo__ block{};
    block.decodedPasses = c.decoded;
    block.pendingPasses = c.pending;
    block.lastLayer = std::max(0, c.layer - 1);
    block.lastLayerPasses = c.previous;
    block.newPasses = c.added;
    block.newLength = 100;
    EXPECT_EQ(FindNumPasses(&block, &coding, c.layer), c.expected) << "case " << &c - cases;
  }
}

}  // namespace
