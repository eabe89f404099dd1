// What compression leaves of a tile-component, for rate control to cut and for the writer to put into packets.
#pragma once

#include "buffers/buffer.h"
#include "jp2k/options.h"
#include "markers/markers.h"
#include "transform/band_table.h"

class JP2KBlkAllocator;

inline constexpr int kResolutionTableSize = 36;

struct IJP2KPCRDInfo {
  // Takes over the two buffers. The tables are filled by compression itself, and are left as they are.
  void Init(JP2KBufID_I* recordBuffer, int recordCount, int guardBitCount, JP2KBufID_I* dataBuffer, int dataBytes,
            bool roi, JP2KROICodingMethod method, int shift, JP2KBlkAllocator* ownPool, JP2KBlkAllocator* idPool);
  // What the records point to belongs to the image's pools, so this needs no lock and works without the temporary
  // stream.
  int Die();

  // Replaces the two per-layer arrays by zeroed ones from `pool`, and clears `resolutionLengths`.
  void ResetLayerTotals(int layers, JP2KBlkAllocator* pool);
  void FreeLayerTotals();
  // Takes back the code-blocks' per-layer records too, if layers have been formed.
  void ForgetLayers();

  bool UsesMaxShift() const { return hasROI && roiMethod == kJP2KROIMaxShift; }

  JP2KBufID_I* records;  // A __codeblkencinfo__ for each code-block: band after band, row after row.
  int numRecords;
  int resolutionStarts[kResolutionTableSize];   // The first record of each resolution, and then `numRecords`.
  int resolutionLengths[kResolutionTableSize];  // The bytes coded for each resolution, until layers are formed.
  int exponents[kBandTableSize];
  int mantissas[kBandTableSize];
  tag_SubBand bands[kBandTableSize];  // Their data pointers are not valid after compression.
  JP2KBufID_I* data;                  // The bytes of all code-blocks, in the order of the records.
  int dataLength;
  int* layerLengths;  // The bytes that each layer adds; null until layers are formed.
  double* layerValues;
  int guardBits;
  int roiShift;  // 0 unless the region was shifted up.
  bool hasROI;
  JP2KROICodingMethod roiMethod;
  JP2KBlkAllocator* allocator;  // Of this record.
  JP2KBlkAllocator* layerAllocator;
  JP2KBlkAllocator* bufferIdAllocator;
  int numLayerTotals;  // Entries of `layerLengths` and `layerValues`.
};
