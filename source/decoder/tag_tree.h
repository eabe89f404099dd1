// The tag trees of packet headers (ISO/IEC 15444-1 B.10.2), decoded one bit at a time.
#pragma once

#include <cstdint>

class JP2KBlkAllocator;

struct TagTreeNode {
  uint16_t value;  // A lower bound until the node is known; its parent's value is one too. It saturates.
  bool known;      // The value is final.
  bool decoded;    // So are those of all the leaves below.
};

struct tag_TagTree {
  TagTreeNode* nodes;  // Level after level, from the leaves to the root, each in raster order.
  int width;           // Of the leaves.
  int height;
};

// For a grid that is not empty. Returns 0.
int CreateEmptyTagTree(tag_TagTree* tree, int width, int height, JP2KBlkAllocator* allocator);
void FreeTagTree(tag_TagTree* tree, JP2KBlkAllocator* allocator);

// Applies a bit to the topmost node above leaf (x, y) that is not yet known. Returns whether the leaf is decoded.
bool UpdateTagTree(tag_TagTree* tree, bool bit, int x, int y);
// The leaf's value if it is decoded, else what it is known to be at least.
int GetCurrValue(int x, int y, const tag_TagTree* tree);
bool GetIsDecodedFlag(int x, int y, const tag_TagTree* tree);
// The level of the node that takes the leaf's next bit. All leaves of its square, 2^level wide, have one lower bound.
int FindOpenLevel(int x, int y, const tag_TagTree* tree);
