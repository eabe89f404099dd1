// Which samples of each band and resolution a strip depends on, and which code-blocks hold them.
//
// One level of 9/7 synthesis reaches four samples to either side. So a resolution that is synthesised over the strip
// and eight samples around it is right for the strip and four around it, which is the low band that the next level
// needs. `strip` and `box` are in the full-size coordinates of the tile-component.
#pragma once

#include "markers/header_records.h"
#include "transform/band_table.h"

// Fills one rectangle for each band of the table, in the coordinates of that band.
void MapImageCoordsToSubBandCoords(int levels, const JP2KRect* strip, JP2KRect* regions, const tag_SubBand* bands);

// The part of resolution `level`, from 1 on, that those rectangles synthesise; and the part of any resolution that
// comes out right.
JP2KRect GetRectForInvWavTransform(const JP2KRect* strip, const JP2KRect* box, int level, int levels);
JP2KRect GetNewResolutionSize(const JP2KRect* strip, const JP2KRect* box, int level, int levels);

// A band's share of one precinct, and its code-blocks, which are never larger than that (ISO/IEC 15444-1 B.6 and B.7).
JP2KImageDims PrecinctSizeOfBand(const __codingparams__& coding, int band);
JP2KImageDims CodeBlkSizeOfBand(const __codingparams__& coding, int band);
// The samples of a slot that any code-block of the tile-component fits into.
int SlotSizeOf(const __codingparams__& coding);
