/* jp2k: a JPEG 2000 codec (ISO/IEC 15444-1) behind a C interface. Valid C99 and C++17.
 *
 * The library has no memory, files or threads of its own: the host supplies memory, streams, samples and progress
 * through tables of callbacks, and every call runs on the caller's thread. A host
 *
 *   1. installs its memory procedures                                    library.h
 *   2. makes an option record and an image                               options.h, image.h
 *   3. initialises the image over its streams                            callbacks.h, decode.h or encode.h
 *   4. decodes and asks for metadata, or encodes                         decode.h, metadata.h, encode.h
 *   5. destroys the image, then the options, and shuts the library down
 *
 * Entries that return a status return 0 or a code of result.h. No exception leaves the library. One image is used by
 * one thread at a time; decoders are independent of one another, and a process has at most one encoder at a time. */
#ifndef JP2K_JP2K_H
#define JP2K_JP2K_H

#include "jp2k/boxes.h"
#include "jp2k/callbacks.h"
#include "jp2k/decode.h"
#include "jp2k/encode.h"
#include "jp2k/geometry.h"
#include "jp2k/image.h"
#include "jp2k/image_data.h"
#include "jp2k/library.h"
#include "jp2k/metadata.h"
#include "jp2k/options.h"
#include "jp2k/result.h"
#include "jp2k/tile_component.h"

#endif
