/*
 * Builds, for each leaf of a tag tree, the bits that a packet header has to send for it, and
 * tracks what the decoder can already infer. A tree is allocated once at its largest size, then
 * filled by InitTree, which lays out the levels, takes the minima upwards and writes the root's
 * string. QuadtreeEncodeNode then hands strings down from parent to leaf, once for each leaf. The
 * tree must be reset before it is filled again.
 */
#include "encoder/tag_tree_encoder.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "base/memory.h"
#include "base/numeric.h"
#include "jp2k/result.h"

namespace {

using Node = tag_QuadTreeEncNode;
using Level = tag_QuadTreeEncLevel;

constexpr uint8_t kEmptyChar = 1;  // Only the marker.
constexpr int kBitsOfFullChar = kCodeBitsPerChar + 1;

uint8_t* CharsOf(Node& node) { return node.longChars != nullptr ? node.longChars : node.inlineChars; }

void AppendChar(Node& node, uint8_t codeChar) {
  if (node.charsUsed == node.capacity) {
    // The old string is copied before it is released, since CharsOf may still point to it. The
    // first growth moves 15 inline chars to an array of 30.
    auto* grown = NewZeroed<uint8_t>(2 * node.capacity);
    std::copy_n(CharsOf(node), node.charsUsed, grown);
    Release(node.longChars);
    node.longChars = grown;
    node.capacity *= 2;
  }
  CharsOf(node)[node.charsUsed++] = codeChar;
  // The marker is the highest set bit, so its position gives the bits in use: binary 101 is the
  // marker with the code bits 0 and 1, which makes 3.
  node.bitsUsed = LeftMostOne(codeChar);
}

void AppendBit(Node& node, int bit) {
  // A new char is begun only when another bit arrives, so a full string does not end in an empty
  // char.
  if (node.bitsUsed == kBitsOfFullChar) AppendChar(node, kEmptyChar);
  uint8_t& last = CharsOf(node)[node.charsUsed - 1];
  last = static_cast<uint8_t>(last << 1 | bit);
  ++node.bitsUsed;
}

// Each 0 raises the bound by one, and the 1 says that the bound is the value.
void AppendSegment(Node& node, int parentValue) {
  // From a parent's 1 to a value of 3 the bits are 0, 0, 1. If the two are equal, the 1 stands
  // alone.
  for (int bound = parentValue; bound < node.value; ++bound) AppendBit(node, 0);
  AppendBit(node, 1);
}

void CopyString(Node& from, Node& to) {
  // Starting from no chars also drops the lone marker that InitQuadTreeNode put there.
  to.charsUsed = 0;
  for (int index = 0; index < from.charsUsed; ++index) AppendChar(to, CharsOf(from)[index]);
}

// The node of level `k` on the path from a leaf to the root.
Node& PathNode(const Level* levels, int k, int row, int column) { return levels[k].rows[row >> k][column >> k]; }

// Visits the up to four nodes of `children` that lie under a node of the level above.
template <class Visit>
void ForEachChild(const Level& children, int parentRow, int parentColumn, Visit visit) {
  // At an odd edge a parent has fewer children: with 5 columns, parent column 2 has only column 4.
  const int endRow = std::min(2 * parentRow + 2, children.height);
  const int endColumn = std::min(2 * parentColumn + 2, children.width);
  for (int row = 2 * parentRow; row < endRow; ++row) {
    for (int column = 2 * parentColumn; column < endColumn; ++column) visit(children.rows[row][column]);
  }
}

void RaiseBound(Node& node, int bound) {
  // A bound only rises, and one that exceeds the node's value is ignored rather than cut down to
  // it.
  if (node.knownBound < bound && bound <= node.value) node.knownBound = bound;
}

void ResetNodes(Level& level) {
  for (int index = 0; index < level.width * level.height; ++index) {
    Release(level.nodes[index].longChars);
    InitQuadTreeNode(&level.nodes[index]);
  }
}

}  // namespace

// Overwrites `longChars` without freeing it, so ResetNodes releases it first.
void InitQuadTreeNode(Node* node) {
  *node = {};
  // The largest int lets any child's value replace it when the minimum is taken.
  node->value = INT_MAX;
  // Must be set before AppendChar, which would take a capacity of 0 for a full array. The marker
  // appended next gives AppendBit a last char to work on.
  node->capacity = kInlineCodeChars;
  AppendChar(*node, kEmptyChar);
}

int CreateQuadTreeLevel(Level* level, int width, int height, bool allocate) {
  if (allocate) {
    level->rows = NewZeroed<Node*>(height);
    level->nodes = NewZeroed<Node>(CheckedSize(width, height));
  }
  // Set only once both arrays exist, so that after a failed allocation FreeQuadTree finds no nodes
  // to visit.
  level->width = width;
  level->height = height;
  // The rows are packed anew for each grid: 5 columns in a level made for 8 start at nodes 0, 5,
  // 10 and so on.
  for (int row = 0; row < height; ++row) level->rows[row] = level->nodes + ptrdiff_t{row} * width;
  ResetNodes(*level);
  return kJP2KOk;
}

int CreateParentQuadTreeLevel(const Level* children, Level* parents, bool allocate) {
  // Rounding up gives a lone last row or column a parent too: 5 by 3 children get 3 by 2 parents.
  CreateQuadTreeLevel(parents, CeilDiv(children->width, 2), CeilDiv(children->height, 2), allocate);
  if (allocate) return kJP2KOk;
  for (int row = 0; row < parents->height; ++row) {
    for (int column = 0; column < parents->width; ++column) {
      int& least = parents->rows[row][column].value;
      ForEachChild(*children, row, column, [&](const Node& child) { least = std::min(least, child.value); });
    }
  }
  return kJP2KOk;
}

int CreateQuadTree(const int* const* values, int x0, int x1, int y0, int y1, Level** levels, int* levelCount,
                   bool allocate) {
  const int width = x1 - x0;
  const int height = y1 - y0;
  const int count = 1 + LOG2(std::max(width, height));
  if (allocate) *levels = NewZeroed<Level>(count);
  *levelCount = count;

  Level* leaves = *levels;
  CreateQuadTreeLevel(leaves, width, height, allocate);
  // When allocating, `values` is not read and may be null, as CreateTree passes it.
  for (int row = 0; row < height && !allocate; ++row) {
    for (int column = 0; column < width; ++column) leaves->rows[row][column].value = values[row][column];
  }
  for (int k = 1; k < count; ++k) CreateParentQuadTreeLevel(&leaves[k - 1], &leaves[k], allocate);
  return kJP2KOk;
}

int CreateTree(tag_EncQuadTree* tree, int width, int height) {
  return CreateQuadTree(nullptr, 0, width, 0, height, &tree->levels, &tree->levelCount, true);
}

int InitTree(tag_EncQuadTree* tree, int* levelCount, int x0, int x1, int y0, int y1, const int* const* values) {
  // A smaller grid may need fewer levels. Those left over must be empty, or a later reset would
  // visit nodes by an outdated layout.
  for (int k = 0; k < tree->levelCount; ++k) tree->levels[k].width = tree->levels[k].height = 0;
  CreateQuadTree(values, x0, x1, y0, y1, &tree->levels, levelCount, false);
  EncodeRootNode(tree->levels, *levelCount);
  return kJP2KOk;
}

// Visits only the nodes of the current layout. It has to run before InitTree changes that layout,
// or long strings outside the new one would no longer be found and freed.
void ResetQuadTree(tag_EncQuadTree* tree) {
  for (int k = 0; k < tree->levelCount; ++k) ResetNodes(tree->levels[k]);
}

void FreeQuadTree(Level* levels, int levelCount) {
  for (int k = 0; k < levelCount; ++k) {
    // Frees the long strings while the nodes that own them still exist.
    ResetNodes(levels[k]);
    Release(levels[k].nodes);
    Release(levels[k].rows);
  }
  Release(levels);
}

void FreeTree(tag_EncQuadTree* tree) {
  FreeQuadTree(tree->levels, tree->levelCount);
  *tree = {};
}

// The root has no parent, so its segment counts up from 0. In a tree of one level this is already
// the leaf's whole string.
void EncodeRootNode(Level* levels, int levelCount) { AppendSegment(levels[levelCount - 1].nodes[0], 0); }

int QuadtreeEncodeNode(const int* const* values, int x0, int x1, int y0, int y1, Level** levels, int* levelCount, int x,
                       int y) {
  if (*levels == nullptr) {
    // Two passes are needed, because the allocating one leaves the values unset.
    CreateQuadTree(values, x0, x1, y0, y1, levels, levelCount, true);
    CreateQuadTree(values, x0, x1, y0, y1, levels, levelCount, false);
    EncodeRootNode(*levels, *levelCount);
  }
  // Goes from the root down, so a parent's string is complete before a child copies it. A leaf is
  // never marked as taken, so building it twice would append its segment twice.
  for (int k = *levelCount - 2; k >= 0; --k) {
    Node& node = PathNode(*levels, k, y, x);
    if (node.taken != 0) continue;  // Its bits have gone to an earlier leaf.
    Node& parent = PathNode(*levels, k + 1, y, x);
    // Only the first child inherits the string. With leaves 2 and 1 under a root of 1, the root
    // has 01, the first leaf gets 0101 and the second just 1.
    if (parent.taken == 0) CopyString(parent, node);
    parent.taken = 1;
    AppendSegment(node, parent.value);
  }
  return kJP2KOk;
}

void UpdateEncQuadTree(Level* levels, int levelCount, int row, int column, int bound) {
  RaiseBound(levels[0].rows[row][column], bound);
  for (int k = 1; k < levelCount; ++k) {
    Node& node = PathNode(levels, k, row, column);
    RaiseBound(node, bound);
    // A parent's value is the least of its children's, so its bound holds for all of them. With
    // leaves 2 and 1, a bound of 1 on the first also raises the root and the second leaf to 1,
    // while a bound of 2 stays with the first.
    ForEachChild(levels[k - 1], row >> k, column >> k, [&](Node& child) { RaiseBound(child, node.knownBound); });
  }
}

bool ShouldKeepSilent(const Level* levels, int levelCount, int row, int column, int threshold, int* bound) {
  for (int k = 0; k < levelCount; ++k) {
    *bound = PathNode(levels, k, row, column).knownBound;
    // An ancestor's bound serves as well, since no leaf below it has a smaller value.
    if (*bound > threshold) return true;
  }
  *bound = -1;
  return false;
}

int GetNumCharsUsed(int row, int column, const Level* level) { return level->rows[row][column].charsUsed; }

int GetNumBitsUsed(int row, int column, const Level* level) { return level->rows[row][column].bitsUsed; }

int GetNumBitsSent(int row, int column, const Level* level) { return level->rows[row][column].bitsSent; }

uint8_t GetCodeChar(int row, int column, int index, const Level* level) {
  return CharsOf(level->rows[row][column])[index];
}

// Takes the column before the row, unlike the getters above.
void UpdateBitsSent(int count, int column, int row, Level* level) { level->rows[row][column].bitsSent += count; }

int InitPlanes(tag_QuadtreeArray* grids, int width, int height) {
  for (int*** rows : {&grids->firstLayerRows, &grids->zeroPlaneRows, &grids->lblockRows}) {
    *rows = NewZeroed<int*>(height);
  }
  for (int** grid : {&grids->firstLayers, &grids->zeroPlanes, &grids->lblocks}) {
    *grid = NewZeroed<int>(CheckedSize(width, height));
  }
  return kJP2KOk;
}

// Afterwards the row pointers are null and must be set again before the grids are read through
// them.
void ResetPlanes(tag_QuadtreeArray* grids, int width, int height) {
  for (int** rows : {grids->firstLayerRows, grids->zeroPlaneRows, grids->lblockRows}) {
    std::fill_n(rows, height, nullptr);
  }
  for (int* grid : {grids->firstLayers, grids->zeroPlanes, grids->lblocks}) std::fill_n(grid, width * height, 0);
}

void FreePlanes(tag_QuadtreeArray* grids) {
  for (int*** rows : {&grids->firstLayerRows, &grids->zeroPlaneRows, &grids->lblockRows}) Release(*rows);
  for (int** grid : {&grids->firstLayers, &grids->zeroPlanes, &grids->lblocks}) Release(*grid);
}
