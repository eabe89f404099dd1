#include "decoder/tag_tree.h"

#include <algorithm>

#include "base/memory.h"
#include "base/safe_math.h"
#include "jp2k/result.h"

namespace {

// The node at which the decoding of a leaf stands. A bound reaches a node only when its turn comes, so that no bit
// costs more than one path through the tree.
struct OpenNode {
  TagTreeNode* node;
  int level;
  int bound;
};

OpenNode FindOpenNode(const tag_TagTree& tree, int x, int y) {
  TagTreeNode* nodes = tree.nodes;
  int width = tree.width;
  int height = tree.height;
  for (int level = 0;; ++level) {
    TagTreeNode* node = &nodes[(y >> level) * width + (x >> level)];
    if (width == 1 && height == 1) return {node, level, node->value};
    nodes += width * height;
    width = CeilShift(width, 1);
    height = CeilShift(height, 1);
    const TagTreeNode& parent = nodes[(y >> (level + 1)) * width + (x >> (level + 1))];
    if (parent.known) return {node, level, std::max(node->value, parent.value)};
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
  *open.node = {static_cast<uint16_t>(std::min<int>(open.bound + !bit, UINT16_MAX)), bit};
  return bit && open.level == 0;
}

int GetCurrValue(int x, int y, const tag_TagTree* tree) { return FindOpenNode(*tree, x, y).bound; }

bool GetIsDecodedFlag(int x, int y, const tag_TagTree* tree) { return tree->nodes[y * tree->width + x].known; }

int FindOpenLevel(int x, int y, const tag_TagTree* tree) { return FindOpenNode(*tree, x, y).level; }
