#include "decoder/tag_tree.h"

#include <string>

#include "support/fixture.h"

namespace {

using TagTreeDecoderTest = HostTest;

// A tree of 3 x 2, 2 x 1 and 1 x 1 nodes (ISO/IEC 15444-1 B.10.2). The root is 1, and its children are 1 and 2.
TEST_F(TagTreeDecoderTest, EachLeafTakesOnlyTheBitsThatItsNeighboursHaveLeft) {
  const std::pair<std::string, int> leaves[] = {{"0111", 1}, {"001", 3}, {"011", 2}, {"01", 2}, {"01", 2}, {"001", 4}};
  tag_TagTree tree{};
  CreateEmptyTagTree(&tree, 3, 2, nullptr);
  const TagTreeNode& root = tree.nodes[6 + 2];
  for (int i = 0; i < 6; ++i) {
    EXPECT_FALSE(root.decoded);
    const auto& [bits, value] = leaves[i];
    for (size_t k = 0; k < bits.size(); ++k) {
      EXPECT_EQ(UpdateTagTree(&tree, bits[k] == '1', i % 3, i / 3), k + 1 == bits.size()) << "leaf " << i;
    }
    EXPECT_EQ(GetCurrValue(i % 3, i / 3, &tree), value) << "leaf " << i;
  }
  EXPECT_TRUE(root.decoded);
  FreeTagTree(&tree, nullptr);
}

}  // namespace
