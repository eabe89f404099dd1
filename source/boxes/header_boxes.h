// The boxes that describe the image, as they stand inside 'jp2h' and 'jplh'. Each function reads the contents of one,
// in place of what an earlier box of its kind said, and returns 0 or a code of ReadFileFormat.
#pragma once

#include "base/scope_guards.h"
#include "boxes/box_cursor.h"
#include "jp2k/boxes.h"

int ReadImageHeader(BoxCursor box, JP2KFileFormat& format);
int ReadBitsPerComponent(BoxCursor box, JP2KFileFormat& format);

// Colour specifications add up. `last` is the end of the record's list, or null while there is none. A CIE space
// without parameters, which needs three components, gets them from FillDefaultCIEParams.
int ReadColorSpec(BoxCursor box, JP2KFileFormat& format, JP2KColorSpec*& last);
// Gives each CIE space from `first` to the end of the list that came without parameters the defaults for the depths
// of the header, which must be final.
void FillDefaultCIEParams(JP2KColorSpec* first, const JP2KImageHeader& header);

int ReadPalette(BoxCursor box, JP2KFileFormat& format);

// The entries of a 'cmap' box, which wait for the palette that they map, and are its until it takes them.
struct ComponentMapping {
  ScratchArray<uint32_t> components;
  ScratchArray<uint8_t> types;
  ScratchArray<uint8_t> columns;
  uint32_t count = 0;

  bool IsRead() const { return components.data() != nullptr; }
};
// Reads a 'cmap' box into a mapping that is still empty, and passes over one that comes later.
int ReadComponentMapping(BoxCursor box, ComponentMapping& mapping);
// Hands a mapping to the record's palette, which it needs, and arranges the columns by it; `numMappings` receives its
// number of entries. A palette that has a mapping keeps it: only the first one counts.
int MapPaletteColumns(ComponentMapping& mapping, JP2KFileFormat& format, uint32_t* numMappings);

// Of entries that repeat one another word for word only the first is kept. Of 'jp2h', every channel lies below the
// number of entries, which are at least as many as the components, and the box reader checks at the codestream that
// each channel of the image is described, once or more. That of a compositing layer need not.
int ReadChannelDefinition(BoxCursor box, JP2KFileFormat& format, bool coversImage);
int ReadOpacity(BoxCursor box, JP2KFileFormat& format);
int ReadCaptureResolution(BoxCursor box, JP2KFileFormat& format);
