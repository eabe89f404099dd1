// The boxes that describe the image, as they stand inside 'jp2h' and 'jplh'. Each function reads the contents of one,
// in place of what an earlier box of its kind said, and returns 0 or a code of ReadFileFormat.
#pragma once

#include "boxes/box_cursor.h"
#include "jp2k/boxes.h"

int ReadImageHeader(BoxCursor box, JP2KFileFormat& format);
int ReadBitsPerComponent(BoxCursor box, JP2KFileFormat& format);

// Colour specifications add up. `last` is the end of the record's list, or null while there is none.
int ReadColorSpec(BoxCursor box, JP2KFileFormat& format, JP2KColorSpec*& last);

int ReadPalette(BoxCursor box, JP2KFileFormat& format);
// Only the first mapping of a palette counts; `numMappings` receives its number of entries.
int ReadComponentMapping(BoxCursor box, JP2KFileFormat& format, uint32_t* numMappings);

// That of 'jp2h' has to describe each channel of the image once; that of a compositing layer need not.
int ReadChannelDefinition(BoxCursor box, JP2KFileFormat& format, bool coversImage);
int ReadOpacity(BoxCursor box, JP2KFileFormat& format);
int ReadCaptureResolution(BoxCursor box, JP2KFileFormat& format);
