/*
 * Prints the metadata of an image as labelled lines on the standard output. PrintInfo fetches the
 * record of decoding parameters once and lends it to the helpers, which ask the image itself for
 * the rest. The lines run from geometry through boxes and coding to the sizes at reduced
 * resolution.
 */
#include "info.h"

#include <stdio.h>

/* The count includes both ends: a maximum of 5 prints six lines, and 0 still prints one. */
static void PrintLevels(const IJP2KImageGeometry* geometry, int levels) {
  for (int level = levels; level >= 0; --level) {
    JP2KRect box;
    /* Both x edges come before the y edges in this call. The far edges count as exclusive, so x
       from 10 to 110 is a width of 100. */
    JP2KImageGeometryGetImageResolutionBoundingBox(geometry, level, levels, &box.x0, &box.x1, &box.y0, &box.y1);
    printf("level %-7d%d x %d\n", level, box.x1 - box.x0, box.y1 - box.y0);
  }
}

static void PrintGeometry(IJP2KImage* image) {
  JP2KGeometryInitRec siz;
  JP2KImageGeometryGetParams(&siz, JP2KImageGetGeometryParams(image));
  /* Xsiz and Ysiz are far edges on the reference grid, not lengths. With Xsiz 1100 and XOsiz 100
     the picture is 1000 wide. */
  printf("size         %d x %d\n", siz.Xsiz - siz.XOsiz, siz.Ysiz - siz.YOsiz);
  if (siz.XOsiz != 0 || siz.YOsiz != 0) printf("origin       %d, %d\n", siz.XOsiz, siz.YOsiz);
  printf("tiles        %d of %d x %d\n", JP2KImageGetNumTiles(image), siz.XTsiz, siz.YTsiz);
  for (int c = 0; c < siz.numComponents; ++c) {
    printf("component %-2d %d bits", c, siz.bitDepths[c]);
    if (siz.XRsiz[c] != 1 || siz.YRsiz[c] != 1) printf(", sub-sampled %d x %d", siz.XRsiz[c], siz.YRsiz[c]);
    putchar('\n');
  }
}

static void PrintCoding(const JP2KEncOpt* file) {
  /* Indexed by the enum's values, so the names must stay in their order. */
  static const char* const kOrders[] = {"LRCP", "RLCP", "RPCL", "PCRL", "CPRL"};
  const int order = file->progressionOrder;
  printf("wavelet      %s\n", file->irreversible ? "9/7, irreversible" : "5/3, reversible");
  /* One flag settles the name, since the standard pairs ICT with the 9/7 wavelet and RCT with the
     5/3. */
  printf("transform    %s\n", !file->componentTransform ? "none" : file->irreversible ? "ICT" : "RCT");
  printf("layers       %d\n", file->layers);
  /* The range is checked before the table is indexed, so another value prints as unknown. */
  printf("order        %s\n", order >= kJP2KOrderLRCP && order <= kJP2KOrderCPRL ? kOrders[order] : "unknown");
}

static void PrintColorSpec(const JP2KColorSpec* spec) {
  /* This leaves the line open, and each branch below ends it. */
  printf("colour       ");
  /* A profile is looked for first, whatever the method says. The colour space is consulted only
     for the enumerated method. */
  if (spec->iccProfile != NULL) {
    printf("ICC profile of %u bytes\n", (unsigned int)spec->iccProfile->length);
  } else if (spec->method != kJP2KMethodEnumerated) {
    printf("method %u\n", (unsigned int)spec->method);
  } else if (spec->colorSpace == kJP2KSpaceSRGB) {
    puts("sRGB");
  } else if (spec->colorSpace == kJP2KSpaceGreyscale) {
    puts("greyscale");
  } else if (spec->colorSpace == kJP2KSpaceSYCC) {
    puts("sYCC");
  } else {
    printf("enumerated space %u\n", (unsigned int)spec->colorSpace);
  }
}

static void PrintBoxes(IJP2KImage* image, const JP2KEncOpt* file) {
  const JP2KColorSpecList* list = JP2KImageGetColorSpecList(image);
  /* A missing list and an empty one both print nothing. */
  for (const JP2KColorSpec* spec = list != NULL ? list->first : NULL; spec != NULL; spec = spec->next) {
    PrintColorSpec(spec);
  }
  const JP2KPalette* palette = JP2KImageGetPalette(image);
  if (palette != NULL)
    printf("palette      %d entries, %d columns\n", (int)palette->numEntries, (int)palette->numColumns);
  if (JP2KImageTransparencyChannelPresent(image)) puts("opacity      in a channel");
  if (JP2KImageGetChromaKey(image) != NULL) puts("opacity      by a chroma key");
  if (JP2KImageResolutionInfoPresent(image)) {
    printf("resolution   %g x %g pixels per inch\n", file->resolutionX, file->resolutionY);
  }
  for (int i = 0; i < JP2KImageGetNumXMLBoxes(image); ++i) {
    printf("XML box      %u bytes\n", (unsigned int)JP2KImageGetXMLBoxes(image)[i].length);
  }
  for (int i = 0; i < JP2KImageGetNumUUIDBoxes(image); ++i) {
    printf("UUID box     %u bytes\n", (unsigned int)JP2KImageGetUUIDBoxes(image)[i].length);
  }
  if (JP2KImageIsGMLDataPresent(image)) puts("GML          present");
}

void PrintInfo(IJP2KImage* image, const char* unsupportedTools) {
  const JP2KEncOpt* file = JP2KImageGetDecodeOptions(image)->parameters;
  PrintGeometry(image);
  PrintBoxes(image, file);
  PrintCoding(file);
  /* The text must not be NULL, since its first character is read. An empty one prints no line. */
  if (unsupportedTools[0] != '\0') printf("unsupported  %s\n", unsupportedTools);
  PrintLevels(JP2KImageGetGeometryParams(image), JP2KImageGetMaxRes(image));
}
