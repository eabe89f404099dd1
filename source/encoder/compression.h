// The step that compressing a single tile and writing tile by tile have in common.
#pragma once

struct IJP2KImage;

// Compresses the first tile that has not been compressed yet. It reports no progress and cannot be cancelled.
void CompressNextTile(IJP2KImage& image);
