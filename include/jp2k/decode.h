/* Decoding a codestream or a JP2/JPX file: by tile, whole, or by region under a memory budget.
 *
 * `level` is a resolution level from 0 to JP2KImageGetMaxRes, which is full size; each level below halves both sides.
 * `bits`, from 1 to 32, is the depth of the output (image_data.h has the layouts). The full range of every component is
 * mapped onto `min` .. `max`: usually 0 and 2^bits - 1. With 16 bits a shallower component keeps its own scale and is
 * shifted to the top of the word. Sub-sampled components are interpolated to full size. A tile without data is
 * mid-grey, and a file that is cut short gives the picture that its bytes hold, on a host whose seek beyond the end
 * goes there, stops at the end or fails (callbacks.h says how). A codestream ends with the box that holds it: bytes
 * behind a 'jp2c' box that is shorter than its codestream are never read as coded data.
 *
 * The decoding entries return 0; kJP2KInvalidArgument for an argument out of range or an image that is no working
 * decoder; kJP2KOutOfMemory; or the code of what is wrong with the file. */
#ifndef JP2K_DECODE_H
#define JP2K_DECODE_H

#include "jp2k/image.h"
#include "jp2k/image_data.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Opens `stream` for reading and reads its boxes and its main header; `options->parameters` then holds what they say.
 * The stream, the tables and the options must outlive the image. `client` may be NULL. The settings below are reset.
 *
 * Returns 0; kJP2KInvalidArgument for a missing argument or a stream that does not open; kJP2KNotJPEG2000;
 * kJP2KNotSupported for signed components or packed packet headers; kJP2KOverflow for a side above 32766;
 * kJP2KOutOfMemory; or the code of a bad box or header. After a failure the image is only good for destroying. */
int JP2KImageInitDecoderEx(IJP2KImage* image, void* stream, JP2KStreamProcsEx* procs, JP2KDecOpt* options,
                           JP2KClientProcs* client);
int JP2KImageInitDecoder(IJP2KImage* image, void* stream, JP2KStreamProcs* procs, JP2KDecOpt* options,
                         JP2KClientProcs* client);

/* ---- Settings, to be made after the initialisation ---- */

/* Turns all later output. Returns 0, or kJP2KInvalidArgument for anything but 0, 90, 180 and 270. */
int JP2KImageSetOrientationForDecode(IJP2KImage* image, JP2KImageOrientation orientation);
/* The orientation in force; kJP2KUpright also on failure. */
JP2KImageOrientation JP2KImageGetOrientationForDecode(IJP2KImage* image);
/* Makes each tile keep its last result, so that a decode at a higher level goes on from there. It costs memory. */
void JP2KImageIncrementalDecodingIsRequired(IJP2KImage* image);
/* 1 after the entry above, else 0 (also on failure). */
int JP2KImageIncrementalDecodingIsEnabled(IJP2KImage* image);
/* Lets region decoding leave out the components that are neither colour nor opacity. Their output is then undefined. */
void JP2KImageSkipDecodingOfAlphaChannels(IJP2KImage* image);

/* ---- Tiles and whole images ---- */

/* Decodes a tile into the output images of its tile-components (JP2KTileComponentGetOutputImage), which stay the
 * image's and last until the tile is decoded again, or until the host frees them with JP2KImageDataFreeImageBuffer. On
 * a stream that cannot seek the tile's data must come next. */
int JP2KImageDecodeTilePlanar(IJP2KImage* image, int tile, int level, int bits, int max, int min);
/* The same, followed by JP2KImageGetInterleavedColorData unless `out` is NULL. */
int JP2KImageDecodeTileInterleaved(IJP2KImage* image, int tile, int level, int bits, int max, int min,
                                   IJP2KImageData* out);
/* The same again: the image itself keeps what incremental decoding needs, and `ignored` is not read. */
int JP2KImageDecodeTileInterleavedIncremental(IJP2KImage* image, int tile, int level, int bits, int max, int min,
                                              IJP2KImageData* ignored, IJP2KImageData* out);
/* Decodes every tile at full size as JP2KImageDecodeTilePlanar does, reading the stream once from front to back. */
int JP2KImageDecodeImageWithoutSeeking(IJP2KImage* image, int bits, int max, int min);
/* Moves the colour channels of a tile that was decoded at `bits` into a new buffer of `out`, pixel by pixel and in
 * channel order; of a palette image, its one plane of indices. Other components stay with their tile-components. A
 * buffer that `out` already has is not released. A tile without planes, because it was never decoded or because an
 * interleaved decode or an earlier call has moved them out already, gives 0 and leaves `out` as it was, so that a host
 * finds samples only where JP2KImageDataGetImageBuffer of `out` gives a buffer that it did not have before. */
int JP2KImageGetInterleavedColorData(IJP2KImage* image, int bits, int tile, IJP2KImageData* out);

/* ---- Regions, on a stream that can seek ---- */

/* Starts on a region, given upright and at full size from the image's top-left corner, and drops any earlier one. What
 * lies outside the image is cut off. Returns the size, turned and at `level`, of the strips that can be decoded within
 * about `budget` bytes; 0 by 0 if the budget allows none, if the region lies outside the image, or on failure. */
JP2KImageDims JP2KImageEstimateSizeofRegionToDecode(IJP2KImage* image, int level, unsigned int budget, JP2KRect region);
/* Decodes the next strip, which lies within one tile, into a new buffer of `out` as JP2KImageDecodeTileInterleaved
 * would, or with NULL into that tile's output images. `strip` receives its place on the turned canvas at `level`, and
 * is all zeros after a failure, and if the strip has no sample at that level. A buffer that `out` already has is not
 * released, and the output images of other tiles stay: the budget covers neither. Sub-sampled components are
 * interpolated as in the whole tile, so a strip holds the same samples as that part of the tile.
 *
 * A strip that fails is passed over. A call that is refused with kJP2KInvalidArgument for its arguments, for a stream
 * that cannot seek, or because no estimate has offered a strip, changes nothing and brings the end no nearer. */
int JP2KImageDecodeImageRegion(IJP2KImage* image, int level, int bits, int max, int min, IJP2KImageData* out,
                               JP2KRect* strip);
/* 1 once the region's last strip has been taken, else 0 (also on failure). */
int JP2KImageCompletedDecoding(IJP2KImage* image);

#ifdef __cplusplus
}
#endif

#endif
