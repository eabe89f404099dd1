/* The image object, which becomes a decoder (decode.h) or an encoder (encode.h): its life, its errors and its shape.
 *
 * Every entry needs a handle that JP2KImageCreate returned and that has not been destroyed. Given NULL instead, an
 * entry other than JP2KImageDestroy does nothing and gives its failure value: kJP2KInvalidArgument for a status, NULL
 * for a pointer, and otherwise the value that it names for a failure. */
#ifndef JP2K_IMAGE_H
#define JP2K_IMAGE_H

#include "jp2k/callbacks.h"
#include "jp2k/geometry.h"
#include "jp2k/options.h"
#include "jp2k/result.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An image: a decoder or an encoder, opaque to the host. */
typedef struct IJP2KImage IJP2KImage;
/* One component of one tile of an image (tile_component.h). */
typedef struct IJP2KTileComponent IJP2KTileComponent;

/* Makes an image that is not yet initialised, which the caller destroys; NULL without memory. */
IJP2KImage* JP2KImageCreate(void);
/* Closes the image's stream handles and releases it with all it owns, whatever state it is in. The host's streams,
 * tables and option records stay. NULL is ignored. Returns 0; if the teardown fails (a host procedure throws, for one),
 * its code, and the image stays allocated with the failure recorded, to be destroyed again. */
int JP2KImageDestroy(IJP2KImage* image);

/* The last failure recorded in the image. A call that succeeds leaves the record as it was; an initialisation clears
 * it to {0, -1, NULL, 0}, and an image never initialised gives {0, 0, NULL, 0}. This is how to learn why an entry gave
 * NULL or -1. Never fails; for NULL it gives a record of kJP2KInvalidArgument. */
IJP2KException JP2KImageGetErrorDetails(IJP2KImage* image);

/* Opens the stream, reads 12 bytes and closes it again. Returns 1 if they begin a codestream or a JP2/JPX file; 0 if
 * not, or on failure. The image need not be initialised. */
int JP2KImageFileIsJP2KEx(IJP2KImage* image, void* stream, JP2KStreamProcsEx* procs);
int JP2KImageFileIsJP2K(IJP2KImage* image, void* stream, JP2KStreamProcs* procs);

/* ---- The shape of an initialised image; 0 or NULL before, and for NULL. These cannot fail. ---- */

int JP2KImageGetNumComponents(const IJP2KImage* image);
int JP2KImageGetNumTiles(const IJP2KImage* image);
/* Tiles times components. */
int JP2KImageGetNumTileComps(const IJP2KImage* image);
/* The number of decomposition levels, which is the resolution level of the full picture. */
int JP2KImageGetMaxRes(const IJP2KImage* image);
/* The geometry, and its depth of each component. Both belong to the image's option record. */
IJP2KImageGeometry* JP2KImageGetGeometryParams(const IJP2KImage* image);
int* JP2KImageGetBitDepths(const IJP2KImage* image);
/* One component of one tile, which belongs to the image and lives as long as it; NULL for an index out of range, an
 * encoder's mask, or on failure. */
IJP2KTileComponent* JP2KImageGetTileComponent(IJP2KImage* image, int tile, int component);

/* ---- What the host gave to the image, which stays the host's; NULL where it gave nothing, and on failure ---- */

JP2KEncOpt* JP2KImageGetEncodeOptions(const IJP2KImage* image);
JP2KDecOpt* JP2KImageGetDecodeOptions(const IJP2KImage* image);
/* The stream that is decoded or written, and an encoder's temporary stream. */
void* JP2KImageGetCodeStream(IJP2KImage* image);
void* JP2KImageGetTempFileStream(IJP2KImage* image);
/* The extended stream procedures; after a legacy initialisation, the library's adaptor. */
JP2KStreamProcsEx* JP2KImageGetStreamProcsEx(IJP2KImage* image);
/* The host's table of a legacy initialisation; NULL after an extended one. */
JP2KStreamProcs* JP2KImageGetStreamProcs(IJP2KImage* image);
/* As JP2KGetMemObjEx and JP2KGetMemObj. */
JP2KMemObjEx* JP2KImageGetMemObjEx(IJP2KImage* image);
JP2KMemObj* JP2KImageGetMemObj(IJP2KImage* image);

/* ---- Entries that do nothing, and always give the same answer ---- */

/* NULL. */
void* JP2KImageGetClientData(const IJP2KImage* image);
/* kJP2KNotSupported; kJP2KInvalidArgument for NULL. */
int JP2KImagePlay(IJP2KImage* image, int first, int second, int third);
/* -1. */
int JP2KImageGetNumComponentsDoneInProgPlay(IJP2KImage* image);
/* All of these return 0. */
int JP2KImageGetNumQualitySteps(const IJP2KImage* image);
int JP2KImageValidate(IJP2KImage* image);
int JP2KImagePlayProgressionStart(IJP2KImage* image);
int JP2KImagePlayProgression(IJP2KImage* image);
int JP2KImagePlayProgressionStop(IJP2KImage* image);
int JP2KImageRewind(IJP2KImage* image);
int JP2KImageSetReplayOptions(IJP2KImage* image);
int JP2KImageReorderCodeStream(IJP2KImage* image);
int JP2KImageEstimatePeakDecodeMemoryRequirement(IJP2KImage* image);
int JP2KImageClipImageRegion(IJP2KImage* image, int level, JP2KRect region);

#ifdef __cplusplus
}
#endif

#endif
