// Which components go into the codestream, and into how many tile-parts a tile is cut.
#pragma once

#include "base/scope_guards.h"
#include "options/options.h"

inline bool IsRoiChannel(const JP2KEncOpt& options, int component) {
  return options.hasROI != 0 && component == options.roiComponent;
}
inline bool IsColorChannel(const JP2KEncOpt& options, int component) { return component < CountColorChannels(options); }
inline bool IsExtraChannel(const JP2KEncOpt& options, int component) {
  return !IsColorChannel(options, component) && !IsRoiChannel(options, component);
}
inline bool IsTransparencyChannel(const JP2KEncOpt& options, int component) {
  return options.hasTransparency != 0 && component == options.transparencyComponent &&
         IsExtraChannel(options, component);
}

// All but the mask of a region are compressed, because the host may yet ask for them or for their size.
inline int CountCompressedComponents(const JP2KEncOpt& options, int numComponents) {
  return options.hasROI != 0 ? numComponents - 1 : numComponents;
}

// The colour channels always; the others, but for the mask of a region, as the options ask.
bool IsWritten(const JP2KEncOpt& options, int component);
int CountWrittenComponents(const JP2KEncOpt& options, int numComponents);
// In ascending order. A component's place in this list is its index in the codestream.
ScratchArray<int> ListWrittenComponents(const JP2KEncOpt& options, int numComponents);

// One for each layer in LRCP, each resolution in RLCP, each written component in CPRL; -1 for the other orders, which
// are not written. A tile with empty resolutions may have fewer in RLCP.
int TilePartsPerTile(const JP2KEncOpt& options, int numComponents, int order);
