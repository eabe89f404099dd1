// Reads main and tile-part headers, and checks every value that the decoder goes on to rely on.
#pragma once

#include "markers/header_records.h"

class JP2KCStmCache;

// Reads a main header up to its first SOT, which is left unread, or a tile-part header from SOT through SOD, whose Psot
// goes to `tilePartLength`. The record comes from InitializeJP2KTileComponentHdr; one for a tile-part also has its
// component count, and may hold the tile's COD, QCD and POC. It keeps whatever was read before a failure.
//
// Returns 0, kJP2KBadHeader, kJP2KOverflow for too large an image or too many tiles, kJP2KBadField, or
// kJP2KNotSupported for packed packet headers. Offsets that describe no canvas throw kJP2KInvalidArgument, as they do
// in a geometry.
int ReadHeader(__JP2KTileComponentHdr__* header, JP2KCStmCache* cache, uint32_t* tilePartLength);

// Skips the segment, if it has one, of a marker that has just been read. Returns 0 or kJP2KBadHeader.
int SkipMarkerSegment(JP2KCStmCache* cache, unsigned int marker);

// Each returns 1 after taking its marker, and 0 if something else comes next. Where the data ends too soon to tell, the
// answer is 1 and nothing is taken.
int ReadSopMarkerSegment(JP2KCStmCache* cache);
int ReadEPHMarker(JP2KCStmCache* cache);
