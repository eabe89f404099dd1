/* Image-data objects: a rectangle of samples in a host buffer.
 *
 * Samples lie row after row. Decoded samples of 8 bits are bytes and those of 16 bits are words in the machine's byte
 * order; all other depths are packed most significant bit first, with each row padded to a whole byte. To reach them,
 * pass the object's buffer to the LockBuf of your memory procedures. */
#ifndef JP2K_IMAGE_DATA_H
#define JP2K_IMAGE_DATA_H

#include "jp2k/library.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct IJP2KImageData IJP2KImageData;

/* The kinds of sample. */
enum { kJP2KIntegerSamples = 0, kJP2KFloatSamples = 1 };

/* Makes an object without a buffer, ready to receive decoded pixels. The caller destroys it; NULL without memory. */
IJP2KImageData* JP2KImageDataCreate(void);
/* Releases an object with its buffer, or nothing for NULL. Returns 0. */
int JP2KImageDataDestroy(IJP2KImageData* data);

/* Describes the samples and takes over `buffer`, whose first byte must be 1, or makes a cleared buffer for NULL. An
 * earlier buffer is not released. Returns 0, kJP2KInvalidArgument for a NULL object, or kJP2KOutOfMemory. */
int JP2KImageDataInit(IJP2KImageData* data, int width, int height, int bytesPerSample, int kind, JP2KBufID_I* buffer);

/* The size in samples, and the bytes of one sample. Each gives 0 for NULL. */
int JP2KImageDataGetWidth(const IJP2KImageData* data);
int JP2KImageDataGetHeight(const IJP2KImageData* data);
int JP2KImageDataGetSizeofImageDataType(const IJP2KImageData* data);
/* The buffer, which stays the object's; NULL if there is none. */
JP2KBufID_I* JP2KImageDataGetImageBuffer(const IJP2KImageData* data);

/* Change the description and leave the buffer alone. They return 0, or kJP2KInvalidArgument for NULL. */
int JP2KImageDataSetWidth(IJP2KImageData* data, int width);
int JP2KImageDataSetHeight(IJP2KImageData* data, int height);
/* Change the description and leave the buffer alone. NULL is ignored. */
void JP2KImageDataSetImageBufferType(IJP2KImageData* data, int kind);
void JP2KImageDataSetSizeOfImageDataType(IJP2KImageData* data, int bytesPerSample);

/* Takes over `buffer`, whose first byte must be 1, without releasing the earlier one: pass NULL to take the object's
 * buffer for yourself. A NULL object is ignored. */
void JP2KImageDataSetImageBuffer(IJP2KImageData* data, JP2KBufID_I* buffer);
/* Releases the buffer, if any. Do this before the object receives pixels again. A NULL object is ignored. */
void JP2KImageDataFreeImageBuffer(IJP2KImageData* data);

#ifdef __cplusplus
}
#endif

#endif
