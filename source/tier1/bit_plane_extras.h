// Small tools for bit-planes in stripe bytes and for packed samples. The library itself needs none of them.
#pragma once

#include <cstdint>

// Byte [stripe * width + x] holds the four rows of a stripe in column x, the top one in bit 3.
struct __bitplane__ {
  int width;
  int height;
  int stripes;
  uint8_t* data;
};

// Makes a cleared plane and returns 0. If it throws, `*plane` is null or fit for FreeBitPlanes.
int InitializeBitPlane(__bitplane__** plane, int width, int height);
// Frees the planes, but not the array.
void FreeBitPlanes(__bitplane__** planes, int count);

uint8_t CodeBlkScanValue(const __bitplane__* plane, int x, int stripe);
int GetBit(const __bitplane__* plane, int row, int x);
void SetBit(__bitplane__* plane, int row, int x);

// Sample (x, y) of a raster of 1 to 32 bits a sample, highest bit first, whose rows start on byte boundaries.
unsigned int GetPackedSampleValue(int x, int y, int width, int /*height*/, int depth, const uint8_t* raster);
// The `depth` bits that start `*bitOffset` bits into `bytes`. Afterwards `*bitOffset` is the number of bits used of the
// last byte read, from 1 to 8.
unsigned int GetNextSampleValue(const uint8_t* bytes, int depth, int* bitOffset);

uint8_t ClipFloatSampleTo8Bpp(float sample);
uint8_t ClipIntSampleTo8Bpp(int sample);
