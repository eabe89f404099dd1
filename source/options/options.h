// The option records: their defaults, copies and release, and their extensions for the work on one tile-component.
#pragma once

#include <cstdint>

#include "geometry/image_geometry.h"
#include "jp2k/options.h"

class JP2KBlkAllocator;

// These fill a fresh record, and throw kJP2KOutOfMemory or, for sizes that describe no canvas, kJP2KInvalidArgument.
// What they have allocated by then hangs on the record, and goes with it.
void InitEncOptToDefaults(JP2KEncOpt* options, int width, int height, int tileWidth, int tileHeight, int numComponents,
                          int bitDepth);
void InitEncOptToDefaults(JP2KEncOpt* options, const IJP2KImageGeometry* geometry);
// Copies the geometry and the coding parameters. Rate targets, the region's method, extra-channel settings, metadata,
// SOP and EPH keep their defaults.
void CloneEncOpt(JP2KEncOpt* options, const JP2KEncOpt* source);
// Releases what the record owns; the record itself stays.
void JP2KEncOptDie(JP2KEncOpt* options);
// Releases the record too. Null is ignored.
void DestroyEncOpt(JP2KEncOpt* options);

// An encoder's colour channels. `numColorChannels` may count more than there are components, and a mask that is the
// last component.
int CountColorChannels(const JP2KEncOpt& options);
// The components that the interleaved sample callback delivers: all that `numColorChannels` counts.
int CountInterleavedChannels(const JP2KEncOpt& options);

void InitDecOptToDefaults(JP2KDecOpt* options);
void CloneDecOpt(JP2KDecOpt* options, const JP2KDecOpt* source);
void DestroyDecOpt(JP2KDecOpt* options);

struct IJP2KDecOpt : JP2KDecOpt {
  float* scratchPad;
  int* intScratchPad;
  float** floatImageComponents;
  int** intImageComponents;

  float* GetScratchPad() const { return scratchPad; }
  int* GetIntScratchPad() const { return intScratchPad; }
  float** GetFloatImageComponents() const { return floatImageComponents; }
  int** GetIntImageComponents() const { return intImageComponents; }
  void SetFloatImageComponents(float** planes) { floatImageComponents = planes; }
  void SetIntImageComponents(int** planes) { intImageComponents = planes; }
};

// A clone of the options, followed by the inputs for coding one tile-component, all of which are borrowed.
struct IJP2KEncOpt : JP2KEncOpt {
  float** floatImageComponents;  // Points to the pointer of the float plane.
  int** intImageComponents;      // Points to the pointer of the integer plane, for reversible coding.
  uint8_t* roiChannel;           // One byte for each sample, non-zero inside the region; or null.
  float* waveletScratch;         // The work plane of the 9/7 transform.
  int bitDepth;
  JP2KRect box;  // The tile-component's; the inherited width and height are the image's.
  JP2KBlkAllocator* hullAllocator;
  JP2KBlkAllocator* lengthsAllocator;
  JP2KBlkAllocator* pcrdInfoAllocator;
  JP2KBlkAllocator* bufferIdAllocator;
  bool isAlphaChannel;    // An extra channel, for which no hulls are built.
  float componentWeight;  // Scales the step sizes that are derived from the quality.
  float* stepSizes;       // One for each band, or null.

  void Die() { JP2KEncOptDie(this); }

  float** GetFloatImageComponents() const { return floatImageComponents; }
  int** GetIntImageComponents() const { return intImageComponents; }
  uint8_t* GetROIChannel() const { return roiChannel; }
  void SetFloatImageComponents(float** planes) { floatImageComponents = planes; }
  void SetIntImageComponents(int** planes) { intImageComponents = planes; }
  void SetROIChannel(uint8_t* mask) { roiChannel = mask; }
};
