// Reads the boxes in front of the codestream into a file-format record.
#pragma once

#include <cstdint>

#include "jp2k/boxes.h"

class JP2KCStmCache;

// `format` comes from InitJP2KFileFormat, and is released with FreeFileFormatAsRead whatever the outcome. Success is
// kJP2KAtCodestream, with the cache on the first byte of the first codestream. The failures are kJP2KBadBox (also for
// a box that runs past the box that holds it, or past the end of the data), kJP2KBadBoxHeader, kJP2KBadBoxLength and
// kJP2KMissingImageHeader.
int ReadFileFormat(JP2KFileFormat* format, JP2KCStmCache* cache, int* /*unused*/);

// Each reads the contents of a box whose header has been read, and returns 0 or one of those failures. The length of
// the resolution box is that with a header of kBoxHeaderSize.
int ReadJP2KSignature(uint64_t length, uint32_t headerLength, JP2KCStmCache* cache);
int ReadFileTypeInfo(uint64_t length, uint32_t headerLength, JP2KCStmCache* cache);
int ReadResolutionBox(uint64_t length, JP2KFileFormat* format, JP2KCStmCache* cache);
