// The results that compression leaves of a tile.
#pragma once

struct IJP2KImage;

bool HoldsResults(const IJP2KImage& image, int tile);
// Both leave the tiles as they were before compression, and the image without a rate allocation.
void DropResults(IJP2KImage& image, int tile);
void DropAllResults(IJP2KImage& image);
