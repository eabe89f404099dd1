// The life of the file-format record, which jp2k/boxes.h declares.
#pragma once

#include <cstdint>

#include "jp2k/boxes.h"

// Gives a zeroed record its image header, and empty sub-records for the flags that are already set. Returns 0.
int InitJP2KFileFormat(JP2KFileFormat* format);

// Releases the image header and the channel definition: all that a record made for writing owns.
void FreeJP2KFileFormat(JP2KFileFormat* format);

// Releases everything that the box reader has put into a record, however far it came, but not the record.
void FreeFileFormatAsRead(JP2KFileFormat* format);

// The depths as the writer wants them, in a block that the caller frees: one byte if they are all equal, else
// kDepthsDiffer and a byte for each.
uint8_t* InitializeBitsPerCompData(const int* depths, int count);

// Makes a channel definition of `count` zeroed entries, in place of the one that the record has.
JP2KChannelDefinition* NewChannelDefinition(JP2KFileFormat* format, int count);

// Each releases a sub-record, even a half-built one, with all that hangs on it, and clears the pointer.
void ReleasePalette(JP2KPalette*& palette);
void ReleaseOpacity(JP2KOpacity*& opacity);
void ReleaseGMLData(JP2KGMLData*& gml);

// Releases the two texts, but not the record.
void FreeLabeledXML(JP2KLabeledXML* document);
