// Serialises header records.
#pragma once

#include "markers/header_records.h"

class JP2KEncDataMgr;

void WriteSOCAndSIZMarkerSegs(const __JP2KTileComponentHdr__* header, JP2KEncDataMgr* out);

// Appends a main header, or a tile-part header from SOT through SOD with Psot filled in, and returns 0. Only what the
// `has` flags announce is read, and of that only POC and COM go into a tile's later tile-parts.
int WriteHeader(const __JP2KTileComponentHdr__* header, JP2KEncDataMgr* out);
