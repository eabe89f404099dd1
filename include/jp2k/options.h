/* The option records. Create one, initialise it, set its fields directly, and hand it to an image. The image reads and
 * writes the record during its whole life, so destroy the image first. Flags are 0 or 1. */
#ifndef JP2K_OPTIONS_H
#define JP2K_OPTIONS_H

#include "jp2k/boxes.h"
#include "jp2k/geometry.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What decides how much of the coded data is written. Any other value means kJP2KRateQuality. Every mode but
 * kJP2KRateNone writes one quality layer, and none of them cuts the components beyond the colour channels.
 *
 * The three modes that say "about" only estimate the headers, and overshoot with small tiles or code-blocks: at 1 bit
 * per pixel by a third with tiles of 64 by 64, and by a tenth with code-blocks of 8 by 8. kJP2KRateTargetSize measures
 * them.
 *
 * kJP2KRateTargetSize reports in `quality` about what percentage of the coded data it wrote, from 1 to 100. For a size
 * below the smallest file that the tiles allow, it writes that file, and the `length` of JP2KImageEncodeImage tells how
 * large it is. That file lies above JP2KImageGetMinCodeStreamLength, which leaves out the packet headers, the
 * tile-parts after the first of each tile and the other parts that its entry names, and far above it with small tiles:
 * in tiles of 16 by 16 a photograph of 128 by 128 pixels in RGB took at least 9,420 bytes, where that says 2,983. */
enum {
  kJP2KRateQuality = 0,           /* The quality given to JP2KImageEncodeImage, as a percentage of the coded data. */
  kJP2KRateTargetSize = 3,        /* A search for a file of `targetSize` bytes, or `byteBudget` if that is set. */
  kJP2KRatePSNR = 4,              /* A picture of `targetPSNR`. */
  kJP2KRateNone = 5,              /* Everything: lossless with the 5/3 filter, quantised by `quality` with the 9/7. */
  kJP2KRateFileSize = 6,          /* About `fileSize` bytes, without a search. */
  kJP2KRateBitsPerPixel = 9,      /* About `bitsPerPixel` over all components. */
  kJP2KRateColorBitsPerPixel = 10 /* About `colorBitsPerPixel` over the colour channels. */
};

/* Progression orders. The encoder writes LRCP, RLCP and CPRL. */
enum { kJP2KOrderLRCP = 0, kJP2KOrderRLCP = 1, kJP2KOrderRPCL = 2, kJP2KOrderPCRL = 3, kJP2KOrderCPRL = 4 };

/* How a region of interest is favoured. With kJP2KRateNone the background is quantised more coarsely instead. */
typedef int JP2KROICodingMethod;
enum {
  /* The region is coded ahead of all background. Where a component is so deep that both do not fit into 31 bit-planes,
   * the background is coarsened to make room, and only this library's decoder scales it back. */
  kJP2KROIMaxShift = 1,
  /* Rate control weighs the region's code-blocks by `roiImportance`. */
  kJP2KROIRateWeighting = 2
};

/* A comment for the main header. */
typedef struct JP2KClientData {
  int length;          /* Bytes of text: at most 65531. */
  unsigned char* data; /* Latin text, not terminated. */
} JP2KClientData;

/* An encoder's options; inside a decoder's options, what the file says (the fields marked "read"). Defaults stand in
 * brackets. Box records and the comment are borrowed from the host. The capture resolution is written in whole pixels
 * per metre, exactly wherever the fraction and the power of ten of 'resc' can hold them (2,400 per inch, 94,488 per
 * metre, as 47,244 / 5 x 10), else as nearly as they can. */
typedef struct JP2KEncOpt {
  int width;                    /* Xsiz. Read. The encoder goes by `geometry`, not by these five fields. */
  int height;                   /* Ysiz. Read. */
  int tileWidth;                /* XTsiz. */
  int tileHeight;               /* YTsiz. */
  int numComponents;            /* Csiz. Read. */
  int reserved5;                /* Not used. */
  IJP2KImageGeometry* geometry; /* Canvas, tiles and depths; owned by the record. Read. */
  int reserved7;                /* Not used. */

  int hasROI;                    /* [0] `roiComponent` is a mask, non-zero inside the region, and is not coded. Read. */
  int roiComponent;              /* [-1] Index of the mask; of the colour channels only the last can be it. */
  JP2KROICodingMethod roiMethod; /* [kJP2KROIMaxShift] One of the two methods, where `hasROI` is set. */
  int roiImportance;             /* [100] From 1 to 100, for kJP2KROIRateWeighting under rate control. */

  int codeExtraChannels;     /* [1] Write the components beyond the colour channels, always losslessly. */
  int numColorChannels;      /* [all] The components from this index on are extra channels. */
  int hasTransparency;       /* [0] One of the extra channels is transparency. */
  int codeTransparency;      /* [1] Write that channel. */
  int transparencyComponent; /* Its index; with hasTransparency a colour channel or the mask is kJP2KInvalidArgument. */
  int transparencyType;      /* [kJP2KChannelOpacity] Or kJP2KChannelPremultipliedOpacity; nothing else. */
  int componentTransform;    /* [0] Decorrelate the first three colour channels (RCT or ICT). Read. */

  JP2KClientData* comment; /* [NULL] Becomes a COM segment. */
  /* [NULL] Without a list the file says sRGB for three colour channels or more, else greyscale; the columns of a
   * palette are its colour channels. Read. */
  JP2KColorSpecList* colorSpecs;
  int hasXML;                               /* [0] The next two fields count. Read. */
  int numXMLBoxes;                          /* [0] Entries of `xmlBoxes`, not negative. Read. */
  JP2KXML* xmlBoxes;                        /* [NULL] Read. */
  int hasUUID;                              /* [0] The next two fields count. Read. */
  int numUUIDBoxes;                         /* [0] Entries of `uuidBoxes`, not negative. Read. */
  JP2KUUIDBox* uuidBoxes;                   /* [NULL] Read. */
  int hasResolution;                        /* [0] The next two count, written in whole pixels per metre. Read. */
  float resolutionX;                        /* [0] Pixels per inch across: 0.0254 (1 per metre) to 8.6e36. Read. */
  float resolutionY;                        /* [0] Pixels per inch down: likewise. Read. */
  int hasChannelDefinition;                 /* [0] The next field counts. Read. */
  JP2KChannelDefinition* channelDefinition; /* [NULL] Answers queries; the encoder writes one of its own. Read. */
  int hasPalette;                           /* [0] The next field counts. Read. */
  JP2KPalette* palette;                     /* [NULL] Its columns are the colour channels. Read. */

  int levels;                     /* [5] Decomposition levels, from 0 to 32. Read. */
  int irreversible;               /* [1] The 9/7 filter and the ICT; 0 for the 5/3 filter and the RCT. Read. */
  int rateMode;                   /* [kJP2KRateQuality] Read: kJP2KRateTargetSize for a JP2/JPX file. */
  int keepEverything;             /* [0] Rate control keeps every coding pass, except in kJP2KRatePSNR. */
  int quality;                    /* [0] From 0, the coarsest, to 100, for kJP2KRateNone with the 9/7 filter. */
  int targetSize;                 /* Bytes, for kJP2KRateTargetSize. Read: the length of the codestream box. */
  int fileSize;                   /* Bytes, for kJP2KRateFileSize. */
  int reserved41;                 /* Not used. */
  int reserved42;                 /* Not used. */
  unsigned int bitsPerPixel;      /* For kJP2KRateBitsPerPixel. */
  unsigned int colorBitsPerPixel; /* For kJP2KRateColorBitsPerPixel. */
  int byteBudget;                 /* [-1: none] Bytes of coded colour data, for kJP2KRateTargetSize. */
  int progressPerCall;            /* [0] Each call reports a run of progress of its own, not all of them one run. */

  int layers;           /* [1] Quality layers. Rate control sets it to 1. Read. */
  int* layerValues;     /* [NULL] One value for each layer, from the host's Malloc; owned, copied, not interpreted. */
  int progressionOrder; /* [kJP2KOrderRLCP] Read. */

  int codeBlockWidthExp;      /* [5] Code-blocks are 2^this wide: from 2 to 10, and at most 12 with the next. */
  int codeBlockHeightExp;     /* [5] Code-blocks are 2^this high: from 2 to 5. */
  int bypass;                 /* [0] Selective arithmetic-coding bypass. The encoder ignores it. */
  int resetContexts;          /* [0] Reset the context probabilities after each coding pass. */
  int terminateEachPass;      /* [0] Terminate the codeword after each coding pass. */
  int verticallyCausal;       /* [0] Vertically causal contexts. The encoder ignores it. */
  int predictableTermination; /* [0] Predictable termination. The encoder ignores it. */
  int segmentationSymbols;    /* [0] End each cleanup pass with a segmentation symbol. */
  int useSOP;                 /* [0] Write SOP before each packet. */
  int useEPH;                 /* [0] Write EPH after each packet header. */
  int precinctWidthExp;       /* [15] The encoder ignores it, and writes one precinct for each resolution. */
  int precinctHeightExp;      /* [15] Likewise. */

  float tolerance;    /* [0] If not 0, divides the filter weights, for this and all later images of the process. */
  float targetPSNR;   /* [40] Decibels, for kJP2KRatePSNR. */
  int* extraValues;   /* [NULL] From the host's Malloc; owned, copied, not interpreted. */
  int numExtraValues; /* [0] Entries of `extraValues`. */
  int hasGML;         /* [0] The next field counts. Read. */
  JP2KGMLData* gml;   /* [NULL] Read. */
  int reserved[57];   /* Not used. */
} JP2KEncOpt;

/* A decoder's options. Each decode reads `convertYCbCr` afresh, so it can be set once the initialisation has shown the
 * colour space. It has an effect on output of 8 and 16 bits only. */
typedef struct JP2KDecOpt {
  int convertYCbCr;       /* Set by the host: the three colour channels are YCbCr, and RGB is wanted. */
  int clientValues[4];    /* The host's; copied by JP2KDecOptClone, not interpreted. */
  JP2KEncOpt* parameters; /* What the file says, filled in by the decoder's initialisation; owned by the record. */
  int reserved[16];       /* Not used. */
} JP2KDecOpt;

/* Makes a cleared record, which the caller destroys; NULL without memory. */
JP2KEncOpt* JP2KEncOptCreate(void);
/* Gives a fresh record the defaults and a geometry at the origin, of components that are equally deep and not
 * sub-sampled. Returns 0, kJP2KInvalidArgument for sizes that describe no canvas, or kJP2KOutOfMemory. */
int JP2KEncOptInitToDefaults(JP2KEncOpt* options, int width, int height, int tileWidth, int tileHeight,
                             int numComponents, int bitDepth);
/* The same with a copy of `geometry`, which is how components get different depths. */
int JP2KEncOptInitToDefaultsUsingImageGeometry(JP2KEncOpt* options, const IJP2KImageGeometry* geometry);
/* Gives a fresh record the geometry and the coding parameters of `source`. Rate targets, extra-channel settings,
 * metadata, SOP and EPH keep their defaults. Returns as JP2KEncOptInitToDefaults. */
int JP2KEncOptClone(JP2KEncOpt* options, const JP2KEncOpt* source);
/* The record's geometry, which stays its own. */
IJP2KImageGeometry* JP2KEncOptGetGeomParams(const JP2KEncOpt* options);
/* Releases a record with what it owns, or nothing for NULL. Returns 0. */
int JP2KEncOptDestroy(JP2KEncOpt* options);

/* Makes a cleared record, which the caller destroys; NULL without memory. */
JP2KDecOpt* JP2KDecOptCreate(void);
/* Gives a fresh record its `parameters`, without which no decoder takes it. Returns 0 or kJP2KOutOfMemory. */
int JP2KDecOptInitToDefaults(JP2KDecOpt* options);
/* Gives a fresh record the `clientValues` of `source` and a clone of its `parameters`. Returns 0 or kJP2KOutOfMemory.
 */
int JP2KDecOptClone(JP2KDecOpt* options, const JP2KDecOpt* source);
/* Releases a record with its `parameters`, or nothing for NULL. Returns 0. */
int JP2KDecOptDestroy(JP2KDecOpt* options);

#ifdef __cplusplus
}
#endif

#endif
