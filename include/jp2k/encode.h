/* Encoding into a JP2 file. After the initialisation a host takes one of two roads:
 *
 *   whole, in any rate mode          JP2KImageCompressImage, any estimates and previews, JP2KImageEncodeImage
 *   tile by tile, in little memory   JP2KImageWriteJPXHeaders, then JP2KImageCompressAndWriteTile for each tile
 *
 * Entries that return a status return 0; kJP2KInvalidArgument for a bad argument, a call out of order or a stream that
 * fails; kJP2KOutOfMemory; kJP2KCancelled; or the error that a sample callback reported. The file is complete and valid
 * only if every call that writes returned 0.
 *
 * The options stay the host's to edit until a call depends on them. While a later edit is in place, calls give
 * kJP2KInvalidArgument.
 *
 *   settled by the initialisation   the geometry, `numColorChannels`, `hasROI` and `roiComponent`
 *   by the first compression        `levels`, `irreversible`, `componentTransform`, `roiMethod`, the code-blocks' size
 *                                   and style, and kJP2KRateNone, from which no other mode can be reached
 *   by JP2KImageWriteJPXHeaders     all those, `layers`, `progressionOrder`, SOP, EPH and which channels are written
 *
 * A call that fails or is cancelled can be repeated, unless it is JP2KImageCompressImage or had begun to write: then
 * the file takes a new initialisation. So JP2KImageEncodeImage can be repeated if it stopped in rate control, and
 * JP2KImageCompressAndWriteTile if it stopped in compression.
 *
 * Progress is one run, which the initialisation begins (in kJP2KRateTargetSize the compression does) and a successful
 * JP2KImageEncodeImage or a cancelled JP2KImageCompressImage ends. With `progressPerCall` those two calls and
 * JP2KImageOptimizeImage have runs of their own. A cancel is asked for after each tile-component, in compression and in
 * each trial of rate control, and after each tile-part. */
#ifndef JP2K_ENCODE_H
#define JP2K_ENCODE_H

#include "jp2k/image.h"
#include "jp2k/image_data.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Opens `stream` for writing. `tempStream`, which must be able to read, write and seek, takes coded data that rate
 * control has no room for in its 12 MiB; with NULL that data stays in memory. It must give back at each position the
 * bytes last written there, which a file opened for appending does not; where it gives back others, the call that reads
 * them fails with kJP2KOutOfMemory, as when the stream fails. `client` must have sample procedures. The streams, the
 * tables and the options must outlive the image.
 *
 * Options that cannot be honoured are refused before a byte is written: with kJP2KOverflow a side above 32766 or more
 * than 65535 tiles; with kJP2KNotSupported sub-sampling, an origin other than 0, a depth above 20 bits, or a component
 * transform or an interleaved sample callback over unequal depths; with kJP2KInvalidArgument any other value out of
 * range. While another encoder exists in the process the result is kJP2KInvalidArgument too. */
int JP2KImageInitEncoderEx(IJP2KImage* image, JP2KEncOpt* options, void* stream, void* tempStream,
                           JP2KStreamProcsEx* procs, JP2KClientProcs* client);
int JP2KImageInitEncoder(IJP2KImage* image, JP2KEncOpt* options, void* stream, void* tempStream, JP2KStreamProcs* procs,
                         JP2KClientProcs* client);

/* ---- The whole image ---- */

/* Fetches and codes the samples of every tile, in index order. Nothing is written yet. Compressing again replaces the
 * results, and drops what rate control had chosen. The coded data of all tiles is held until the file is written, so
 * where it would pass 2 GiB (INT_MAX bytes) the result is kJP2KOverflow, before a byte is written: 16,500 x 16,500
 * pixels of four 16-bit components losslessly, for one. Such a picture encodes tile by tile, which holds the coded data
 * of one tile at a time. */
int JP2KImageCompressImage(IJP2KImage* image);
/* The same for one tile, without progress or cancel. Tiles may come in any order; kJP2KOverflow where the tiles that
 * are held would pass 2 GiB. */
int JP2KImageCompressTile(IJP2KImage* image, int tile);
/* Runs rate control and writes the file, once. `quality` counts in kJP2KRateQuality alone, where it runs from 1 to 100;
 * there another value is refused before a byte is written. `length` receives 8 more than the bytes written, as it
 * counts the header of the codestream box twice; `psnr` always receives -1. In kJP2KRateTargetSize a size below the
 * smallest file that the tiles allow gives that file, and `length` tells how large it came out. */
int JP2KImageEncodeImage(IJP2KImage* image, int quality, int* length, float* psnr);

/* ---- Tile by tile, with every coding pass kept ---- */

/* Writes the boxes and the main header. `length`, if not NULL, receives their bytes. */
int JP2KImageWriteJPXHeaders(IJP2KImage* image, unsigned int* length);
/* Fetches, codes, writes and forgets a tile; they come in index order, and the last one ends the file. `length`
 * receives the tile's bytes, without the two that end the file. kJP2KOverflow where the tile's own coded data would
 * pass 2 GiB. */
int JP2KImageCompressAndWriteTile(IJP2KImage* image, int tile, unsigned int* length);

/* ---- Estimates, after compression. Sizes and counts are -1 on failure. ---- */

/* Runs rate control as JP2KImageEncodeImage would, refusing the same qualities, and writes nothing. `length` receives
 * the size that the file is expected to have, and `psnr` -1. The options' `quality`, `byteBudget` and `layers` may
 * change. The two are the same. */
int JP2KImageOptimizeImage(IJP2KImage* image, int quality, int* length, float* psnr);
int JP2KImageGetDecodedImage(IJP2KImage* image, int quality, int* length, float* psnr);

/* Bounds on the size of the file, whatever rate is asked for. The least counts a nominal 167 bytes of boxes and main
 * header, 14 bytes of tile-part header for each tile, the extra channels, and the least coded data that rate control
 * gives the colour channels, which in kJP2KRatePSNR is none. It leaves out the packet headers, SOP and EPH, the further
 * tile-parts of a tile (in RLCP one for each resolution level, in CPRL one for each component), and what metadata and
 * further components add to the boxes and the main header. So the smallest file lies above it, the more so the smaller
 * the tiles. A photograph of 128 by 128 pixels in RGB took 524 bytes at least in one tile, where the least says 390; in
 * tiles of 16 by 16 it took 9,420, where the least says 2,983: the packet headers took 2,605 bytes of it and the
 * further tile-parts 3,808. */
int JP2KImageGetMaxCodeStreamLength(IJP2KImage* image);
int JP2KImageGetMinCodeStreamLength(IJP2KImage* image);
/* The bytes that the transparency channel and all extra channels add to the file: 0 if there are none, -1 before rate
 * control has run. */
int JP2KImageGetTransparencyCodeStreamSize(IJP2KImage* image);
int JP2KImageGetAlphaChannelCodeStreamSize(IJP2KImage* image);
/* What a file of `size` bytes comes to in another progression order; -1 for an order that is not written. */
int JP2KImageUpdateCodestreamSize(IJP2KImage* image, int oldOrder, int size, int newOrder);
/* The image's table of 101 quality numbers, of which `count` receives how many are embedded: always 0. NULL on failure.
 */
int* JP2KImageFindQualityNumbersEmbedded(IJP2KImage* image, int* count);
/* The steps of progress that compression and writing report. These may be asked before compression. Neither these
 * nor the table of quality numbers change the options, so asking changes no file. */
int JP2KImageNumProgresionStepsInCompressImage(IJP2KImage* image);
int JP2KImageNumProgressionStepsInEncodeImage(IJP2KImage* image);

/* ---- Previews, after compression and, unless the mode is kJP2KRateNone, rate control ---- */

/* Fetches a tile's samples again and leaves in the output images of its colour tile-components, which stay the
 * image's, a picture close to what they will decode to. Each has its component's depth and runs from 0 to 255 at 8
 * bits, and from 0 to 2^(depth - 1) at other depths. Without rate control it is what they decode to, within 1. Rate
 * control cuts code-blocks between coding passes, but the preview counts a bit-plane whole once any pass of it is
 * written, so it comes out a little nearer the source than the file does. Against the decoded file, at 8 bits, it
 * measured 40 dB or more on photographs, with a peak difference of 1 to 3 at a quality of 70 or more and up to 22
 * below; on noise it measured down to 19 dB, with a peak difference up to 162. */
int JP2KImageGetPreviewData(IJP2KImage* image, int tile);
/* The same for a rectangle of the canvas within the tile, at a resolution level, and optionally for component 0 alone
 * (which under a component transform is the luminance). Below the full level the rectangle is cut from the reduced tile
 * in proportion, with its edges rounded down, where the reduced canvas rounds them up: the preview may begin a sample
 * further left or up than the decoded region, and a rectangle narrower than the reduction may give no column or row
 * where the decoded region has one, or one where it has none. */
int JP2KImageGetPreviewDataOfRegion(IJP2KImage* image, int tile, int x0, int x1, int y0, int y1, int level,
                                    int firstComponentOnly);
/* Makes later previews include the extra channels that are not transparency, and the transparency channel. If the
 * sample callback fails for one of them, the preview gives kJP2KOutOfMemory. */
void JP2KImageSetAlphaChannelsForPreview(IJP2KImage* image, int otherExtraChannels, int transparency);

/* Scales the host's samples of a rectangle of the canvas within a tile by `zoom`, rounded away from 1 to a power of
 * two. The result, whose size `width` and `height` receive, is the caller's to destroy. 16-bit samples are limited to
 * 32768, and components of other depths than 8 and 16 give no buffer. It needs no compression. NULL on failure. */
IJP2KImageData* JP2KImageZoom(IJP2KImage* image, int tile, int component, float zoom, int x0, int x1, int y0, int y1,
                              int* width, int* height);

#ifdef __cplusplus
}
#endif

#endif
