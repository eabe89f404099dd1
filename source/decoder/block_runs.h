// Hands runs of a code-block's pending passes to the block decoder. However they are divided, the coefficients are
// those of one run over all the bytes.
#pragma once

#include "decoder/code_block.h"

// Decodes `numPasses` passes, which end with a bit-plane, while more bytes may still come, if that saves memory.
// Returns how many leftover bytes it has consumed, and moves the passes from pending to decoded.
int DecodeEarlyRun(__codeblkdecinfo__* block, const CodeBlkSite& site, int numPasses);

// Decodes all pending passes from their `length` bytes, and undoes the shift of a region of interest.
void DecodeLastRun(__codeblkdecinfo__* block, const CodeBlkSite& site, const uint8_t* bytes, int length);

void FreeResumeState(__codeblkdecinfo__* block);

// The bit-planes of a band without the shift of a region of interest (ISO/IEC 15444-1 equation E-2).
int MagnitudePlanesOf(const JP2KDecodeParams& params, int band);
