// The coding, quantisation and progression records in force for an image, a tile or a tile-component.
#pragma once

#include "markers/header_records.h"

class JP2KBlkAllocator;
class StatePlane;

enum JP2KGeomUnit : int { kUnitImage = 0, kUnitComponent = 1, kUnitTile = 2, kUnitTileComponent = 3 };

// A record that is not owned belongs to a wider unit.
struct JP2KDecodeParams {
  int InitJP2KDecodeParams(int tileIndex, int componentIndex, JP2KGeomUnit geometryUnit);
  void FreeJP2KDecodeParams();
  void Die() { FreeJP2KDecodeParams(); }

  // Gives up its own records for those of a wider unit.
  void InheritFrom(const JP2KDecodeParams& parent);
  void ShareCoding(const JP2KDecodeParams& parent);
  void ShareQuantization(const JP2KDecodeParams& parent);

  // Each replaces a record with a copy of its own.
  void OwnCoding(const __codingparams__& source);
  void OwnQuantization(const __quantizationparams__& source);
  // The first progressions of a unit replace the inherited ones; later ones follow them (ISO/IEC 15444-1 A.6.6).
  void AddProgressions(const __progressionorderparams__& added);

  JP2KGeomUnit unit;
  int tile;
  int component;
  JP2KBlkAllocator* allocatorA;  // For the decode tree; null stands for plain memory.
  JP2KBlkAllocator* allocatorB;  // For what lasts as long as one tile-part is read.
  StatePlane* snapshot;          // Scratch planes for the code-blocks that are decoded in several runs.
  StatePlane* visited;
  bool ownsCoding;
  __codingparams__* coding;
  bool ownsQuantization;
  __quantizationparams__* quantization;
  bool ownsProgressions;
  __progressionorderparams__* progressions;  // Null without a POC segment.
  int roiShift;                              // Of the RGN segment, which outlasts changes of the records; or 0.
  bool reshaped;                             // A COC behind the first tile-part has changed the coding.
};

// Applies the COC, QCC and RGN segments of a header; paramsOf(component) gives the parameters to change.
template <class ParamsOf>
void ApplyComponentSegments(const __JP2KTileComponentHdr__& header, ParamsOf paramsOf) {
  for (int i = 0; i < header.numCOCs; ++i) paramsOf(header.cocs[i].component).OwnCoding(header.cocs[i]);
  for (int i = 0; i < header.numQCCs; ++i) paramsOf(header.qccs[i].component).OwnQuantization(header.qccs[i]);
  for (int component = 0; header.hasRGN && component < header.numComponents; ++component) {
    if (header.regions[component].present) paramsOf(component).roiShift = header.regions[component].shift;
  }
}

// Makes the two scratch planes, unless they exist, for the code-block size of the coding record. Returns 0.
int InitializeConstantCblkStates(JP2KDecodeParams* params);
// Returns 0, also for null, or kJP2KInvalidArgument for parameters without a coding record.
int FreeConstantCodeBlkStates(JP2KDecodeParams* params);
