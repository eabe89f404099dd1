// From the per-layer decisions in the code-block records to the lengths and the bytes of packet bodies.
//
// `first` and `end` delimit the records of one resolution. With `whole`, which is how extra channels and images without
// rate allocation are written, all data of a code-block belong to layer 0 and its pass lengths are not read.
#pragma once

class JP2KBlkAllocator;
struct __codeblkencinfo__;

// Replaces the per-layer records of every code-block by ones that put all its passes into layer 0. They go when `pool`
// does. Returns 0.
int SetCodeBlkInfo_Lossless(__codeblkencinfo__* records, int count, int layers, JP2KBlkAllocator* pool);

// `layers` for a code-block that no layer includes.
int FindFirstIncludedLayer(const __codeblkencinfo__* record, int layers);

// The bytes that one code-block adds to a layer.
int FindContributionLength(const __codeblkencinfo__& record, int layer, bool whole);
int FindPacketBodyLength(int resolution, int layer, int first, int end, const __codeblkencinfo__* records, bool whole);
// Adds the bytes of each layer to its entry of `layerLengths`. Returns 0.
int FindLayeredBitStreamLength(const __codeblkencinfo__* records, int count, int layers, int* layerLengths, bool whole);

// Where the data of the record with this index begin among those of its tile-component.
int FindResOffsetInEncStream(const __codeblkencinfo__* records, int index);
// Copies FindPacketBodyLength bytes out of the tile-component's `data`. Returns 0.
int GeneratePacketBody(int resolution, int layer, int first, int end, const __codeblkencinfo__* records,
                       const unsigned char* data, unsigned char* out, bool whole);
