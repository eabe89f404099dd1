/* One component of one tile, from JP2KImageGetTileComponent. Every entry needs a valid tile-component; given NULL
 * instead, a getter gives NULL or 0, and a setter does nothing.
 *
 * What a getter returns stays the tile-component's. A setter only stores: it hands back to the caller what it replaces,
 * and except for options the tile-component releases what it was given when its image is destroyed. */
#ifndef JP2K_TILE_COMPONENT_H
#define JP2K_TILE_COMPONENT_H

#include "jp2k/image.h"
#include "jp2k/image_data.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The samples of the last decode or preview; NULL, or without a buffer, if there are none. */
IJP2KImageData* JP2KTileComponentGetOutputImage(const IJP2KTileComponent* tileComponent);
void JP2KTileComponentSetOutputImage(IJP2KTileComponent* tileComponent, IJP2KImageData* data);
/* A second plane, which the library keeps and never reads. */
IJP2KImageData* JP2KTileComponentGetProgData(const IJP2KTileComponent* tileComponent);
void JP2KTileComponentSetProgData(IJP2KTileComponent* tileComponent, IJP2KImageData* data);

/* The size in the component's own samples, at full resolution. */
int JP2KTileComponentGetWidth(const IJP2KTileComponent* tileComponent);
int JP2KTileComponentGetHeight(const IJP2KTileComponent* tileComponent);
/* The geometry that gives that size. */
IJP2KTileGeometry* JP2KTileComponentGetTileGeometryParams(const IJP2KTileComponent* tileComponent);
void JP2KTileComponentSetTileGeometryParams(IJP2KTileComponent* tileComponent, IJP2KTileGeometry* geometry);
/* A decoder's coding parameters, as an opaque record; NULL in an encoder. */
void* JP2KTileComponentGetDecodeParams(const IJP2KTileComponent* tileComponent);
void JP2KTileComponentSetDecodeParams(IJP2KTileComponent* tileComponent, void* params);

/* The options in force. With `useImageOptions`, JP2KTileComponentGetEncOpt answers with those of the image instead. */
JP2KDecOpt* JP2KTileComponentGetDecOpt(const IJP2KTileComponent* tileComponent);
JP2KEncOpt* JP2KTileComponentGetEncOpt(const IJP2KTileComponent* tileComponent);
void JP2KTileComponentSetDecodeOptions(IJP2KTileComponent* tileComponent, JP2KDecOpt* options, int useImageOptions);
void JP2KTileComponentSetEncodeOptions(IJP2KTileComponent* tileComponent, JP2KEncOpt* options, int useImageOptions);
/* Marks an encoder's tile-component as an extra channel, or not. The image's options still decide how it is coded. */
void JP2KTileComponentSetIsAlphaChannel(IJP2KTileComponent* tileComponent, int isAlphaChannel);

/* A flag for the host's own use: read, set, clear. */
int JP2KTileComponentTileCompDataReady(const IJP2KTileComponent* tileComponent);
void JP2KTileComponentSetTileCompDataReady(IJP2KTileComponent* tileComponent);
void JP2KTileComponentResetTileCompDataReady(IJP2KTileComponent* tileComponent);
/* Another, which the preview of a reversible, rate-controlled encode also sets. */
int JP2KTileComponentTileCompDataIsValid(const IJP2KTileComponent* tileComponent);
void JP2KTileComponentSetTileCompDataIsValid(IJP2KTileComponent* tileComponent);
void JP2KTileComponentResetTileCompDataIsValid(IJP2KTileComponent* tileComponent);

/* These do nothing. The first returns 1 (0 for NULL) and the second NULL. */
int JP2KTileComponentValidate(IJP2KTileComponent* tileComponent);
IJP2KImageData* JP2KTileComponentGetWaveletData(IJP2KTileComponent* tileComponent);
void JP2KTileComponentSetWaveletData(IJP2KTileComponent* tileComponent, IJP2KImageData* data);
void JP2KTileComponentReleaseWaveletData(IJP2KTileComponent* tileComponent);

#ifdef __cplusplus
}
#endif

#endif
