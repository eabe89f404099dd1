#include "decoder/tag_tree.h"

#include <algorithm>

#include "base/memory.h"
#include "base/safe_math.h"
#include "jp2k/result.h"

namespace {

struct Level {
  TagTreeNode& At(int x, int y) const { return nodes[y * width + x]; }
  bool IsRoot() const { return width == 1 && height == 1; }
  Level Above() const { return {nodes + width * height, CeilShift(width, 1), CeilShift(height, 1)}; }

  TagTreeNode* nodes;
  int width;
  int height;
};

Level LeavesOf(const tag_TagTree& tree) { return {tree.nodes, tree.width, tree.height}; }

// The node at which the decoding of a leaf stands, and the least that its value can be.
struct OpenNode {
  TagTreeNode* node;
  int level;
  int bound;
};

OpenNode FindOpenNode(const tag_TagTree& tree, int x, int y) {
  Level level = LeavesOf(tree);
  for (int index = 0;; ++index, x >>= 1, y >>= 1) {
    TagTreeNode& node = level.At(x, y);
    if (level.IsRoot()) return {&node, index, node.value};
    level = level.Above();
    const TagTreeNode& parent = level.At(x >> 1, y >> 1);
    if (parent.known) return {&node, index, std::max(node.value, parent.value)};
  }
}

// Raises the bound of a node and of all below it. Those learn of it only when their turn comes, so that no bit costs
// more than one path through the tree.
void IncrementTagTreeNodes(const OpenNode& open) {
  open.node->value = static_cast<uint16_t>(std::min<int>(open.bound + 1, UINT16_MAX));
}

// Whether the up to four children of node (x, y) of the next level are decoded.
bool ChildrenAreDecoded(const Level& children, int x, int y) {
  const int right = std::min(2 * x + 1, children.width - 1);
  const int bottom = std::min(2 * y + 1, children.height - 1);
  return children.At(right, bottom).decoded && children.At(2 * x, bottom).decoded &&
         children.At(right, 2 * y).decoded && children.At(2 * x, 2 * y).decoded;
}

// Marks leaf (x, y) as decoded, and the nodes above it that were waiting only for that one.
void PropagateTagTreeDecodedFlags(const tag_TagTree& tree, int x, int y) {
  for (Level level = LeavesOf(tree);; level = level.Above(), x >>= 1, y >>= 1) {
    level.At(x, y).decoded = true;
    if (level.IsRoot() || !ChildrenAreDecoded(level, x >> 1, y >> 1)) return;
  }
}

}  // namespace

int CreateEmptyTagTree(tag_TagTree* tree, int width, int height, JP2KBlkAllocator* allocator) {
  int64_t count = 1;
  for (int level = 0; CeilShift(std::max(width, height), level) > 1; ++level) {
    count += int64_t{CeilShift(width, level)} * CeilShift(height, level);
  }
  *tree = {NewZeroed<TagTreeNode>(count, allocator), width, height};
  return kJP2KOk;
}

void FreeTagTree(tag_TagTree* tree, JP2KBlkAllocator* allocator) {
  if (tree != nullptr) Release(tree->nodes, allocator);
}

bool UpdateTagTree(tag_TagTree* tree, bool bit, int x, int y) {
  const OpenNode open = FindOpenNode(*tree, x, y);
  if (bit) {
    open.node->value = static_cast<uint16_t>(open.bound);
    open.node->known = true;
    if (open.level == 0) PropagateTagTreeDecodedFlags(*tree, x, y);
  } else {
    IncrementTagTreeNodes(open);
  }
  return GetIsDecodedFlag(x, y, tree);
}

int GetCurrValue(int x, int y, const tag_TagTree* tree) { return FindOpenNode(*tree, x, y).bound; }

bool GetIsDecodedFlag(int x, int y, const tag_TagTree* tree) { return LeavesOf(*tree).At(x, y).decoded; }

int FindOpenLevel(int x, int y, const tag_TagTree* tree) { return FindOpenNode(*tree, x, y).level; }
