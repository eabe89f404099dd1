/* The coding tools of later parts of JPEG 2000 that the library refuses, named from a file's own headers. */
#ifndef UNSUPPORTED_H
#define UNSUPPORTED_H

#include <stdio.h>

/* Room for every name that NameUnsupportedTools can give. */
enum { kUnsupportedTextSize = 1024 };

/* Reads the main header and the tile-part headers of a JP2 or JPX file or a codestream, from its start, and writes the
 * names of those tools that they use into `text`, separated by commas: "" if there are none, or if the file cannot be
 * read. A damaged header ends the search. The file keeps its position. */
void NameUnsupportedTools(FILE* file, char text[kUnsupportedTextSize]);

#endif
