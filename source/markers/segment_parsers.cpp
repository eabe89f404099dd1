/*
 * Turns the bytes of each marker segment into fields of a header record, checking ranges as it
 * goes. Segment is a forward-only cursor, so the order of the reads is the layout of the segment,
 * and a field that is missing reads as 0. None of the parsers asks IsIntact, so kJP2KOk alone does
 * not say that each field was present. COC, QCC, RGN and POC depend on the number of components,
 * which ParseSIZ stores, so it must have run before them. Values are stored as they are read, so a
 * record may be partly filled after a failure.
 */
#include "markers/segment_parsers.h"

#include <algorithm>

#include "base/memory.h"
#include "jp2k/options.h"
#include "jp2k/result.h"
#include "markers/append.h"

namespace {

// Compared with Length(), which counts the length field itself; two bytes per band is the widest
// form of a step size.
constexpr int kMaxQcdLength = kQuantizationFixedLength + 2 * kMaxBands;
constexpr int kComponentEndOfZero = 256;  // What a CEpoc of 0 stands for (Table A.32).
constexpr int kRegionStyleNotMaxShift = 0x01;

// ---- SIZ (A.5.1) ----

// Any size beyond the canvas gives the same single tile.
uint32_t ReadTileSize(Segment& segment) { return std::min<uint32_t>(segment.Long(), INT32_MAX); }

// A segment that could not be buffered reads as zeros and is refused here by its image size of 0.
// A size of 0 is a bad header, while one above kMaxImageSize is an overflow, so the two must stay
// separate tests.
int ParseCanvas(Segment& segment, __sizparams__& siz) {
  siz.Xsiz = segment.Long();
  siz.Ysiz = segment.Long();
  if (siz.Xsiz == 0 || siz.Ysiz == 0) return kJP2KBadHeader;
  if (siz.Xsiz > kMaxImageSize || siz.Ysiz > kMaxImageSize) return kJP2KOverflow;
  siz.XOsiz = segment.Long();
  siz.YOsiz = segment.Long();
  siz.XTsiz = ReadTileSize(segment);
  siz.YTsiz = ReadTileSize(segment);
  siz.XTOsiz = segment.Long();
  siz.YTOsiz = segment.Long();
  return siz.XTsiz == 0 || siz.YTsiz == 0 ? kJP2KBadHeader : kJP2KOk;
}

int ParseComponents(Segment& segment, __JP2KTileComponentHdr__& header) {
  const int count = segment.Word();
  // The count comes from the data, so it is held against the bytes that are really there before
  // five arrays are sized by it.
  if (count == 0 || segment.Remaining() < count * kSizBytesPerComponent) return kJP2KBadHeader;

  __sizparams__& siz = *header.siz;
  siz.XRsiz = NewZeroed<uint8_t>(count);
  siz.YRsiz = NewZeroed<uint8_t>(count);
  header.isSigned = NewZeroed<uint8_t>(count);
  header.bitDepths = NewZeroed<uint8_t>(count);
  header.regions = NewZeroed<JP2KRegionEntry>(count);
  // Set once the arrays exist, so that the count never speaks for arrays that are not there.
  header.numComponents = count;

  for (int c = 0; c < count; ++c) {
    const int depth = segment.Byte();
    // The top bit is the sign and the rest is the depth minus one: 0x87 means signed with 8 bits,
    // 0x07 unsigned with 8 bits.
    header.isSigned[c] = (depth & kDepthSigned) != 0;
    header.bitDepths[c] = (depth & kDepthMask) + 1;
    siz.XRsiz[c] = segment.Byte();
    siz.YRsiz[c] = segment.Byte();
    if (header.bitDepths[c] > kMaxBitDepth || siz.XRsiz[c] == 0 || siz.YRsiz[c] == 0) return kJP2KBadHeader;
  }
  return kJP2KOk;
}

// ---- COD and COC (A.6.1, A.6.2) ----

void SetBlockStyle(__codingparams__& coding, int style) {
  // Only the six flags that the decoder can follow are unpacked; ParseComponentCoding has turned
  // down the other coders before it calls this.
  coding.bypass = (style & kBlockStyleBypass) != 0;
  coding.resetContexts = (style & kBlockStyleReset) != 0;
  coding.terminateEachPass = (style & kBlockStyleTerminateEachPass) != 0;
  coding.verticallyCausal = (style & kBlockStyleVerticallyCausal) != 0;
  coding.predictableTermination = (style & kBlockStylePredictableTermination) != 0;
  coding.segmentationSymbols = (style & kBlockStyleSegmentationSymbols) != 0;
}

// Needs coding.levels to be checked already, since it sizes both arrays. There is one entry more
// than there are levels, because resolution 0 is what remains after the last decomposition.
int ParsePrecinctSizes(Segment& segment, __codingparams__& coding, bool listed) {
  // Packed like a byte from the segment, 15 in each half, so that sizes which are not listed go
  // through the same unpacking as listed ones.
  constexpr int kNoPartition = kMaxPrecinctExp << kPrecinctExpBits | kMaxPrecinctExp;
  coding.precinctWidthExps = NewZeroed<int>(coding.levels + 1);
  coding.precinctHeightExps = NewZeroed<int>(coding.levels + 1);
  for (int resolution = 0; resolution <= coding.levels; ++resolution) {
    const int size = listed ? segment.Byte() : kNoPartition;
    // The low four bits are the width and the high four the height: 0x87 gives a width exponent of
    // 7 and a height exponent of 8, so precincts of 128 by 256.
    const int widthExp = size & kMaxPrecinctExp;
    const int heightExp = size >> kPrecinctExpBits;
    // Above resolution 0 a precinct is halved on its way into the bands.
    if (resolution > 0 && (widthExp == 0 || heightExp == 0)) return kJP2KBadHeader;
    coding.precinctWidthExps[resolution] = widthExp;
    coding.precinctHeightExps[resolution] = heightExp;
  }
  // The single pair repeats the entry of resolution 0.
  coding.precinctWidthExp = coding.precinctWidthExps[0];
  coding.precinctHeightExp = coding.precinctHeightExps[0];
  return kJP2KOk;
}

// SPcod or SPcoc. Precinct sizes are taken to follow if they may and the segment goes on.
int ParseComponentCoding(Segment& segment, __codingparams__& coding, bool mayListPrecincts) {
  FreeCp(&coding);  // Its arrays are sized by the levels that it had.
  coding.levels = segment.Byte();
  // The segment stores the exponent less kMinCodeBlockExp, which is 2 in the standard: a byte of 4
  // gives 6, a width of 64.
  coding.codeBlockWidthExp = segment.Byte() + kMinCodeBlockExp;
  coding.codeBlockHeightExp = segment.Byte() + kMinCodeBlockExp;
  // Must stand before ParsePrecinctSizes, which allocates and loops by this number.
  if (coding.levels > kMaxLevels) return kJP2KBadHeader;
  // The limit on the sum also bounds each exponent, as neither is below the minimum: with the
  // standard's 2 and 12, neither can pass 10.
  if (coding.codeBlockWidthExp + coding.codeBlockHeightExp > kMaxCodeBlockAreaExp) return kJP2KBadHeader;
  const int style = segment.Byte();
  const int transformation = segment.Byte();
  // Decoded by the wrong coder or kernel, such code-blocks would give a wrong picture.
  if ((style & (kBlockStyleHighThroughput | kBlockStyleMixed)) != 0) return kJP2KNotSupported;
  if (transformation > kFilterReversible) return kJP2KNotSupported;
  SetBlockStyle(coding, style);
  coding.irreversible = transformation == kFilterIrreversible;
  return ParsePrecinctSizes(segment, coding, mayListPrecincts && segment.Remaining() > 0);
}

// Runs only after the whole COD has been accepted, so a refused one leaves these header fields as
// they were. COC does not come here, since its values hold for one component.
void MirrorDefaultCoding(__JP2KTileComponentHdr__& header) {
  const __codingparams__& cod = *header.cod;
  header.useSOP = cod.useSOP;
  header.useEPH = cod.useEPH;
  header.progressionOrder = cod.progressionOrder;
  header.layers = cod.layers;
  header.componentTransform = cod.componentTransform;
  header.levels = cod.levels;
  header.irreversible = cod.irreversible;
}

// ---- QCD and QCC (A.6.4, A.6.5) ----

void ReadStepSize(Segment& segment, __quantizationparams__& quantization, int band) {
  // A quantized step is a word with five bits of exponent above eleven of mantissa: 0x4A10 gives
  // exponent 9 and mantissa 528. Without quantization a byte holds just the exponent in its upper
  // five bits, so 0x48 also gives 9, and the mantissa stays 0 from the allocation.
  if (quantization.quantized) {
    const int step = segment.Word();
    quantization.exponents[band] = step >> kStepMantissaBits;
    quantization.mantissas[band] = step & ((1 << kStepMantissaBits) - 1);
  } else {
    quantization.exponents[band] = segment.Byte() >> kBareExponentShift;
  }
}

// Equation E-5.
void DeriveStepSizes(__quantizationparams__& quantization) {
  // Band 0 is the lowest band and each further level has three. With an exponent of 9 in band 0,
  // bands 1 to 3 get 9, bands 4 to 6 get 8 and bands 7 to 9 get 7.
  for (int band = 1; band < kBandTableSize; ++band) {
    quantization.exponents[band] = quantization.exponents[0] - (band - 1) / 3;
    quantization.mantissas[band] = quantization.mantissas[0];
  }
}

int ParseQuantization(Segment& segment, __quantizationparams__& quantization, int* numBands) {
  const int style = segment.Byte();
  quantization.guardBits = style >> kGuardBitsShift;
  quantization.quantized = (style & (kQuantizationDerived | kQuantizationExpounded)) != 0;
  quantization.derived = (style & kQuantizationDerived) != 0;

  *numBands = quantization.derived ? 1 : segment.Remaining() / (quantization.quantized ? 2 : 1);
  // The count follows from the bytes left: 32 bytes of quantized steps make 16 bands, enough for
  // five levels.
  if (*numBands < 1 || *numBands > kMaxBands) return kJP2KBadHeader;

  // Freed only after the band count has passed. The new tables always have kBandTableSize entries,
  // and bands that the segment does not list stay 0, which is why the caller is told the count.
  FreeQp(&quantization);
  quantization.exponents = NewZeroed<int>(kBandTableSize);
  quantization.mantissas = NewZeroed<int>(kBandTableSize);
  for (int band = 0; band < *numBands; ++band) ReadStepSize(segment, quantization, band);
  if (quantization.derived) DeriveStepSizes(quantization);
  return kJP2KOk;
}

// ---- POC (A.6.6) ----

bool ReadProgression(Segment& segment, int numComponents, __progressionorderparams__& poc, int i) {
  poc.resolutionStarts[i] = segment.Byte();
  poc.componentStarts[i] = segment.ComponentIndex(numComponents);
  poc.layerEnds[i] = segment.Word();
  poc.resolutionEnds[i] = segment.Byte();
  poc.componentEnds[i] = segment.ComponentIndex(numComponents);
  poc.orders[i] = segment.Byte();
  // Must precede the test below, which would take an end of 0 for an empty range.
  if (poc.componentEnds[i] == 0) poc.componentEnds[i] = kComponentEndOfZero;

  // Starts are inclusive and ends exclusive, so equal values are refused. A component end may
  // exceed the number of components, as 256 does in an image of three.
  return poc.resolutionStarts[i] < poc.resolutionEnds[i] && poc.resolutionEnds[i] <= kMaxResolutions &&
         poc.componentStarts[i] < poc.componentEnds[i] && poc.layerEnds[i] > 0 && poc.orders[i] <= kJP2KOrderCPRL;
}

}  // namespace

int ParseSIZ(Segment& segment, __JP2KTileComponentHdr__& header) {
  // The least length, for one component; ParseComponents repeats the test with the real count.
  if (segment.Length() < kSizFixedLength + kSizBytesPerComponent) return kJP2KBadHeader;
  header.capabilities = segment.Word();
  if (const int result = ParseCanvas(segment, *header.siz)) return result;
  return ParseComponents(segment, header);
}

int ParseCOD(Segment& segment, __JP2KTileComponentHdr__& header) {
  // Set before any check, as in the parsers below, so the flag says that the segment was met, not
  // that it was valid.
  header.hasCOD = true;
  if (segment.Length() < kCodFixedLength) return kJP2KBadHeader;
  const int style = segment.Byte();
  const bool listsPrecincts = segment.Length() > kCodFixedLength;
  // A longer segment is read as listing precincts whatever nonzero style it has, while one of the
  // fixed length must not announce any.
  if (listsPrecincts ? style == 0 : (style & kCodingStylePrecincts) != 0) return kJP2KBadField;

  __codingparams__& cod = *header.cod;
  cod.useSOP = (style & kCodingStyleSOP) != 0;
  cod.useEPH = (style & kCodingStyleEPH) != 0;
  cod.progressionOrder = segment.Byte();
  cod.layers = segment.Word();
  cod.componentTransform = segment.Byte();
  if (cod.progressionOrder > kJP2KOrderCPRL || cod.layers == 0) return kJP2KBadHeader;
  if (cod.componentTransform > kComponentTransformUsed) return kJP2KNotSupported;
  if (const int result = ParseComponentCoding(segment, cod, listsPrecincts)) return result;
  MirrorDefaultCoding(header);
  return kJP2KOk;
}

int ParseCOC(Segment& segment, __JP2KTileComponentHdr__& header) {
  header.hasCOC = true;
  // Appended before its fields are checked, and without a search for an earlier record of the same
  // component, so refused and repeated ones are in the list too.
  __codingparams__& coc = AppendZeroed(header.cocs, header.numCOCs);
  coc.component = segment.ComponentIndex(header.numComponents);
  if (coc.component >= header.numComponents) return kJP2KBadHeader;
  const int style = segment.Byte();
  return ParseComponentCoding(segment, coc, (style & kCodingStylePrecincts) != 0);
}

int ParseQCD(Segment& segment, __JP2KTileComponentHdr__& header, int* numBands) {
  header.hasQCD = true;
  if (segment.Length() > kMaxQcdLength) return kJP2KBadHeader;
  return ParseQuantization(segment, *header.qcd, numBands);
}

int ParseQCC(Segment& segment, __JP2KTileComponentHdr__& header, int* numBands) {
  header.hasQCC = true;
  __quantizationparams__& qcc = AppendZeroed(header.qccs, header.numQCCs);
  // The index must be taken off first, because ParseQuantization counts the bands by the bytes
  // that remain.
  qcc.component = segment.ComponentIndex(header.numComponents);
  if (qcc.component >= header.numComponents) return kJP2KBadHeader;
  return ParseQuantization(segment, qcc, numBands);
}

// The segment's length, not the number of components, tells how wide its index is.
int ParseRGN(Segment& segment, __JP2KTileComponentHdr__& header) {
  header.hasRGN = true;
  const int indexSize = segment.Length() - kRgnFixedLength;
  if (indexSize != 1 && indexSize != 2) return kJP2KBadField;
  const int component = static_cast<int>(segment.Field(indexSize));
  if (component >= header.numComponents) return kJP2KBadHeader;
  if ((segment.Byte() & kRegionStyleNotMaxShift) != 0) return kJP2KBadField;

  // ParseSIZ makes this table for its own header; another header gets one with its first RGN. A
  // later RGN for the same component overwrites the entry.
  if (header.regions == nullptr) header.regions = NewZeroed<JP2KRegionEntry>(header.numComponents);
  header.regions[component] = {component, segment.Byte(), true};
  return kJP2KOk;
}

int ParsePOC(Segment& segment, __JP2KTileComponentHdr__& header) {
  header.hasPOC = true;
  // Bytes that do not fill a whole entry are ignored. A segment has at most 65533 bytes of
  // parameters, so the count fits the int16_t below.
  const int count = segment.Remaining() / PocEntrySize(header.numComponents);
  if (count == 0) return kJP2KBadHeader;
  header.numPOCEntries = static_cast<int16_t>(count);
  // A further POC replaces the progressions of this header and does not add to them.
  FreePO(header.poc);
  InitPO(header.poc, count);
  for (int i = 0; i < count; ++i) {
    if (!ReadProgression(segment, header.numComponents, *header.poc, i)) return kJP2KBadHeader;
  }
  return kJP2KOk;
}

int ParseCOM(Segment& segment, __JP2KTileComponentHdr__& header) {
  header.hasCOM = true;
  segment.Word();  // Rcom: text and binary comments are kept alike.
  // The header holds one comment, so the last COM wins.
  Release(header.comment);
  header.commentLength = static_cast<uint16_t>(segment.Remaining());
  header.comment = NewZeroed<uint8_t>(header.commentLength);
  std::generate_n(header.comment, header.commentLength, [&] { return segment.Byte(); });
  return kJP2KOk;
}

int ParseSOT(Segment& segment, __JP2KTileComponentHdr__& header, uint32_t* tilePartLength) {
  // The constant includes the marker and Length() does not, hence the subtraction: 12 - 2 = 10.
  if (segment.Length() != kSotSegmentSize - kMarkerSize) return kJP2KBadHeader;
  // Stored without a range check, since the number of tiles is not looked at here.
  header.tileIndex = segment.Word();
  *tilePartLength = segment.Long();
  header.tilePartIndex = segment.Byte();
  header.numTileParts = segment.Byte();
  return kJP2KOk;
}
