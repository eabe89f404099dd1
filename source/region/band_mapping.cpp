/*
 * Scales a strip down to the size of a band or resolution, widens it by a filter margin and clips
 * it to what exists there. The margins derive from one constant, so band parts and synthesis areas
 * change together. The size functions depend on the coding parameters alone, and nothing here
 * keeps state.
 */
#include "region/band_mapping.h"

#include <algorithm>

namespace {

constexpr int kFilterReach = 4;

JP2KRect Grown(const JP2KRect& rect, int margin, const JP2KRect& bounds) {
  return Intersection({rect.x0 - margin, rect.y0 - margin, rect.x1 + margin, rect.y1 + margin}, bounds);
}

}  // namespace

void MapImageCoordsToSubBandCoords(int levels, const JP2KRect* strip, JP2KRect* regions, const tag_SubBand* bands) {
  for (int band = 0; band < NumBands(levels); ++band) {
    regions[band] = Grown(BandRect(*strip, levels, band), kFilterReach, RectOfBand(bands[band]));
  }
}

JP2KRect GetRectForInvWavTransform(const JP2KRect* strip, const JP2KRect* box, int level, int levels) {
  return Grown(Reduced(*strip, levels - level), 2 * kFilterReach, Reduced(*box, levels - level));
}

JP2KRect GetNewResolutionSize(const JP2KRect* strip, const JP2KRect* box, int level, int levels) {
  return Grown(Reduced(*strip, levels - level), kFilterReach, Reduced(*box, levels - level));
}

JP2KImageDims PrecinctSizeOfBand(const __codingparams__& coding, int band) {
  const int level = ResolutionOfBand(band);
  // Above level 0 a band holds half its resolution each way: an exponent of 8 gives 128 there, but
  // 256 at level 0.
  const int halving = level == 0 ? 0 : 1;
  return {1 << (coding.precinctWidthExps[level] - halving), 1 << (coding.precinctHeightExps[level] - halving)};
}

JP2KImageDims CodeBlkSizeOfBand(const __codingparams__& coding, int band) {
  const JP2KImageDims precinct = PrecinctSizeOfBand(coding, band);
  return {std::min(precinct.width, 1 << coding.codeBlockWidthExp),
          std::min(precinct.height, 1 << coding.codeBlockHeightExp)};
}

int SlotSizeOf(const __codingparams__& coding) {
  // The maxima are taken separately, since the widest and the highest block may belong to
  // different levels: 64x16 and 32x64 need 64x64.
  JP2KImageDims slot{};
  for (int level = 0; level <= coding.levels; ++level) {
    const JP2KImageDims block = CodeBlkSizeOfBand(coding, FirstBandOf(level));
    slot = {std::max(slot.width, block.width), std::max(slot.height, block.height)};
  }
  return slot.width * slot.height;
}
