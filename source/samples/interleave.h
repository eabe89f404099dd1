// Packs the planes of several components into one buffer, pixel by pixel.
#pragma once

#include <cstdint>

#include "buffers/buffer.h"

// Returns a new, unlocked buffer and clears *error, or throws kJP2KOutOfMemory. Planes and result are laid out as
// samples/packed_samples.h says; depths that differ are packed. Where several planes are all 8 or all 16 bits deep, the
// pointers in `planes` are left behind their last samples.
JP2KBufID_I* JP2KInterleaveData(const uint8_t** planes, unsigned int numComponents, int* error, const uint8_t* depths,
                                unsigned int width, unsigned int height);
