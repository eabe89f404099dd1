/*
 * Decides which components are written and derives from that their count, their list and the
 * number of tile-parts.
 */
#include "encoder/written_components.h"

bool IsWritten(const JP2KEncOpt& options, int component) {
  if (IsColorChannel(options, component)) return true;
  // The transparency channel needs both codeExtraChannels and codeTransparency; other extra
  // channels need only the first.
  if (options.codeExtraChannels == 0 || IsRoiChannel(options, component)) return false;
  return !IsTransparencyChannel(options, component) || options.codeTransparency != 0;
}

int CountWrittenComponents(const JP2KEncOpt& options, int numComponents) {
  int count = 0;
  for (int component = 0; component < numComponents; ++component) count += IsWritten(options, component) ? 1 : 0;
  return count;
}

ScratchArray<int> ListWrittenComponents(const JP2KEncOpt& options, int numComponents) {
  // Counting first gives the exact size. If components 0, 1, 2 and 4 are written, the list holds 4
  // at index 3.
  ScratchArray<int> written(CountWrittenComponents(options, numComponents));
  int count = 0;
  for (int component = 0; component < numComponents; ++component) {
    if (IsWritten(options, component)) written[count++] = component;
  }
  return written;
}

int TilePartsPerTile(const JP2KEncOpt& options, int numComponents, int order) {
  switch (order) {
    case kJP2KOrderLRCP: return options.layers;
    case kJP2KOrderRLCP: return options.levels + 1;
    case kJP2KOrderCPRL: return CountWrittenComponents(options, numComponents);
    default: return -1;
  }
}
