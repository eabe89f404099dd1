/*
 * Writes the packet headers of one resolution, one per layer. CreateResolutionPktHdrs gathers the
 * bands that have code-blocks, fills two tag trees for each, and then sends the layers in
 * ascending order. That order matters: the bits already sent of each tree and the Lblock of each
 * code-block carry over from one header to the next. The trees and grids belong to the caller and
 * are reset once the last layer is done.
 */
#include "encoder/packet_header.h"

#include <algorithm>

#include "base/numeric.h"
#include "base/scope_guards.h"
#include "encoder/code_block_encoder.h"
#include "encoder/packet_body.h"
#include "jp2k/result.h"
#include "markers/header_records.h"
#include "stream/bit_writer.h"
#include "transform/step_sizes.h"

namespace {

constexpr int kInitialLblock = 3;
constexpr unsigned int kHeaderWriterSize = 256;

// Sends the highest bit first: 5 in 3 bits goes out as 1, 0, 1. With 0 bits nothing is sent.
void SendField(uint32_t value, int bits, JP2KEncDataMgr* out) {
  while (bits-- > 0) out->Send1PktHdrBit((value >> bits & 1) != 0);
}

// Lblock only ever grows, by a 1 for each step and then a 0 (B.10.7.1).
void RaiseLblock(int needed, int* lblock, JP2KEncDataMgr* out) {
  // From 3 to a needed 5 this sends 1, 1, 0; if 2 would do, it sends a single 0 and Lblock stays
  // at 3.
  for (; *lblock < needed; ++*lblock) out->Send1PktHdrBit(true);
  out->Send1PktHdrBit(false);
}

// The code-blocks of one band, and what the headers of the earlier layers have said of them.
struct BandHeader {
  const __codeblkencinfo__* records;
  int across;
  int down;
  tag_EncQuadTree* inclusion;
  tag_EncQuadTree* zeroPlanes;
  int levelCount;  // Of both trees.
  tag_QuadtreeArray* grids;

  const __codeblkencinfo__& Record(int x, int y) const { return records[y * across + x]; }
};

void FillTrees(BandHeader& band, int magnitudePlanes, int layers) {
  tag_QuadtreeArray& grids = *band.grids;
  for (int y = 0; y < band.down; ++y) {
    const int rowStart = y * band.across;
    grids.firstLayerRows[y] = grids.firstLayers + rowStart;
    grids.zeroPlaneRows[y] = grids.zeroPlanes + rowStart;
    grids.lblockRows[y] = grids.lblocks + rowStart;
    for (int x = 0; x < band.across; ++x) {
      // A block that is never included gets the value `layers`, which is above every layer number,
      // so no header announces it.
      grids.firstLayerRows[y][x] = FindFirstIncludedLayer(&band.Record(x, y), layers);
      // The number of empty bit-planes at the top: with 10 planes in the band and 7 coded, the
      // tree holds 3.
      grids.zeroPlaneRows[y][x] = magnitudePlanes - band.Record(x, y).numPlanes;
      grids.lblockRows[y][x] = kInitialLblock;
    }
  }
  // Both trees span the same grid of blocks, so they can share one level count.
  InitTree(band.inclusion, &band.levelCount, 0, band.across, 0, band.down, grids.firstLayerRows);
  InitTree(band.zeroPlanes, &band.levelCount, 0, band.across, 0, band.down, grids.zeroPlaneRows);
}

void ResetTrees(const BandHeader& band) {
  ResetQuadTree(band.inclusion);
  ResetQuadTree(band.zeroPlanes);
  ResetPlanes(band.grids, band.across, band.down);
}

void BuildLeaf(BandHeader& band, tag_EncQuadTree* tree, const int* const* values, int x, int y) {
  QuadtreeEncodeNode(values, 0, band.across, 0, band.down, &tree->levels, &band.levelCount, x, y);
}

void SendCodeBlock(BandHeader& band, int x, int y, int layer, const __codingparams__& coding, JP2KEncDataMgr* out) {
  const __codeblkencinfo__& record = band.Record(x, y);
  const CodeBlkLayerInfo& share = record.layers[layer];
  const tag_QuadtreeArray& grids = *band.grids;

  // Each inclusion leaf is coded once, in layer 0, and its bits are then spread over the later
  // headers.
  if (layer == 0) BuildLeaf(band, band.inclusion, grids.firstLayerRows, x, y);
  SendInclInfo(x, y, layer, band.inclusion->levels, band.levelCount, out, share.included != 0, grids.firstLayerRows);
  if (share.included == 0) return;

  // The empty bit-planes are sent in full, and only in the header that first includes the block.
  if (grids.firstLayerRows[y][x] == layer) {
    BuildLeaf(band, band.zeroPlanes, grids.zeroPlaneRows, x, y);
    SendBits(band.zeroPlanes->levels, x, y, out, /*partial=*/false);
  }
  SendNumPasssesCode(share.numPasses, out);
  int* lblock = &grids.lblockRows[y][x];
  // When every pass is terminated, each one has its own length. Otherwise the passes of a layer
  // form one segment with a single length, which is that of the whole block if buildHull is 0.
  if (coding.terminateEachPass != 0) {
    SendLengthInfo(share.passLengths, share.numPasses, lblock, out);
  } else {
    SendLengthInfo(FindContributionLength(record, layer, coding.buildHull == 0), share.numPasses, lblock, out);
  }
}

void SendHeader(BandHeader* bands, int numBands, int layer, const __codingparams__& coding, JP2KEncDataMgr* out) {
  // Without code-blocks the header is this single 0 bit, padded to a byte.
  out->Send1PktHdrBit(numBands > 0);
  for (int index = 0; index < numBands; ++index) {
    for (int y = 0; y < bands[index].down; ++y) {
      for (int x = 0; x < bands[index].across; ++x) SendCodeBlock(bands[index], x, y, layer, coding, out);
    }
  }
  out->PktHdrAlignByte();
}

int MagnitudePlanes(const __codingparams__& coding, const int* exponents, int band) {
  // Resolutions 0 and 1 both belong to the coarsest decomposition level, so both get index 0;
  // resolution 3 gets 2.
  const int levelIndex = std::max(ResolutionOfBand(band) - 1, 0);
  // Max-shift lifts the region above the background, which adds `roiShift` planes to the band. The
  // empty planes must be counted from that higher top.
  const int shift = coding.hasROI != 0 && coding.usesMaxShift != 0 ? coding.roiShift : 0;
  return FindMb(exponents, coding.guardBits, levelIndex, OrientationOfBand(band)) + shift;
}

}  // namespace

int CreateResolutionPktHdrs(const __codeblkencinfo__* records, int firstRecord, int /*endRecord*/, int firstBand,
                            const tag_SubBand* bands, const __codingparams__* coding, tag_EncQuadTree* inclusionTrees,
                            tag_EncQuadTree* zeroPlaneTrees, tag_QuadtreeArray* grids, const int* exponents,
                            int* lengths, unsigned char** headers, JP2KBlkAllocator* pool, bool isEmpty) {
  // Leaves `lengths` and `headers` untouched.
  if (isEmpty) return kJP2KOk;

  BandHeader coded[kBandsPerLevel];  // The bands that have code-blocks.
  int numCoded = 0;
  const __codeblkencinfo__* next = records + firstRecord;
  for (int band = firstBand; band < FirstBandOf(coding->bandLevel + 1); ++band) {
    const JP2KRect cells = CellsTouched(RectOfBand(bands[band]), coding->codeBlockWidthExp, coding->codeBlockHeightExp);
    if (IsEmpty(cells)) {
      // One of the two extents is 0, so the sum is the other: an area 3 across and 0 down skips
      // three records. A different count would make all later bands read the wrong records.
      next += Width(cells) + Height(cells);  // Its blank records.
      continue;
    }
    // Slots count just the bands with code-blocks, so the caller's trees and grids are used from
    // the front without gaps.
    const int slot = numCoded++;
    coded[slot] = {next, Width(cells), Height(cells), &inclusionTrees[slot], &zeroPlaneTrees[slot], 0, &grids[slot]};
    FillTrees(coded[slot], MagnitudePlanes(*coding, exponents, band), coding->layers);
    next += Area(cells);
  }

  for (int layer = 0; layer < coding->layers; ++layer) {
    Scoped<JP2KEncDataMgr> out;
    out.InitDataMgr(kHeaderWriterSize);
    SendHeader(coded, numCoded, layer, *coding, &out);
    // The writer's buffer goes with `out` at the end of this round, so the header is copied into
    // the pool.
    headers[layer] = NewCopy(out.GetDataBuffer(), out.GetBytesEncoded(), pool);
    lengths[layer] = static_cast<int>(out.GetBytesEncoded());
  }
  std::for_each(coded, coded + numCoded, ResetTrees);
  return kJP2KOk;
}

void SendInclInfo(int x, int y, int layer, tag_QuadTreeEncLevel* levels, int levelCount, JP2KEncDataMgr* out,
                  bool included, const int* const* firstLayers) {
  const int firstLayer = firstLayers[y][x];
  // Once a block has been included, a plain bit per layer says whether it contributes again; the
  // tree is no longer needed.
  if (firstLayer < layer) {
    out->Send1PktHdrBit(included);
    return;
  }
  int bound = layer;
  if (firstLayer == layer) {
    SendBits(levels, x, y, out, /*partial=*/false);
  } else if (!ShouldKeepSilent(levels, levelCount, y, x, layer, &bound)) {
    SendBits(levels, x, y, out, /*partial=*/true);
    bound = layer + 1;
  }
  UpdateEncQuadTree(levels, levelCount, y, x, bound);
}

void SendBits(tag_QuadTreeEncLevel* leaves, int x, int y, JP2KEncDataMgr* out, bool partial) {
  const int lastChar = GetNumCharsUsed(y, x, leaves) - 1;
  const int bitsInLastChar = GetNumBitsUsed(y, x, leaves) - 1;
  const int end = lastChar * kCodeBitsPerChar + bitsInLastChar;
  for (int position = GetNumBitsSent(y, x, leaves); position < end; ++position) {
    const int index = position / kCodeBitsPerChar;
    const int bitsInChar = index == lastChar ? bitsInLastChar : kCodeBitsPerChar;
    // The last char holds fewer bits, in its low end. With 3 bits there, the shifts are 2, 1 and
    // 0.
    const bool bit = (GetCodeChar(y, x, index, leaves) >> (bitsInChar - 1 - position % kCodeBitsPerChar) & 1) != 0;
    out->Send1PktHdrBit(bit);
    // Recording each bit as it is sent lets a partial send resume at this point in a later layer.
    UpdateBitsSent(1, x, y, leaves);
    // In a tag tree a 0 says that the value lies above the threshold asked about. That is enough
    // for this layer, and what follows waits for a later one.
    if (partial && !bit) return;
  }
}

// Table B.4 as a chain of fields, in each of which all ones means "more than that".
void SendNumPasssesCode(int passes, JP2KEncDataMgr* out) {
  // Holds for 1 to 164 passes. One pass is sent as 0, two as 10, three as 1100 and six as 1111
  // 00000; for 164 the last field is 127, seven ones.
  int rest = passes - 1;
  for (const int bits : {1, 1, 2, 5, 7}) {
    const int escape = (1 << bits) - 1;
    SendField(std::min(rest, escape), bits, out);
    if (rest < escape) return;
    rest -= escape;
  }
}

void SendLengthInfo(int length, int passes, int* lblock, JP2KEncDataMgr* out) {
  // The field widens by the rounded-down base-2 logarithm of the number of passes. Five passes add
  // 2 bits, so a length of 100, which needs 7, raises Lblock from 3 to 5 and is sent in 5 + 2
  // bits.
  const int extraBits = LeftMostOne(passes) - 1;
  RaiseLblock(LeftMostOne(length) - extraBits, lblock, out);
  SendField(length, *lblock + extraBits, out);
}

void SendLengthInfo(const uint16_t* passLengths, int passes, int* lblock, JP2KEncDataMgr* out) {
  // Lblock is raised once, ahead of all the lengths, so the longest pass decides: for 3, 20 and 9
  // bytes each length is sent in at least 5 bits. Segments of a single pass add no extra bits.
  RaiseLblock(LeftMostOne(*std::max_element(passLengths, passLengths + passes)), lblock, out);
  for (int pass = 0; pass < passes; ++pass) SendField(passLengths[pass], *lblock, out);
}
