/* The metadata of a file, in words. */
#ifndef INFO_H
#define INFO_H

#include <jp2k/jp2k.h>

/* Prints what an initialised decoder knows to the standard output. */
void PrintInfo(IJP2KImage* image);

#endif
