// A main or tile-part header as plain records (ISO/IEC 15444-1 Annex A). Flags are 0 or 1.
#pragma once

#include <cstdint>

#include "markers/markers.h"

class JP2KBlkAllocator;
struct tag_Int8SubBand;

// SIZ. As read, it describes an image area that is not empty, within kMaxImageSize and kMaxTiles. A tile may be as
// large as INT32_MAX.
struct __sizparams__ {
  uint32_t Xsiz;
  uint32_t Ysiz;
  uint32_t XOsiz;
  uint32_t YOsiz;
  uint32_t XTsiz;
  uint32_t YTsiz;
  uint32_t XTOsiz;
  uint32_t YTOsiz;
  uint8_t* XRsiz;  // One for each component, at least 1; owned.
  uint8_t* YRsiz;
};

// COD or COC, and the working record of whoever codes or decodes a tile-component by it.
struct __codingparams__ {
  int scope;      // 1 for a header's default record.
  int component;  // Of a COC.

  uint8_t bypass;
  uint8_t resetContexts;
  uint8_t terminateEachPass;
  uint8_t verticallyCausal;
  uint8_t predictableTermination;
  uint8_t segmentationSymbols;
  uint8_t useEPH;
  uint8_t useSOP;

  // The one precinct size that the writer gives to all resolutions. The reader fills the two arrays, which are owned
  // and indexed by resolution; only at resolution 0 may an exponent be 0.
  int precinctWidthExp;
  int precinctHeightExp;
  int* precinctWidthExps;
  int* precinctHeightExps;

  int codeBlockWidthExp;  // From kMinCodeBlockExp to kMaxCodeBlockExp.
  int codeBlockHeightExp;
  int levels;
  int irreversible;
  int progressionOrder;  // A kJP2KOrder value.
  int layers;
  int componentTransform;

  // Rewritten for each band, so a shared record serves one band at a time.
  int bandLevel;
  int orientation;  // A kBand value.
  const unsigned int* signContexts;
  const unsigned int* significanceContexts;
  float bandWeight;  // Encoder.

  uint8_t hasROI;
  uint8_t usesMaxShift;      // Encoder: the region is shifted up, not weighted.
  uint8_t noRateAllocation;  // Encoder: the rate mode is kJP2KRateNone.
  int maskStride;            // Encoder: of `maskPlane`.
  int roiShift;              // As read, up to 255.
  int maxMagnitudePlanes;    // The largest Mb of any band.

  // The rest is the encoder's alone. CloneCp copies, and FreeCp releases, the exponents and mantissas.
  int* exponents;
  int* mantissas;
  int guardBits;
  int maskRows;
  JP2KBlkAllocator* hullAllocator;
  JP2KBlkAllocator* lengthsAllocator;
  JP2KBlkAllocator* bufferIdAllocator;
  int lastBlockPlanes;          // Significant bit-planes of the code-block coded last.
  uint8_t buildHull;            // Rate allocation may cut this tile-component; else every pass is kept.
  float reconstructionOffset;   // Where in a quantisation interval the decoder puts a coefficient.
  uint8_t* maskPlane;           // The region's mask in the wavelet domain; borrowed.
  tag_Int8SubBand* maskBands;   // The bands of that plane; borrowed.
  const uint8_t* maskPosition;  // The mask of the code-block being coded.
};

// QCD or QCC.
struct __quantizationparams__ {
  int scope;      // 1 for a header's default record.
  int component;  // Of a QCC.
  uint8_t quantized;
  uint8_t derived;
  uint8_t guardBits;
  uint8_t hasROI;
  uint8_t roiShift;
  // By band number; owned. The reader and CloneQp make kBandTableSize entries whatever the number of levels, 0 for a
  // band without a value. An exponent is at most 31; a derived one may be negative.
  int* exponents;
  int* mantissas;
  int levels;  // As read: the most levels that the header gives to any component.
};

inline constexpr int kPocOfMainHeader = 1;
inline constexpr int kPocOfTilePart = 2;

// POC: `count` progressions, whose ends are exclusive. As read, each range is non-empty and each order is known, but a
// range may reach beyond the resolutions, components and layers that exist.
struct __progressionorderparams__ {
  int kind;
  int count;
  uint8_t* resolutionStarts;
  uint16_t* componentStarts;
  uint16_t* layerEnds;
  uint8_t* resolutionEnds;
  uint16_t* componentEnds;
  uint8_t* orders;
  uint8_t inUse;  // The arrays exist, and are owned.
};

// RGN.
struct JP2KRegionEntry {
  int component;
  int shift;
  uint8_t present;
};

// One header. A `has` flag says that the segment stands in this very header.
struct __JP2KTileComponentHdr__ {
  uint8_t isMain;
  uint8_t hasCOD;
  uint8_t useEPH;
  uint8_t useSOP;
  uint8_t hasCOC;
  uint8_t hasQCD;
  uint8_t hasQCC;
  uint8_t hasRGN;
  uint8_t hasPOC;
  uint8_t hasCOM;
  uint8_t* isSigned;  // One for each component.

  uint16_t tileIndex;     // Isot.
  uint8_t tilePartIndex;  // TPsot.
  uint8_t numTileParts;   // TNsot; 0 if not given.

  __codingparams__* cod;
  // In order of appearance. As read, each has the progression order, layers, MCT, SOP and EPH of `cod`.
  __codingparams__* cocs;
  int numCOCs;
  __quantizationparams__* qcd;
  __quantizationparams__* qccs;  // In order of appearance.
  int numQCCs;
  JP2KRegionEntry* regions;  // One for each component. In a tile-part header the reader makes them at the first RGN.
  __sizparams__* siz;
  __progressionorderparams__* poc;

  int capabilities;  // Rsiz.
  int levels;        // This and the next four are those of COD.
  uint8_t progressionOrder;
  int layers;
  uint8_t componentTransform;
  uint8_t irreversible;
  int numComponents;  // Csiz. Whoever reads a tile-part header sets it first.
  int16_t numPOCEntries;
  uint16_t commentLength;
  uint8_t* comment;
  int bodyLength;      // For the writer: the bytes of packet data that follow a tile-part header.
  uint8_t* bitDepths;  // One for each component, from 1 to kMaxBitDepth.
  uint8_t hasTLM;
};

// Gives a zeroed header its empty COD, QCD, POC and SIZ records.
int InitializeJP2KTileComponentHdr(__JP2KTileComponentHdr__* header, bool isMain);
// Releases all that a header holds, even a half-built one, but not the header. Null is ignored.
int FreeJP2KTileComponentHdr(__JP2KTileComponentHdr__* header);

// Each overwrites `to`, without releasing anything, with a copy that shares no array. When memory runs out, `to` is
// left fit for its Free function. A null record gives kJP2KInvalidArgument.
int CloneCp(__codingparams__* to, const __codingparams__* from);
int CloneQp(__quantizationparams__* to, const __quantizationparams__* from);
int ClonePO(__progressionorderparams__* to, const __progressionorderparams__* from);

// Gives a record without arrays `count` zeroed progressions.
int InitPO(__progressionorderparams__* poc, int count);

// Each releases the arrays of a record, but not the record. Null is ignored.
void FreeCp(__codingparams__* coding);
void FreeQp(__quantizationparams__* quantization);
void FreePO(__progressionorderparams__* poc);
