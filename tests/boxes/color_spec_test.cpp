/*
 * Checks the colour helpers on records built by hand: the order of channels, the choice of an ICC
 * profile, the default ranges of the CIE spaces, and which colour specifications a plain JP2 file
 * may carry. The records point into local arrays, so no file or host is involved.
 */
#include "boxes/color_spec.h"

#include <gtest/gtest.h>

#include <vector>

#include "jp2k/result.h"

namespace {

using Words = std::vector<uint32_t>;

// The order holds channel numbers, not positions in the definition. In the second case colour 1
// belongs to channel 3 and colour 2 to channel 1, and channels 0 and 2 follow. Where two channels
// claim colour 1, the one listed first gets it and colour 2 stays missing.
TEST(ColorSpec, OrdersColoursFirstAndThenTheRest) {
  constexpr uint32_t kMissing = UINT32_MAX;
  struct {
    Words channels, types, associations, order;
  } cases[] = {
      {{0, 1, 2, 3}, {0, 0, 0, 1}, {3, 2, 1, 0}, {2, 1, 0, 3}},
      {{3, 0, 1, 2}, {0, 1, 0, 65535}, {1, 1, 2, 3}, {3, 1, 0, 2}},
      {{0, 1, 2}, {1, 0, 1}, {0, 2, 0}, {kMissing, 0, 1}},
      {{1, 0}, {0, 0}, {1, 1}, {1, kMissing}},
      {{1, 0}, {1, 0}, {0, 0}, {0, 1}},
      {{0, 1}, {0, 0}, {0, 0}, {kMissing, kMissing}},
  };
  for (auto& test : cases) {
    Words order(test.order.size());
    JP2KChannelDefinition definition{static_cast<uint32_t>(order.size()), order.data(), test.channels.data(),
                                     test.types.data(), test.associations.data()};
    BuildChannelIndexMap(&definition);
    EXPECT_EQ(order, test.order);
    // A missing colour is found as -1, which is what UINT32_MAX becomes as an int.
    EXPECT_EQ(FindColorChannelIndex(&definition, 1), static_cast<int>(test.order[0]));
  }
}

TEST(ColorSpec, ChoosesAProfileByPrecedenceOrApproximation) {
  const struct {
    uint32_t method, precedence, approximation;
    // The list grows by one entry per round. An entry with method 2 or 3 replaces the choice if
    // its precedence is higher or its approximation lower: entry 3 wins with 1 against 3 in
    // approximation, entry 4 with 2 against 1 in precedence. A tie keeps the earlier one.
    int choiceSoFar;
  } entries[] = {{1, 9, 0, -1}, {3, 5, 3, 1}, {2, 5, 3, 1}, {3, 1, 1, 3}, {2, 2, 4, 4}, {4, 9, 0, 4}};
  // One element more than there are entries, so that the last `next` still points into the array.
  JP2KColorSpec specs[std::size(entries) + 1] = {};
  JP2KICCProfile profiles[std::size(entries)] = {};
  JP2KColorSpecList list{0, specs};
  for (const auto& entry : entries) {
    JP2KColorSpec& spec = specs[list.count];
    spec.method = entry.method;
    spec.precedence = entry.precedence;
    spec.approximation = entry.approximation;
    spec.iccProfile = &profiles[list.count++];
    spec.next = &spec + 1;
    EXPECT_EQ(ChooseICCProfile(&list), entry.choiceSoFar < 0 ? nullptr : &profiles[entry.choiceSoFar]);
  }
}

TEST(ColorSpec, KnowsTheDefaultsOfTheCIESpaces) {
  JP2KCIEParams params{};
  ASSERT_EQ(InitDefaultCIEParams(kJP2KCIELab, &params, 8, 12), kJP2KOk);
  // The offsets follow from the depths: 128 is 2^7 for 8 bits, and 1536 is 2^10 + 2^9 for 12. The
  // same record is thus no default for a depth of 8 in the second place.
  EXPECT_EQ((Words{params.rangeL, params.rangeA, params.offsetA, params.rangeB, params.offsetB, params.illuminant}),
            (Words{100, 170, 128, 200, 1536, 0x00443530}));
  EXPECT_TRUE(CIEParamsAreDefaults(&params, 8, 12));
  EXPECT_FALSE(CIEParamsAreDefaults(&params, 8, 8));
  params.illuminantKind = kJP2KIlluminantTemperature;
  EXPECT_FALSE(CIEParamsAreDefaults(&params, 8, 12));

  ASSERT_EQ(InitDefaultCIEParams(kJP2KCIEJab, &params, 8, 2), kJP2KOk);
  EXPECT_EQ((Words{params.rangeA, params.offsetA, params.rangeB, params.offsetB}), (Words{255, 128, 255, 2}));
  // The illuminant plays no part in the defaults of Jab.
  params.illuminant = 1;
  EXPECT_TRUE(CIEParamsAreDefaults(&params, 8, 2));

  // Two bits are enough for Jab, as above, but too few for Lab.
  EXPECT_EQ(InitDefaultCIEParams(kJP2KCIELab, &params, 8, 2), kJP2KInvalidArgument);
  EXPECT_EQ(InitDefaultCIEParams(kJP2KCIEJab, &params, 33, 8), kJP2KInvalidArgument);
}

TEST(ColorSpec, KnowsWhatAPlainFileMayCarry) {
  const auto isCompatible = [](uint32_t method, uint32_t space) {
    JP2KColorSpec spec{};
    spec.method = method;
    spec.colorSpace = space;
    return ColorSpecIsJP2Compatibile(&spec) != 0;
  };
  EXPECT_TRUE(isCompatible(2, 0) && isCompatible(1, 16) && isCompatible(1, 17) && isCompatible(1, 18));
  EXPECT_FALSE(isCompatible(3, 16) || isCompatible(1, 14) || ColorSpecIsJP2Compatibile(nullptr));
}

}  // namespace
