// The offsets that move a coefficient from the bottom of the interval that its decoded bits allow to within it.
#pragma once

#include "tier1/block_decoder.h"

// Writes the reconstruction value of every significant sample, given the pass that would come next.
void Reconstruct(const BlockDecodeJob& job, int nextBitPlane, int nextPassType);

// Turns reconstruction values back into running values, where one array serves as both.
void RemoveOffsets(const BlockDecodeJob& job, int nextBitPlane);
