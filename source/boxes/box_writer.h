// Serialises a file-format record.
#pragma once

#include <cstdint>

#include "jp2k/boxes.h"

class JP2KEncDataMgr;

// Appends every box up to and including the header of the codestream box, whose length is left 0. With a palette, each
// of the last `numExtraChannels` components is mapped to a channel of its own after the palette's.
void WriteFileFormat(JP2KEncDataMgr* out, const JP2KFileFormat* format, uint32_t numExtraChannels);

void WriteFileTypeBox(JP2KEncDataMgr* out);
void WriteJP2KHeader(JP2KEncDataMgr* out, const JP2KFileFormat* format, uint32_t numExtraChannels);
void WriteXMLInfo(JP2KEncDataMgr* out, const JP2KFileFormat* format);
void WriteGMLInfo(JP2KEncDataMgr* out, const JP2KFileFormat* format);
void WriteUUID(JP2KEncDataMgr* out, const JP2KFileFormat* format);
