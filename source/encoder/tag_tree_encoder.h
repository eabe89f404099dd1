// The tag trees of packet headers (ISO/IEC 15444-1 B.10.2), as the encoder keeps them.
//
// The tree is not walked while a header is written. Each leaf gets a string of the bits that fall to it: those of every
// ancestor that no earlier leaf has taken, then its own. The header writer sends that string, at once or over several
// layers, and notes in the nodes what the decoder can infer so far.
#pragma once

#include <cstdint>

// A code char holds a marker bit, and below it up to this many code bits, the earliest first.
inline constexpr int kCodeBitsPerChar = 7;
inline constexpr int kInlineCodeChars = 15;

struct tag_QuadTreeEncNode {
  int value;       // Of a parent: the least of its children's.
  int knownBound;  // The decoder knows that the value is not below this.
  int taken;       // A child has made this node's string the start of its own.
  uint8_t inlineChars[kInlineCodeChars];
  uint8_t* longChars;  // Holds the string once it has outgrown `inlineChars`; owned.
  int capacity;
  int charsUsed;
  int bitsUsed;  // Of the last char, with its marker. All others are full.
  int bitsSent;
};

struct tag_QuadTreeEncLevel {
  tag_QuadTreeEncNode** rows;
  tag_QuadTreeEncNode* nodes;
  int width;
  int height;
};

// Leaves first. While the tree is filled with a smaller grid than it was made for, the levels above the root are empty.
struct tag_EncQuadTree {
  tag_QuadTreeEncLevel* levels;
  int levelCount;  // As made.
};

// What a packet header keeps for each code-block of a band, as row pointers and the grids that they point into.
struct tag_QuadtreeArray {
  int** firstLayerRows;
  int** zeroPlaneRows;
  int** lblockRows;
  int* firstLayers;
  int* zeroPlanes;
  int* lblocks;
};

// The functions that return an int return 0, and throw if memory runs out. What is half built can be freed.

// Makes a zeroed tree fit for any grid up to this size.
int CreateTree(tag_EncQuadTree* tree, int width, int height);
// Fills a new or reset tree with the x1 - x0 by y1 - y0 `values`, and gives the number of levels that they take.
int InitTree(tag_EncQuadTree* tree, int* levelCount, int x0, int x1, int y0, int y1, const int* const* values);
void ResetQuadTree(tag_EncQuadTree* tree);
void FreeTree(tag_EncQuadTree* tree);

// With `allocate` these make empty levels. Without it they lay out and fill levels that exist.
int CreateQuadTree(const int* const* values, int x0, int x1, int y0, int y1, tag_QuadTreeEncLevel** levels,
                   int* levelCount, bool allocate);
int CreateQuadTreeLevel(tag_QuadTreeEncLevel* level, int width, int height, bool allocate);
int CreateParentQuadTreeLevel(const tag_QuadTreeEncLevel* children, tag_QuadTreeEncLevel* parents, bool allocate);
void InitQuadTreeNode(tag_QuadTreeEncNode* node);
void FreeQuadTree(tag_QuadTreeEncLevel* levels, int levelCount);

void EncodeRootNode(tag_QuadTreeEncLevel* levels, int levelCount);
// Builds the string of a leaf. Leaves must be built in the order in which their first bits are sent. Null `*levels` are
// first made from `values`, for the caller to free.
int QuadtreeEncodeNode(const int* const* values, int x0, int x1, int y0, int y1, tag_QuadTreeEncLevel** levels,
                       int* levelCount, int x, int y);

// Notes that the decoder knows a leaf's value to be at least `bound`, and what follows from that for other nodes.
void UpdateEncQuadTree(tag_QuadTreeEncLevel* levels, int levelCount, int row, int column, int bound);
// Whether the decoder knows already that a leaf's value exceeds `threshold`; `*bound` is then what it knows, else -1.
bool ShouldKeepSilent(const tag_QuadTreeEncLevel* levels, int levelCount, int row, int column, int threshold,
                      int* bound);

int GetNumCharsUsed(int row, int column, const tag_QuadTreeEncLevel* level);
int GetNumBitsUsed(int row, int column, const tag_QuadTreeEncLevel* level);
int GetNumBitsSent(int row, int column, const tag_QuadTreeEncLevel* level);
uint8_t GetCodeChar(int row, int column, int index, const tag_QuadTreeEncLevel* level);
void UpdateBitsSent(int count, int column, int row, tag_QuadTreeEncLevel* level);

// Zeroed grids of up to this size. Whoever fills them sets the row pointers.
int InitPlanes(tag_QuadtreeArray* grids, int width, int height);
void ResetPlanes(tag_QuadtreeArray* grids, int width, int height);
void FreePlanes(tag_QuadtreeArray* grids);
