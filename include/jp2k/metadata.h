/* What a file says about its picture. A decoder answers from the boxes in front of the codestream, an encoder from its
 * options. The records that come back stay their owner's (boxes.h).
 *
 * On failure, and on an image that is not initialised, questions give 0, records NULL, and numbers -1;
 * JP2KImageGetErrorDetails says why. */
#ifndef JP2K_METADATA_H
#define JP2K_METADATA_H

#include "jp2k/boxes.h"
#include "jp2k/image.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Colour ---- */

/* Every colour specification of the file; NULL for a raw codestream. */
JP2KColorSpecList* JP2KImageGetColorSpecList(IJP2KImage* image);
/* The profile of the preferred ICC colour specification; NULL if there is none, and for an encoder. */
JP2KICCProfile* JP2KImageGetICCProfile(IJP2KImage* image);
/* Whether there is a palette, and the palette or NULL. The decoder delivers the indices and does not apply it. */
int JP2KImagePalettePresent(IJP2KImage* image);
JP2KPalette* JP2KImageGetPalette(IJP2KImage* image);

/* ---- Channels. These repeat what the boxes say: check an index against the number of components.
 *
 * With a palette, the component mapping makes the channels from the components, and a channel definition numbers those
 * channels. The entries that answer with a component answer with the one that makes the channel: for colours that is
 * the component of indices. A host that applies the palette finds the channel of colour n in slot n - 1 of the
 * definition's `orderMap`, or without a definition in n - 1 itself, and its column in the palette's `values`. ---- */

/* By the channel definition, which names each colour once (jp2k/boxes.h says how); without one, by the colour space but
 * at most the components, so that a palette's columns are not counted. For a raw codestream, all components. */
int JP2KImageGetNumColorChannels(IJP2KImage* image);
/* The component that holds colour `channel`, counted from 1; -1 if none does, as for a number beyond the colour
 * channels. A lone colour channel is colour 1 even where the definition gives it to the whole image, as some grey
 * files do. */
int JP2KImageGetChannelIndex(IJP2KImage* image, int channel);
/* A kJP2KChannel value: with a palette, that of the first channel that the component makes. kJP2KChannelUnspecified
 * for a component that the image does not have, and on failure. */
int JP2KImageGetComponentType(IJP2KImage* image, int component);

/* Whether there is an opacity channel at all, and whether there is one for the whole image. */
int JP2KImageTransparencyChannelPresent(IJP2KImage* image);
int JP2KImageGlobalTransparencyChannelPresent(IJP2KImage* image);
/* The component with the opacity of colour `channel`, and with that of the whole image; -1 if there is none. */
int JP2KImageGetTransparencyChannelNum(IJP2KImage* image, int channel);
int JP2KImageGetGlobalTransparencyChannelNum(IJP2KImage* image);
/* A kJP2KTransparency value; kJP2KTransparencyOther also on failure. */
int JP2KImageGetTransparencyType(IJP2KImage* image);
/* The transparent colour of kJP2KTransparencyChromaKey; else NULL. */
JP2KChromaKey* JP2KImageGetChromaKey(IJP2KImage* image);

/* ---- Other boxes ---- */

/* Whether the file states a capture resolution; a display resolution alone is none. Its values are `resolutionX` and
 * `resolutionY` of the option record. */
int JP2KImageResolutionInfoPresent(IJP2KImage* image);
/* Whether there are XML boxes, how many, and their array or NULL. */
int JP2KImageXMLPresent(IJP2KImage* image);
int JP2KImageGetNumXMLBoxes(IJP2KImage* image);
JP2KXML* JP2KImageGetXMLBoxes(IJP2KImage* image);
/* The same for UUID boxes. */
int JP2KImageUUIDPresent(IJP2KImage* image);
int JP2KImageGetNumUUIDBoxes(IJP2KImage* image);
JP2KUUIDBox* JP2KImageGetUUIDBoxes(IJP2KImage* image);
/* Whether there is a GML association box, and its record or NULL. */
int JP2KImageIsGMLDataPresent(IJP2KImage* image);
JP2KGMLData* JP2KImageGetGMLData(IJP2KImage* image);

#ifdef __cplusplus
}
#endif

#endif
