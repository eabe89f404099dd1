// Packet headers (ISO/IEC 15444-1 B.10). Each resolution is one precinct, so a packet holds all of its code-blocks.
#pragma once

#include <cstdint>

#include "encoder/tag_tree_encoder.h"

class JP2KBlkAllocator;
class JP2KEncDataMgr;
struct __codeblkencinfo__;
struct __codingparams__;
struct tag_SubBand;

// Makes the header of each layer of resolution `coding->bandLevel`, whose first record and first band are given, as a
// piece of `pool` that the caller frees. The trees and grids are three of each, new or reset, and are left reset. An
// empty resolution has no packets, and nothing is made for it. Returns 0.
int CreateResolutionPktHdrs(const __codeblkencinfo__* records, int firstRecord, int /*endRecord*/, int firstBand,
                            const tag_SubBand* bands, const __codingparams__* coding, tag_EncQuadTree* inclusionTrees,
                            tag_EncQuadTree* zeroPlaneTrees, tag_QuadtreeArray* grids, const int* exponents,
                            int* lengths, unsigned char** headers, JP2KBlkAllocator* pool, bool isEmpty);

// The parts of a header, for the code-block in column x and row y.

void SendInclInfo(int x, int y, int layer, tag_QuadTreeEncLevel* levels, int levelCount, JP2KEncDataMgr* out,
                  bool included, const int* const* firstLayers);
// Sends what is left of a leaf's string, or with `partial` as far as its next 0.
void SendBits(tag_QuadTreeEncLevel* leaves, int x, int y, JP2KEncDataMgr* out, bool partial);
void SendNumPasssesCode(int passes, JP2KEncDataMgr* out);
// The length of one codeword segment that holds all the passes; and those of a segment for each pass.
void SendLengthInfo(int length, int passes, int* lblock, JP2KEncDataMgr* out);
void SendLengthInfo(const uint16_t* passLengths, int passes, int* lblock, JP2KEncDataMgr* out);
