// What previews and the zoom have in common.
#pragma once

#include "jp2k/geometry.h"

struct IJP2KTileComponent;

// The value that white has in their output: 255 at 8 bits, and half the range of any other depth.
constexpr int PreviewMaximum(int depth) { return depth == 8 ? 255 : 1 << (depth - 1); }

// A region counted from the corner of a tile-component. Throws kJP2KInvalidArgument if it is empty or does not lie
// inside.
JP2KRect RegionWithin(const IJP2KTileComponent& tileComponent, const JP2KRect& region);
