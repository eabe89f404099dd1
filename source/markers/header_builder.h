// Makes the bytes of the encoder's main header from the values that it has settled.
#pragma once

#include <cstdint>

#include "jp2k/options.h"
#include "markers/header_records.h"

// What a header says. Everything is borrowed.
struct HeaderContents {
  bool isMain;
  int tileIndex;  // This and the next three are for a tile-part header.
  int tilePartIndex;
  int numTileParts;
  int bodyLength;

  __sizparams__ siz;  // Null sub-sampling factors stand for 1.
  int numComponents;
  int bitDepth;
  const uint8_t* bitDepths;  // One for each component; null if all have `bitDepth`.

  int levels;
  int layers;
  int progressionOrder;
  bool componentTransform;
  bool irreversible;
  const __codingparams__* coding;  // Gives the code-block size and style, the precinct size, SOP and EPH.
  const int* exponents;            // One for each band.
  const int* mantissas;
  int guardBits;

  const __codingparams__* cocs;
  int numCOCs;
  const __quantizationparams__* qccs;
  int numQCCs;

  bool hasROI;  // Gives every component an RGN segment.
  int roiShift;
  const JP2KClientData* comment;  // May be null or empty.
};

// Returns the header as a block that the caller frees, and its size in `length`. A comment that does not fit a segment
// throws kJP2KInvalidArgument.
uint8_t* BuildHeader(const HeaderContents& contents, int* length);

// BuildHeader for an image at the origin whose components are not sub-sampled. `header` is a zeroed record, which is
// only read: the caller may have put COC and QCC entries and the components' depths into it.
uint8_t* CreateTileHeader(const __JP2KTileComponentHdr__* header, bool isMain, int levels, int Xsiz, int Ysiz,
                          int XTsiz, int YTsiz, int bitDepth, bool componentTransform, bool hasROI, int roiShift,
                          int numComponents, int layers, int /*codeBlockWidthExp*/, int /*codeBlockHeightExp*/,
                          int irreversible, int progressionOrder, bool /*hasTolerance*/, const __codingparams__* coding,
                          const int* exponents, const int* mantissas, const JP2KClientData* comment, int bodyLength,
                          int* length);
