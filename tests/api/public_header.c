/* The public header is C99: this file stops the build when it is not. */
#include "jp2k/jp2k.h"
