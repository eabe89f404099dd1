// Companions of the coding passes that work sample by sample or on several encoders. The library needs none of them.
#pragma once

#include <cstdint>

#include "tier1/sig_plane.h"

class JP2KArithEncoder;
class JP2KEncDataMgr;

// Resets the contexts of each encoder and starts a codeword in it.
void ReInitEncoders(JP2KArithEncoder* first, JP2KArithEncoder* second, JP2KArithEncoder* third);
// Appends the bytes of the second, the third and the first encoder to `sink`, which may be one of theirs.
int concatenateEncodedStreams(const JP2KArithEncoder* first, const JP2KArithEncoder* second,
                              const JP2KArithEncoder* third, JP2KEncDataMgr* sink);

// Takes bit `plane` of each magnitude off its value, and adds the change in distortion to `distortion`.
void computeDistortionIteratively(const uint32_t* const* magnitudes, float* const* values,
                                  const __jp2ksigplane32__* /*visited*/, int plane, int width, int height,
                                  float* distortion, float weight, float step);
// The distortion of a code-block that is cut within `plane`. After pass 'C' every sample has its bit of that plane,
// after any other only those in `visited` do.
void computeDistortionForPass(const uint32_t* const* magnitudes, const __jp2ksigplane32__* visited, unsigned int plane,
                              unsigned int /*topPlane*/, unsigned int width, unsigned int height, double* distortion,
                              double* /*previous*/, float weight, float step, float offset, char pass);

// The index into the significance tables of the sample in `row`, from the words of its own and the adjacent columns.
void createSignificanceContext(unsigned int west, unsigned int own, unsigned int east, int row, int /*column*/,
                               unsigned int* index);
// The index into the sign table, from that index and the signs of the significant samples.
void createSignContext(unsigned int west, unsigned int own, unsigned int east, unsigned int significanceIndex, int row,
                       int column, unsigned int* index);
void createSignContext(const __jp2ksigplane32__* significantSigns, unsigned int significanceIndex, int row, int column,
                       unsigned int* index);
