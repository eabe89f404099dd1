/*
 * Turns header records into codestream bytes, appended to the output in a fixed order of segments.
 * WriteHeader chooses the main or the tile-part form, and both share WriteSegments. Each segment
 * lives in a SegmentWriter, which reserves the length field and fills it in when it goes out of
 * scope, so no length is computed beforehand. Psot is handled likewise, with a placeholder that is
 * overwritten after SOD. The records are written as they stand, without range checks, so their
 * values must already fit their fields.
 */
#include "markers/marker_writer.h"

#include <initializer_list>

#include "jp2k/result.h"
#include "stream/bit_writer.h"

namespace {

constexpr int kCapabilitiesUnrestricted = 0;
constexpr int kRegionStyleMaxShift = 0;
constexpr int kCommentLatinText = 1;

// Appends one marker segment, and fills in its length on leaving its scope.
class SegmentWriter {
 public:
  // `mStart` is the position of the length field. It is computed before the body sends anything,
  // hence the 2 bytes added for the marker.
  SegmentWriter(JP2KEncDataMgr* out, unsigned int marker) : mOut(out), mStart(out->GetBytesEncoded() + kMarkerSize) {
    Word(marker);
    Word(0);
  }
  // A copy would fill in the length a second time, perhaps after later segments had been appended.
  SegmentWriter(const SegmentWriter&) = delete;
  SegmentWriter& operator=(const SegmentWriter&) = delete;
  // The length includes its own 2 bytes but not the marker. An RGN with a one-byte component index
  // has 2 + 1 + 1 + 1 = 5.
  ~SegmentWriter() { mOut->SetDataValue(mOut->GetBytesEncoded() - mStart, kSegmentLengthSize, mStart); }

  void Byte(unsigned int value) { mOut->SendBytes(value, 1); }
  void Word(unsigned int value) { mOut->SendBytes(value, 2); }
  void Long(unsigned int value) { mOut->SendBytes(value, 4); }
  void ComponentIndex(int index, int numComponents) { mOut->SendBytes(index, ComponentIndexSize(numComponents)); }

 private:
  JP2KEncDataMgr* mOut;
  unsigned int mStart;
};

int BitIf(bool flag, int bit) { return flag ? bit : 0; }

// Both exponents at 15 mean no precinct partition, which the syntax expresses by leaving the sizes
// out. The style bit and the list of sizes both depend on this test and must agree, or a reader
// would misjudge where the segment ends.
bool ListsPrecincts(const __codingparams__& coding) {
  return coding.precinctWidthExp != kMaxPrecinctExp || coding.precinctHeightExp != kMaxPrecinctExp;
}

int BlockStyle(const __codingparams__& coding) {
  return BitIf(coding.bypass, kBlockStyleBypass) | BitIf(coding.resetContexts, kBlockStyleReset) |
         BitIf(coding.terminateEachPass, kBlockStyleTerminateEachPass) |
         BitIf(coding.verticallyCausal, kBlockStyleVerticallyCausal) |
         BitIf(coding.predictableTermination, kBlockStylePredictableTermination) |
         BitIf(coding.segmentationSymbols, kBlockStyleSegmentationSymbols);
}

// SPcod or SPcoc.
void WriteComponentCoding(SegmentWriter& segment, const __codingparams__& coding, int levels, bool irreversible) {
  segment.Byte(levels);
  // Stored less 2, so a block 64 samples wide, exponent 6, is written as 4.
  segment.Byte(coding.codeBlockWidthExp - kMinCodeBlockExp);
  segment.Byte(coding.codeBlockHeightExp - kMinCodeBlockExp);
  segment.Byte(BlockStyle(coding));
  segment.Byte(irreversible ? kFilterIrreversible : kFilterReversible);
  if (!ListsPrecincts(coding)) return;
  for (int resolution = 0; resolution <= levels; ++resolution) {
    // The same byte is repeated for all `levels + 1` resolutions. A height exponent of 8 and a
    // width exponent of 7 give 0x87.
    segment.Byte(coding.precinctHeightExp << kPrecinctExpBits | coding.precinctWidthExp);
  }
}

void WriteCOD(const __JP2KTileComponentHdr__& header, JP2KEncDataMgr* out) {
  SegmentWriter segment(out, kMarkerCOD);
  // Levels and filter are taken from the header itself, not from its COD record, which supplies
  // only the block and precinct settings here.
  segment.Byte(BitIf(ListsPrecincts(*header.cod), kCodingStylePrecincts) | BitIf(header.useSOP, kCodingStyleSOP) |
               BitIf(header.useEPH, kCodingStyleEPH));
  segment.Byte(header.progressionOrder);
  segment.Word(header.layers);
  segment.Byte(header.componentTransform);
  WriteComponentCoding(segment, *header.cod, header.levels, header.irreversible);
}

void WriteCOC(const __codingparams__& coc, int numComponents, JP2KEncDataMgr* out) {
  SegmentWriter segment(out, kMarkerCOC);
  segment.ComponentIndex(coc.component, numComponents);
  // SOP and EPH have no bits in Scoc; they are set by COD for all components.
  segment.Byte(BitIf(ListsPrecincts(coc), kCodingStylePrecincts));
  WriteComponentCoding(segment, coc, coc.levels, coc.irreversible);
}

int QuantizationStyle(const __quantizationparams__& quantization) {
  // `derived` has no effect unless the record is quantized.
  if (!quantization.quantized) return kQuantizationNone;
  return quantization.derived ? kQuantizationDerived : kQuantizationExpounded;
}

void WriteQuantization(SegmentWriter& segment, const __quantizationparams__& quantization, int levels) {
  const int style = QuantizationStyle(quantization);
  // Two guard bits with expounded steps give 2 << 5 | 2 = 0x42.
  segment.Byte(quantization.guardBits << kGuardBitsShift | style);
  // Derived quantization stores the LL step alone, from which a decoder works out the others.
  // Otherwise 5 levels take 16 entries, in the order of band numbers.
  const int numBands = style == kQuantizationDerived ? 1 : NumBands(levels);
  for (int band = 0; band < numBands; ++band) {
    const unsigned int exponent = quantization.exponents[band];
    if (style == kQuantizationNone) {
      // Without quantization there is no mantissa, and one byte per band suffices: exponent 8
      // becomes 8 << 3 = 64.
      segment.Byte(exponent << kBareExponentShift);
    } else {
      // The mantissa must stay below 2048, or it would run into the exponent. Exponent 13 with
      // mantissa 100 gives 13 * 2048 + 100 = 26724.
      segment.Word(exponent << kStepMantissaBits | quantization.mantissas[band]);
    }
  }
}

void WriteQCD(const __JP2KTileComponentHdr__& header, JP2KEncDataMgr* out) {
  SegmentWriter segment(out, kMarkerQCD);
  WriteQuantization(segment, *header.qcd, header.levels);
}

void WriteQCC(const __quantizationparams__& qcc, int numComponents, JP2KEncDataMgr* out) {
  SegmentWriter segment(out, kMarkerQCC);
  segment.ComponentIndex(qcc.component, numComponents);
  WriteQuantization(segment, qcc, qcc.levels);
}

void WriteRGN(const JP2KRegionEntry& region, int numComponents, JP2KEncDataMgr* out) {
  SegmentWriter segment(out, kMarkerRGN);
  segment.ComponentIndex(region.component, numComponents);
  segment.Byte(kRegionStyleMaxShift);
  segment.Byte(region.shift);
}

void WritePOC(const __JP2KTileComponentHdr__& header, JP2KEncDataMgr* out) {
  const __progressionorderparams__& poc = *header.poc;
  SegmentWriter segment(out, kMarkerPOC);
  // Counts by the header's `numPOCEntries`, not by the record's own `count`, so the arrays must
  // hold at least that many entries.
  for (int i = 0; i < header.numPOCEntries; ++i) {
    segment.Byte(poc.resolutionStarts[i]);
    segment.ComponentIndex(poc.componentStarts[i], header.numComponents);
    segment.Word(poc.layerEnds[i]);
    segment.Byte(poc.resolutionEnds[i]);
    segment.ComponentIndex(poc.componentEnds[i], header.numComponents);
    segment.Byte(poc.orders[i]);
  }
}

void WriteCOM(const __JP2KTileComponentHdr__& header, JP2KEncDataMgr* out) {
  SegmentWriter segment(out, kMarkerCOM);
  segment.Word(kCommentLatinText);
  // Goes around the segment but into the same output, so these bytes are still counted when the
  // length is filled in.
  out->SendBuffer(header.comment, header.commentLength);
}

void WriteSOT(const __JP2KTileComponentHdr__& header, JP2KEncDataMgr* out) {
  SegmentWriter segment(out, kMarkerSOT);
  segment.Word(header.tileIndex);
  segment.Long(0);  // Psot is known once the header is complete.
  segment.Byte(header.tilePartIndex);
  segment.Byte(header.numTileParts);
}

// The segments that only a main header and a tile's first tile-part may hold.
void WriteCodingSegments(const __JP2KTileComponentHdr__& header, JP2KEncDataMgr* out) {
  const int numComponents = header.numComponents;
  if (header.hasCOD) WriteCOD(header, out);
  // The flag is part of the loop condition, so without it the array is not touched. QCC and RGN
  // follow the same pattern, which matters for `regions`, as a tile-part header may have none.
  for (int i = 0; header.hasCOC && i < header.numCOCs; ++i) WriteCOC(header.cocs[i], numComponents, out);
  if (header.hasQCD) WriteQCD(header, out);
  for (int i = 0; header.hasQCC && i < header.numQCCs; ++i) WriteQCC(header.qccs[i], numComponents, out);
  for (int c = 0; header.hasRGN && c < numComponents; ++c) {
    if (header.regions[c].present) WriteRGN(header.regions[c], numComponents, out);
  }
}

void WriteSegments(const __JP2KTileComponentHdr__& header, JP2KEncDataMgr* out) {
  if (header.isMain || header.tilePartIndex == 0) WriteCodingSegments(header, out);
  if (header.hasPOC) WritePOC(header, out);
  if (header.hasCOM) WriteCOM(header, out);
}

void WriteTilePartHeader(const __JP2KTileComponentHdr__& header, JP2KEncDataMgr* out) {
  // Psot counts from the first byte of the SOT marker, so the position is taken before anything is
  // written.
  const unsigned int start = out->GetBytesEncoded();
  WriteSOT(header, out);
  WriteSegments(header, out);
  out->SendBytes(kMarkerSOD, kMarkerSize);
  // Must follow SOD, which Psot includes. With no optional segments and a body of 1000 bytes, the
  // value is 12 + 2 + 1000 = 1014. The body itself is not written here; `bodyLength` has to match
  // what is appended afterwards.
  out->SetDataValue(out->GetBytesEncoded() - start + header.bodyLength, kPsotSize, start + kPsotOffset);
}

}  // namespace

void WriteSOCAndSIZMarkerSegs(const __JP2KTileComponentHdr__* header, JP2KEncDataMgr* out) {
  // SOC and SOD are bare markers without a length, so they are sent directly and not through a
  // SegmentWriter.
  out->SendBytes(kMarkerSOC, kMarkerSize);

  const __sizparams__& siz = *header->siz;
  SegmentWriter segment(out, kMarkerSIZ);
  segment.Word(kCapabilitiesUnrestricted);
  for (const uint32_t value :
       {siz.Xsiz, siz.Ysiz, siz.XOsiz, siz.YOsiz, siz.XTsiz, siz.YTsiz, siz.XTOsiz, siz.YTOsiz}) {
    segment.Long(value);
  }
  segment.Word(header->numComponents);
  for (int c = 0; c < header->numComponents; ++c) {
    // The depth is stored less 1 below the sign bit: signed 8-bit samples give 7 | 0x80 = 0x87.
    segment.Byte((header->bitDepths[c] - 1) | BitIf(header->isSigned[c], kDepthSigned));
    segment.Byte(siz.XRsiz[c]);
    segment.Byte(siz.YRsiz[c]);
  }
}

int WriteHeader(const __JP2KTileComponentHdr__* header, JP2KEncDataMgr* out) {
  if (header->isMain) {
    WriteSOCAndSIZMarkerSegs(header, out);
    WriteSegments(*header, out);
  } else {
    WriteTilePartHeader(*header, out);
  }
  return kJP2KOk;
}
