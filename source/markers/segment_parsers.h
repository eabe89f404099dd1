// The parameters of each marker segment, checked and put into a header record. Where a segment may stand is the
// business of ReadHeader. Each function returns 0 or one of its codes.
#pragma once

#include "markers/header_records.h"
#include "markers/segment.h"

int ParseSIZ(Segment& segment, __JP2KTileComponentHdr__& header);
int ParseCOD(Segment& segment, __JP2KTileComponentHdr__& header);
int ParseCOC(Segment& segment, __JP2KTileComponentHdr__& header);
// `numBands` receives the number of bands for which the segment lists a value.
int ParseQCD(Segment& segment, __JP2KTileComponentHdr__& header, int* numBands);
int ParseQCC(Segment& segment, __JP2KTileComponentHdr__& header, int* numBands);
int ParseRGN(Segment& segment, __JP2KTileComponentHdr__& header);
int ParsePOC(Segment& segment, __JP2KTileComponentHdr__& header);
int ParseCOM(Segment& segment, __JP2KTileComponentHdr__& header);
int ParseSOT(Segment& segment, __JP2KTileComponentHdr__& header, uint32_t* tilePartLength);
