// Exported writers that the library itself has no use for.
#pragma once

#include <cstdint>

#include "jp2k/options.h"
#include "markers/header_records.h"

class JP2KEncDataMgr;

// Only the low 16 bits of `packetNumber` are written.
void WriteSOPMarkerSegment(JP2KEncDataMgr* out, unsigned int packetNumber);
void WriteEPHMarker(JP2KEncDataMgr* out);

// BuildHeader for the image that the options describe, less the mask of a region of interest. The step sizes, guard
// bits and region shift are those of `coding`.
uint8_t* CreateTileHeader(const __JP2KTileComponentHdr__* /*header*/, bool isMain, int tileIndex, int tilePartIndex,
                          int numTileParts, const JP2KEncOpt* options, const __codingparams__* coding,
                          const JP2KClientData* comment, int bodyLength, int* length);
