/* The metadata of a file, in words. */
#ifndef INFO_H
#define INFO_H

#include <jp2k/jp2k.h>

/* Prints what an initialised decoder knows to the standard output, with the names of the tools that the library
 * refuses in the tile-parts, as NameUnsupportedTools gives them. */
void PrintInfo(IJP2KImage* image, const char* unsupportedTools);

#endif
