// What previews and the zoom have in common.
#pragma once

#include "buffers/buffer.h"
#include "jp2k/geometry.h"

struct IJP2KImage;
struct IJP2KTileComponent;

// The value that white has in their output: 255 at 8 bits, and half the range of any other depth.
constexpr int PreviewMaximum(int depth) { return depth == 8 ? 255 : 1 << (depth - 1); }

// A region counted from the corner of a tile-component. Throws kJP2KInvalidArgument if it is empty or does not lie
// inside.
JP2KRect RegionWithin(const IJP2KTileComponent& tileComponent, const JP2KRect& region);

// The host's samples of an extra channel to preview, or of bytes to zoom. Whatever the callback reports, its failure is
// thrown as kJP2KOutOfMemory.
OwnedBuffer FetchSamplesToShow(const IJP2KImage& image, int tile, int component);
