// The steps from a tile-component's samples to its coefficients, which a preview takes exactly as compression does.
#pragma once

#include "base/scope_guards.h"
#include "jp2k/library.h"
#include "jp2k/options.h"
#include "transform/band_table.h"
#include "transform/roi_mask.h"

struct IJP2KImage;

// The host's samples of a mask, which are `depth` bits deep, as one byte each: not 0 inside the region.
ScratchArray<signed char> UnpackRoiMask(JP2KBufID_I* samples, int width, int height, int depth);
// The same for a tile of the image's mask channel.
ScratchArray<signed char> FetchRoiMask(IJP2KImage& image, int tile);

// The share of the allowed error that a colour channel gets: less than 1 for the three outputs of the ICT.
float ComponentWeight(const JP2KEncOpt& options, int component);

// The steps that `options` give an irreversible tile-component, or unit steps for a reversible one. Without rate
// allocation they follow the quality, unless there is a region, whose background is then coarsened block by block.
void ChooseQuantization(const JP2KEncOpt& options, const JP2KRect& box, int depth, float componentWeight,
                        int* exponents, int* mantissas);

struct ForwardTransformJob {
  JP2KRect box;
  int levels;
  int depth;
  bool irreversible;
  void* samples;   // Floats if irreversible, else ints, row after row; they become the coefficients.
  void* scratch;   // WaveletScratchSize samples.
  int* exponents;  // The 9/7 transform quantises by these; the 5/3 transform sets them to unit steps.
  int* mantissas;
  RoiMasks roi;
  tag_SubBand* bands;  // Filled by the 9/7 transform alone.
};
void RunForwardTransform(const ForwardTransformJob& job);
