/*
 * Compares what the encoder's packet header functions write, bit by bit, with strings of 0 and 1.
 * For tag trees the strings come from a second, plain implementation that keeps its own state from
 * call to call, so both sides must be asked for the same leaves in the same order. A leaf has to
 * be built in the encoder's tree before its bits are sent. Pass counts and segment lengths are
 * checked against fixed strings, and packet bodies against the bytes that each layer should take.
 */
#include "encoder/packet_header.h"

#include <algorithm>
#include <climits>
#include <map>
#include <numeric>
#include <random>
#include <tuple>

#include "base/scope_guards.h"
#include "encoder/code_block_encoder.h"
#include "encoder/packet_body.h"
#include "stream/bit_writer.h"
#include "support/fixture.h"

namespace {

using PacketHeaderEncoding = HostTest;
using Grid = std::vector<std::vector<int>>;

// What `send` writes, as text and without the stuffed bits.
template <class Send>
std::string BitsOf(Send send) {
  // The buffer holds whole bytes, so the end of the bits has to be marked. After 0101 it holds
  // 0101 1000: the last 1 is the mark, the zeros behind it are padding, and the text is cut just
  // before it.
  Scoped<JP2KEncDataMgr> out;
  send(&out);
  out.Send1PktHdrBit(true);  // Marks the end.
  out.PktHdrAlignByte();
  std::string bits;
  const uint8_t* bytes = out.GetDataBuffer();
  for (unsigned int i = 0; i < out.GetBytesEncoded(); ++i) {
    // A byte after FF carries a stuffed bit at its top, so reading starts at bit 6 there.
    for (int bit = i > 0 && bytes[i - 1] == 0xFF ? 6 : 7; bit >= 0; --bit) bits += "01"[bytes[i] >> bit & 1];
  }
  return bits.substr(0, bits.rfind('1'));
}

// The procedure of ISO/IEC 15444-1 B.10.2, which walks down from the root.
class WalkedTagTree {
 public:
  // The root is on the first level where the largest coordinate shifts to 0. With 9 columns that
  // is level 4, as 8 >> 3 is 1 and 8 >> 4 is 0. The grid needs at least one row.
  explicit WalkedTagTree(const Grid& values) : mValues(values) {
    while ((std::max(values.size(), values[0].size()) - 1) >> mRootLevel != 0) ++mRootLevel;
  }

  // Returns the bits that are still needed to tell whether the leaf's value is below the
  // threshold. For a lone leaf of value 2, thresholds 1, 2 and 3 in turn give 0, 0 and 1, while
  // INT_MAX at once gives 001.
  std::string Encode(int x, int y, int threshold) {
    std::string bits;
    int low = 0;
    for (int k = mRootLevel; k >= 0; --k) {
      // A node met for the first time starts with a bound of 0 and its value not yet known. The
      // references write the progress back into the map.
      auto& [nodeLow, known] = mStates[{k, x >> k, y >> k}];
      const int value = LeastUnder(k, x >> k, y >> k);
      // A node is never less than its parent, so the parent's bound carries down and its zeros are
      // not sent again.
      for (low = std::max(low, nodeLow); low < threshold && low < value; ++low) bits += '0';
      // Below the threshold the loop can only have stopped at the value itself. The closing 1 is
      // sent once in the life of a node.
      if (low < threshold && !std::exchange(known, true)) bits += '1';
      nodeLow = low;
    }
    return bits;
  }

 private:
  // A node's value is the least among the leaves it covers. At the right and lower edges that
  // square is cut to the grid.
  int LeastUnder(int k, size_t column, size_t row) const {
    int least = INT_MAX;
    for (size_t y = row << k; y < std::min((row + 1) << k, mValues.size()); ++y) {
      for (size_t x = column << k; x < std::min((column + 1) << k, mValues[y].size()); ++x) {
        least = std::min(least, mValues[y][x]);
      }
    }
    return least;
  }

  Grid mValues;
  int mRootLevel = 0;
  std::map<std::tuple<int, int, int>, std::pair<int, bool>> mStates;
};

// One tree, refilled with grids of many shapes as it is for the bands of an image.
class TagTreeEncoding : public HostTest {
 protected:
  TagTreeEncoding() { CreateTree(&mTree, kLargest, kLargest); }
  ~TagTreeEncoding() override { FreeTree(&mTree); }

  void Refill(int least, int most) {
    mWidth = Between(1, kLargest);
    mHeight = Between(1, kLargest);
    mValues.assign(mHeight, std::vector<int>(mWidth));
    // The rows were assigned anew, so pointers from the previous grid may no longer be valid.
    mRows.clear();
    for (auto& row : mValues) {
      for (int& value : row) value = Between(least, most);
      mRows.push_back(row.data());
    }
    ResetQuadTree(&mTree);
    InitTree(&mTree, &mLevelCount, 0, mWidth, 0, mHeight, mRows.data());
  }
  void BuildLeaf(int x, int y) {
    QuadtreeEncodeNode(mRows.data(), 0, mWidth, 0, mHeight, &mTree.levels, &mLevelCount, x, y);
  }
  // Both ends are included. The remainder is used because the results of the standard
  // distributions differ between libraries.
  int Between(int low, int high) { return low + static_cast<int>(mRandom() % (high - low + 1)); }

  static constexpr int kLargest = 9;
  std::mt19937 mRandom{1};
  tag_EncQuadTree mTree{};
  int mLevelCount = 0;
  int mWidth = 0;
  int mHeight = 0;
  Grid mValues;
  std::vector<const int*> mRows;
};

TEST_F(TagTreeEncoding, InclusionBitsAreThoseOfTheStandardInEveryLayer) {
  for (int round = 0; round < 60; ++round) {
    const int layers = Between(1, 12);
    // A value equal to `layers` belongs to a block that no layer includes.
    Refill(Between(0, layers), layers);
    WalkedTagTree expected(mValues);
    for (int layer = 0; layer < layers; ++layer) {
      for (int block = 0; block < mWidth * mHeight; ++block) {
        const int x = block % mWidth;
        const int y = block / mWidth;
        if (layer == 0) BuildLeaf(x, y);
        const std::string sent =
            BitsOf([&](auto* out) { SendInclInfo(x, y, layer, mTree.levels, mLevelCount, out, false, mRows.data()); });
        // A block included in an earlier layer no longer uses the tree and takes a single bit,
        // here 0. With value 2, layers 0 to 2 follow the tree and later ones send 0.
        ASSERT_EQ(sent, mValues[y][x] < layer ? "0" : expected.Encode(x, y, layer + 1)) << "round " << round;
      }
    }
  }
}

// Values above 105 make strings that no longer fit into their node.
TEST_F(TagTreeEncoding, WholeValuesAreThoseOfTheStandardInAnyOrderOfLeaves) {
  for (const auto& [least, most] : {std::pair{0, 0}, {0, 3}, {2, 20}, {0, 300}, {250, 260}}) {
    Refill(least, most);
    WalkedTagTree expected(mValues);
    std::vector<int> order(mWidth * mHeight);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), mRandom);
    // Whichever leaf comes first also sends the nodes it shares with others, so the order changes
    // the bits of each leaf.
    for (const int block : order) {
      const int x = block % mWidth;
      const int y = block / mWidth;
      BuildLeaf(x, y);
      ASSERT_EQ(BitsOf([&](auto* out) { SendBits(mTree.levels, x, y, out, false); }), expected.Encode(x, y, INT_MAX));
    }
  }
}

TEST_F(PacketHeaderEncoding, PassCountsFollowTableB4) {
  // The counts stand at the edges of the code's ranges. From 37 on, nine ones precede the count
  // less 37 in seven bits: 94 gives 57, or 0111001.
  const std::map<int, std::string> codes{{1, "0"},
                                         {2, "10"},
                                         {3, "1100"},
                                         {5, "1110"},
                                         {6, "111100000"},
                                         {36, "111111110"},
                                         {37, "1111111110000000"},
                                         {94, "1111111110111001"}};
  for (const auto& code : codes)
    EXPECT_EQ(BitsOf([&](auto* out) { SendNumPasssesCode(code.first, out); }), code.second);
}

TEST_F(PacketHeaderEncoding, LblockGrowsAsFarAsTheLengthsNeedAndStays) {
  int lblock = 3;
  EXPECT_EQ(BitsOf([&](auto* out) { SendLengthInfo(5, 1, &lblock, out); }), "0101");
  // Two passes add one bit to Lblock's 3, but 40 needs six. Lblock therefore grows by 2, written
  // 110, and 101000 follows. The next call shows that it stays at 5.
  EXPECT_EQ(BitsOf([&](auto* out) { SendLengthInfo(40, 2, &lblock, out); }), "110101000");
  EXPECT_EQ(BitsOf([&](auto* out) { SendLengthInfo(0, 1, &lblock, out); }), "000000");

  lblock = 3;
  const uint16_t passLengths[] = {4, 20, 9};
  // All three lengths share one Lblock, so the 20 in the middle decides: 110 raises it to 5, then
  // come 00100, 10100 and 01001.
  EXPECT_EQ(BitsOf([&](auto* out) { SendLengthInfo(passLengths, 3, &lblock, out); }), "110001001010001001");
  EXPECT_EQ(lblock, 5);
}

TEST_F(PacketHeaderEncoding, BodyOfALaterLayerSkipsWhatEarlierLayersTook) {
  uint16_t lengths[] = {0, 1, 0, 2, 1, 2, 0, 1, 0, 0};
  CodeBlkLayerInfo firstShares[] = {{lengths + 1, 1, 3, 2}, {}, {lengths + 4, 1, 4, 2}};
  CodeBlkLayerInfo secondShares[] = {{}, {}, {lengths + 1, 1, 1, 2}};
  const __codeblkencinfo__ records[] = {{2, 1, nullptr, nullptr, nullptr, nullptr},  // Of a lower resolution.
                                        {7, 3, lengths, firstShares, nullptr, nullptr},
                                        {7, 3, lengths, secondShares, nullptr, nullptr}};
  Bytes data(16);
  std::iota(data.begin(), data.end(), 0);

  // Each byte's value is its position in the data. The lower resolution owns bytes 0 and 1, the
  // first block the seven from 2 to 8, and the second starts at 9. Layer 0 takes three bytes of
  // the first block, so layer 2 goes on at 5 and then adds byte 9.
  const Bytes expected[] = {{2, 3, 4}, {}, {5, 6, 7, 8, 9}};
  for (int layer = 0; layer < 3; ++layer) {
    // GeneratePacketBody is given no size, so the length found here has to cover what it writes.
    Bytes body(FindPacketBodyLength(1, layer, 1, 3, records, false));
    GeneratePacketBody(1, layer, 1, 3, records, data.data(), body.data(), false);
    EXPECT_EQ(body, expected[layer]);
  }
}

}  // namespace
