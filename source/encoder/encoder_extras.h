// Operations on the encoder's tag trees that the library itself never calls.
#pragma once

#include "encoder/tag_tree_encoder.h"

struct tag_QuadTreeAndPlanes {
  tag_QuadtreeArray* grids;
  tag_EncQuadTree* tree;
};

// InitTree on the tree, which exists, and InitPlanes for grids of the same size.
int InitQuadtreeAndPlanes(tag_QuadTreeAndPlanes* both, int* levelCount, int x0, int x1, int y0, int y1,
                          const int* const* values);
void ResetQuadTreeAndPlanes(tag_QuadTreeAndPlanes* both, int width, int height);
void FreeQuadTreeAndPlanes(tag_QuadTreeAndPlanes* both);
// Does nothing.
void UpdateEncQuadTreeAfterKeepingSilent(tag_QuadTreeEncLevel* levels, int levelCount, int row, int column, int bound);
