/* The contents of JP2 and JPX boxes (ISO/IEC 15444-1 Annex I, ISO/IEC 15444-2 Annex M) as records.
 *
 * Records that a decoder hands out belong to its image and live as long as it does. Records put into an encoder's
 * options stay the host's and must outlive the image. Texts are not terminated. */
#ifndef JP2K_BOXES_H
#define JP2K_BOXES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Colour ---- */

/* How a colour specification names its colour space. */
enum { kJP2KMethodEnumerated = 1, kJP2KMethodRestrictedICC = 2, kJP2KMethodAnyICC = 3, kJP2KMethodVendor = 4 };

/* Enumerated colour spaces that the library treats specially; any other number passes through. */
enum {
  kJP2KSpaceCIELab = 14,
  kJP2KSpaceSRGB = 16,
  kJP2KSpaceGreyscale = 17,
  kJP2KSpaceSYCC = 18,
  kJP2KSpaceCIEJab = 19,
  kJP2KSpaceDefaultCIELab = 50, /* For an encoder: CIELab, written without parameters; needs 3 components. */
  kJP2KSpaceDefaultCIEJab = 51  /* For an encoder: CIEJab, written without parameters; needs 3 components. */
};

enum { kJP2KCIELab = 1, kJP2KCIEJab = 2 };
enum { kJP2KIlluminantNone = 0, kJP2KIlluminantCode = 1, kJP2KIlluminantTemperature = 2 };

/* An ICC profile, as the 'colr' box holds it. */
typedef struct __tagJP2KICCProfile {
  uint32_t length; /* Bytes of the profile. */
  uint8_t* data;   /* The profile. */
} JP2KICCProfile;

/* The parameters of a CIELab or CIEJab colour space. */
typedef struct __tagJP2KCIEParams {
  uint32_t kind;           /* kJP2KCIELab or kJP2KCIEJab. */
  uint32_t rangeL;         /* RL, or RJ. */
  uint32_t offsetL;        /* OL, or OJ. */
  uint32_t rangeA;         /* RA. */
  uint32_t offsetA;        /* OA. */
  uint32_t rangeB;         /* RB. */
  uint32_t offsetB;        /* OB. */
  uint32_t illuminantKind; /* Which of the next two fields counts; kJP2KIlluminantNone for CIEJab. */
  uint32_t illuminant;     /* IL: four big-endian characters, 0x00443530 for D50. */
  uint16_t temperature;    /* CT: a colour temperature in kelvin. */
} JP2KCIEParams;

/* One 'colr' box. */
typedef struct __tagJP2KColorSpec {
  uint32_t method;                 /* METH: a kJP2KMethod value. */
  uint32_t precedence;             /* PREC: from 0 to 255. */
  uint32_t approximation;          /* APPROX: from 0 to 255. */
  uint32_t colorSpace;             /* EnumCS of the enumerated method, else 0. */
  JP2KCIEParams cie;               /* For CIELab and CIEJab. */
  JP2KICCProfile* iccProfile;      /* For the two ICC methods: not empty. */
  uint32_t vendorDataLength;       /* For the vendor method: bytes of `vendorData`. */
  uint8_t vendorUUID[16];          /* For the vendor method: who defines it. */
  uint8_t* vendorData;             /* For the vendor method: its parameters, or NULL. */
  struct __tagJP2KColorSpec* next; /* The next one in file order, or NULL. */
} JP2KColorSpec;

/* The colour specifications of a file, in a chain. */
typedef struct __tagJP2KColorSpecList {
  int32_t count;        /* Entries in the chain, whose last `next` is NULL: at least 1. */
  JP2KColorSpec* first; /* Its first entry. */
} JP2KColorSpecList;

/* 1 if a plain JP2 file may carry the colour specification (restricted ICC, sRGB, greyscale, sYCC); else 0. */
int ColorSpecIsJP2Compatibile(const JP2KColorSpec* spec);
/* Fills in the default parameters for a and b channels of these depths. Returns 0, or kJP2KInvalidArgument for NULL, an
 * unknown kind or a depth that has no defaults. */
int InitDefaultCIEParams(int kind, JP2KCIEParams* params, unsigned int bitsA, unsigned int bitsB);
/* 1 if the parameters are those that InitDefaultCIEParams gives; else 0. */
int CIEParamsAreDefaults(const JP2KCIEParams* params, unsigned int bitsA, unsigned int bitsB);

/* ---- Channels ---- */

/* What a channel holds. */
enum {
  kJP2KChannelColor = 0,
  kJP2KChannelOpacity = 1,
  kJP2KChannelPremultipliedOpacity = 2,
  kJP2KChannelUnspecified = 65535
};

/* The 'cdef' box. Each array has `count` entries.
 *
 * A colour belongs to one channel, and a channel is one colour. A decoder takes a definition as the one that names each
 * colour once: a colour entry gives no colour where it names the whole image (unless the colour space, or the
 * definition, has that one colour alone, which it then is), a colour beyond those of the colour space, a colour that an
 * earlier entry gave to a channel, or a second colour of its channel. Such an entry is left out where its channel has
 * another entry, and else describes its channel as kJP2KChannelUnspecified. The definition must then give each colour
 * of an enumerated colour space a channel, and with a space of another kind colours 1, 2, ... up to the last that it
 * names; else it is refused with kJP2KBadBox at initialisation. */
typedef struct __tagJP2KChannelDefinition {
  uint32_t count;         /* N, less the entries left out: those above, and repeats of earlier ones word for word. */
  uint32_t* orderMap;     /* The channels of colours 1, 2, ... (all ones for a missing colour), then the other
                             channels that the entries describe, and all ones for the slots that are left. */
  uint32_t* channels;     /* Cn: the channel that an entry describes. */
  uint32_t* types;        /* Typ: a kJP2KChannel value. */
  uint32_t* associations; /* Asoc: 0 the whole image, n colour n, 65535 none. */
} JP2KChannelDefinition;

enum { kJP2KPaletteByColumn = 0, kJP2KPaletteByRow = 1 };

/* The 'pclr' and 'cmap' boxes. The library reports a palette and leaves it to the host to apply. */
typedef struct __tagJP2KPalette {
  uint32_t numEntries; /* NE: at most 1024. */
  uint32_t numColumns; /* NPC: the channels that the palette generates. */
  uint32_t* depths;    /* B, for each column: its depth less 1, up to 37, with bit 7 set if it is signed. */
  /* The values, big-endian, each in as many bytes as its column's depth needs. In a file with a 'cmap' box, column d
   * is the one that mapping d uses, of depth depths[mappedColumns[d]], or NULL if that mapping is direct. */
  uint8_t** values;
  uint32_t layout; /* Whether `values` points to columns or, for an encoder only, to rows. */
  /* The mappings, or three NULLs without any. Each array has at least `numColumns` entries; where a file has fewer
   * mappings, the rest are 0. An encoder takes `numColumns` mappings as the colour channels, and without any reads
   * component 0 through each column in turn. Each must read a colour component, by its index in the codestream, each
   * colour component must be read, and each mapping through the palette needs a column of its own, a direct one
   * column 0. The encoder maps the extra channels as they are after these. */
  uint32_t* components;   /* CMP, for each mapping: the component that it reads. */
  uint8_t* mappingTypes;  /* MTYP, for each mapping: 0 direct, 1 through the palette. */
  uint8_t* mappedColumns; /* PCOL, for each mapping: the palette column. */
} JP2KPalette;

/* The kinds of transparency. The first three are also the values of OTyp. */
enum {
  kJP2KTransparencyOpacity = 0,
  kJP2KTransparencyPremultiplied = 1,
  kJP2KTransparencyChromaKey = 2,
  kJP2KTransparencyNone = 4,
  kJP2KTransparencyOther = 5
};

/* The colour that stands for transparent, in the 'opct' box. */
typedef struct __tagJP2KChromaKey {
  uint32_t numChannels; /* NCH. */
  int32_t* values;      /* The transparent colour, one value for each channel. */
} JP2KChromaKey;

/* The 'opct' box. */
typedef struct __tagJP2KOpacity {
  uint32_t type;            /* OTyp. */
  JP2KChromaKey* chromaKey; /* For kJP2KTransparencyChromaKey, else NULL. */
} JP2KOpacity;

/* ---- Metadata ---- */

/* An 'xml ' box. */
typedef struct __tagJP2KXML {
  uint32_t length; /* Bytes of the document. */
  uint8_t* data;   /* The document. */
} JP2KXML;

/* An 'lbl ' box. */
typedef struct __tagJP2KLabel {
  uint32_t length; /* Bytes of the label. */
  uint8_t* data;   /* The label. */
} JP2KLabel;

/* A 'uuid' box. */
typedef struct __tagJP2KUUIDBox {
  uint32_t length;  /* Bytes of `data`. */
  uint8_t uuid[16]; /* Says what the data is. */
  uint8_t* data;    /* What follows the UUID. */
} JP2KUUIDBox;

/* An association box that holds a label and a document. */
typedef struct __tagJP2KLabeledXML {
  JP2KLabel label; /* Names the document. */
  JP2KXML xml;     /* The document. */
} JP2KLabeledXML;

/* One link of the chain of GML documents. */
typedef struct __tagJP2KGMLNode {
  JP2KLabeledXML contents;       /* One GML document. */
  struct __tagJP2KGMLNode* next; /* The next one, or NULL. */
} JP2KGMLNode;

/* The GML association box. */
typedef struct __tagJP2KGMLData {
  JP2KLabel label;  /* "gml.data". */
  JP2KGMLNode root; /* Labelled "gml.root-instance"; the further documents hang on it. */
} JP2KGMLData;

/* ---- The whole file ---- */

/* The 'ihdr' and 'bpcc' boxes. */
typedef struct __tagJP2KImageHeader {
  /* As read: each component's depth less 1. To be written: one such byte for all, or 0xFF and then one for each. */
  uint8_t* bitsPerComponent;
  uint8_t* isSigned;         /* As read: 1 for each signed component. */
  uint32_t numComponents;    /* NC. */
  uint32_t height;           /* HEIGHT. */
  uint32_t width;            /* WIDTH. */
  uint8_t unknownColorSpace; /* UnkC. */
} JP2KImageHeader;

/* One entry of an 'flst' box. */
typedef struct __tagJP2KFragment {
  uint64_t offset;        /* OFF. */
  uint32_t length;        /* LEN. */
  uint16_t dataReference; /* DR. */
} JP2KFragment;

/* Everything that the boxes in front of the codestream say. A pointer is NULL where its box is absent. */
typedef struct __tagJP2KFileFormat {
  JP2KImageHeader* imageHeader;             /* 'ihdr' and 'bpcc'. */
  JP2KICCProfile* iccProfile;               /* To be written when there is no list of colour specifications. */
  uint8_t hasICCProfile;                    /* Some colour specification uses an ICC method. */
  uint8_t hasEnumeratedSpace;               /* Some colour specification uses the enumerated method. */
  uint8_t hasColorSpecList;                 /* `colorSpecs` is to be written. */
  JP2KColorSpecList* colorSpecs;            /* All 'colr' boxes. */
  uint8_t hasIntellectualProperty;          /* IPR of 'ihdr'. */
  uint8_t hasChannelDefinition;             /* `channelDefinition` counts. */
  JP2KChannelDefinition* channelDefinition; /* 'cdef'. */
  uint32_t codestreamLength;                /* Bytes in the first 'jp2c' box; 0 if it does not say. */
  uint32_t colorSpace;                      /* The last EnumCS read, or the one to be written. */
  uint8_t hasXML;                           /* There are XML boxes. */
  uint32_t numXMLBoxes;                     /* Entries of `xmlBoxes`. */
  JP2KXML* xmlBoxes;                        /* In file order. */
  uint8_t hasUUID;                          /* There are UUID boxes. */
  uint32_t numUUIDBoxes;                    /* Entries of `uuidBoxes`. */
  JP2KUUIDBox* uuidBoxes;                   /* In file order. */
  uint8_t hasResolution;                    /* There is a 'res ' box. */
  float resolutionX;                        /* Capture resolution across, in pixels per metre. */
  float resolutionY;                        /* Capture resolution down, in pixels per metre. */
  uint8_t hasPalette;                       /* `palette` counts. */
  JP2KPalette* palette;                     /* 'pclr' and 'cmap'. */
  uint32_t numFragments;                    /* Entries of `fragments`. */
  JP2KFragment* fragments;                  /* 'flst'. */
  uint8_t hasOpacity;                       /* `opacity` counts. */
  JP2KOpacity* opacity;                     /* 'opct'. */
  uint8_t hasGML;                           /* `gml` counts. */
  JP2KGMLData* gml;                         /* The GML association box. */
} JP2KFileFormat;

#ifdef __cplusplus
}
#endif

#endif
