// The main header and the tile-part headers. The main header says what can be known of all tiles, and the first
// tile-part of a tile corrects it wherever the tile was coded otherwise.
#include <algorithm>

#include "encoder/coding_record.h"
#include "encoder/file_headers.h"
#include "encoder/output.h"
#include "encoder/pcrd_info.h"
#include "encoder/written_components.h"
#include "image/image.h"
#include "markers/header_builder.h"
#include "markers/marker_writer.h"
#include "transform/step_sizes.h"

namespace {

constexpr unsigned int kTilePartHeaderSize = 100;

// The contents of a QCD or QCC segment. Entries beyond the last band are 0.
struct Quantization {
  bool scalar;
  int guardBits;
  int exponents[kMaxBands];
  int mantissas[kMaxBands];

  // Compares all kMaxBands entries whatever the number of levels, which works because the unused
  // ones are 0 on both sides.
  bool operator!=(const Quantization& other) const {
    return scalar != other.scalar || guardBits != other.guardBits ||
           !std::equal(exponents, exponents + kMaxBands, other.exponents) ||
           !std::equal(mantissas, mantissas + kMaxBands, other.mantissas);
  }
};

// An extra channel stays reversible even if the options ask for irreversible coding.
bool IsIrreversible(const JP2KEncOpt& options, int component) {
  return options.irreversible != 0 && IsColorChannel(options, component);
}

// Reads the guard bits from the tile-component's results, so the tile must hold results for this
// component.
Quantization CodedQuantization(const IJP2KImage& image, int tile, int component) {
  const IJP2KTileComponent& tileComponent = image.TileComponent(tile, component);
  Quantization coded{IsIrreversible(*image.mEncOpt, component), tileComponent.GetPCRDBlks()->guardBits, {}, {}};
  std::copy_n(tileComponent.GetEpsilon(), kMaxBands, coded.exponents);
  std::copy_n(tileComponent.GetMu(), kMaxBands, coded.mantissas);
  return coded;
}

// Under rate control every tile has the steps of the first. Otherwise steps follow each tile's size, and the main
// header, which may be written before any tile is compressed, has unit steps.
Quantization DeclaredQuantization(const IJP2KImage& image, int component) {
  const int depth = image.GetBitDepths()[component];
  Quantization declared{IsIrreversible(*image.mEncOpt, component), 0, {}, {}};
  // Tile 0 can stand for all tiles only once rates have been allocated under a rate mode; in any
  // other state its results are not touched, and they may not exist yet.
  if (image.mRateAllocated && image.mEncOpt->rateMode != kJP2KRateNone) {
    declared = CodedQuantization(image, 0, component);
  } else {
    SetUnitSteps(declared.exponents, declared.mantissas, depth, image.mEncOpt->levels);
  }
  // Replaces the guard bits copied from tile 0 as well, so the main header states what the depth
  // alone implies. If that is 2 and a tile was coded with 3, the comparison in ListTileQccs fails
  // and the tile gets a QCC of its own.
  declared.guardBits = GuardBitsForDepth(depth);
  return declared;
}

// The QCC segments of one header.
class QccList {
 public:
  QccList(int capacity, int levels) : mValues(capacity), mEntries(capacity), mLevels(levels) {}

  // `index` is the component's in the codestream.
  void Add(int index, const Quantization& quantization) {
    // Copied into the list first, because the entry keeps pointers to the arrays of exponents and
    // mantissas, and the caller's object is gone after its loop step. There is no check against
    // the capacity; both callers add at most one entry per written component.
    Quantization& values = mValues[mCount] = quantization;
    __quantizationparams__& entry = mEntries[mCount++];
    entry.component = index;
    entry.quantized = values.scalar;
    entry.guardBits = static_cast<uint8_t>(values.guardBits);
    entry.exponents = values.exponents;
    entry.mantissas = values.mantissas;
    entry.levels = mLevels;
  }

  // Lends pointers and copies nothing, so the list must outlive the header's use. An empty list
  // leaves the header without QCC segments.
  void LendTo(__JP2KTileComponentHdr__& header) const {
    header.hasQCC = mCount > 0;
    header.qccs = mEntries.data();
    header.numQCCs = mCount;
  }

 private:
  // Sized once in the constructor, as the entries in `mEntries` point into these values and would
  // dangle if they were reallocated.
  ScratchArray<Quantization> mValues;
  ScratchArray<__quantizationparams__> mEntries;
  int mLevels;
  int mCount = 0;
};

// A COC for each extra channel, which is always reversible. They follow the colour channels.
ScratchArray<__codingparams__> ListCocs(const JP2KEncOpt& options, int numWritten) {
  // With 4 written components of which 3 are colour channels, this makes one COC, for component 3.
  // Without extra channels the list is empty and the header gets no COC.
  ScratchArray<__codingparams__> cocs(numWritten - CountColorChannels(options));
  for (int extra = 0; extra < cocs.size(); ++extra) {
    cocs[extra] = MakeCodingRecord(options);
    cocs[extra].component = CountColorChannels(options) + extra;
    cocs[extra].irreversible = 0;
  }
  return cocs;
}

QccList ListMainQccs(const IJP2KImage& image, const ScratchArray<int>& written, const Quantization& common) {
  QccList qccs(written.size(), image.mEncOpt->levels);
  for (int index = 0; index < written.size(); ++index) {
    const Quantization own = DeclaredQuantization(image, written[index]);
    // An extra channel gets a QCC even if its values equal the common ones. With three colour
    // channels of equal depth, unit steps and one extra channel, only index 3 is listed.
    if (own != common || !IsColorChannel(*image.mEncOpt, written[index])) qccs.Add(index, own);
  }
  return qccs;
}

QccList ListTileQccs(const IJP2KImage& image, int tile, const ScratchArray<int>& written) {
  const JP2KEncOpt& options = *image.mEncOpt;
  QccList qccs(written.size(), options.levels);
  for (int index = 0; index < written.size(); ++index) {
    const Quantization coded = CodedQuantization(image, tile, written[index]);
    // Without rate control the steps belong to the tile, so a scalar component states its own
    // without being compared with the main header.
    const bool followsQuality = coded.scalar && options.rateMode == kJP2KRateNone;
    // The component's place in the codestream goes into the segment, while the image is asked by
    // the component's own number; the two differ as soon as an earlier component is left out.
    if (followsQuality || coded != DeclaredQuantization(image, written[index])) qccs.Add(index, coded);
  }
  return qccs;
}

// Empty unless the region is shifted up. The shift of an extra channel, which is coded without regard to it, is 0.
ScratchArray<JP2KRegionEntry> ListRegions(const IJP2KImage& image, int tile, const ScratchArray<int>& written) {
  // Component 0 answers for the whole tile, so it must hold results by now.
  if (!image.TileComponent(tile, 0).GetPCRDBlks()->UsesMaxShift()) return {};
  ScratchArray<JP2KRegionEntry> regions(written.size());
  for (int index = 0; index < written.size(); ++index) {
    regions[index] = {index, image.TileComponent(tile, written[index]).GetPCRDBlks()->roiShift, 1};
  }
  return regions;
}

unsigned char* SerialiseTilePartHeader(const __JP2KTileComponentHdr__& header, int* outLength) {
  Scoped<JP2KEncDataMgr> bytes;
  bytes.InitDataMgr(kTilePartHeaderSize);
  WriteHeader(&header, &bytes);
  *outLength = static_cast<int>(bytes.GetBytesEncoded());
  // The data manager dies on return, so the caller gets a copy that it owns.
  return NewCopy(bytes.GetDataBuffer(), *outLength);
}

}  // namespace

// The QCD comes from component 0, and whatever departs from it goes into COC and QCC segments. The
// header record only borrows `depths`, `cocs` and `qccs`, which therefore have to live until
// CreateTileHeader returns.
ScratchArray<uint8_t> BuildMainHeader(const IJP2KImage& image) {
  const JP2KEncOpt& options = *image.mEncOpt;
  const IJP2KImageGeometry& geometry = *image.mGeometry;
  const ScratchArray<int> written = ListWrittenComponents(options, image.mNumComponents);
  const ScratchArray<uint8_t> depths(written.size());
  // Reorders the depths by place in the codestream: if components 0, 1, 2 and 4 are written,
  // depths[3] is the depth of component 4.
  std::transform(written.begin(), written.end(), depths.begin(), [&](int c) { return geometry.bitDepths[c]; });
  const __codingparams__ coding = MakeCodingRecord(options);
  const Quantization common = DeclaredQuantization(image, 0);
  const ScratchArray<__codingparams__> cocs = ListCocs(options, written.size());
  const QccList qccs = ListMainQccs(image, written, common);

  __JP2KTileComponentHdr__ header{};
  header.bitDepths = depths.data();
  header.hasCOC = cocs.size() > 0;
  header.cocs = cocs.data();
  header.numCOCs = cocs.size();
  qccs.LendTo(header);

  int length = 0;
  // The region is left out here, since its shift is settled per tile and is signalled by the first
  // tile-part header.
  uint8_t* block = CreateTileHeader(
      &header, /*isMain=*/true, options.levels, geometry.Xsiz, geometry.Ysiz, geometry.XTsiz, geometry.YTsiz, depths[0],
      image.EncodesWithComponentTransform(), /*hasROI=*/false, /*roiShift=*/0, written.size(), options.layers,
      options.codeBlockWidthExp, options.codeBlockHeightExp, options.irreversible, options.progressionOrder,
      options.tolerance != 0, &coding, common.exponents, common.mantissas, options.comment, /*bodyLength=*/0, &length);
  // The array takes over the block and frees it, so it must not be freed here as well.
  return ScratchArray<uint8_t>::Adopt(block, length);
}

int IJP2KImage::InitAndWriteMainHeader(unsigned int* outLength) {
  const ScratchArray<uint8_t> bytes = BuildMainHeader(*this);
  Output(*mCodeStm).Write(bytes.data(), bytes.size());
  // The length is optional and is set only after the bytes have been handed to the output.
  if (outLength != nullptr) *outLength = bytes.size();
  return kJP2KOk;
}

// The index fields are narrowed to 16 and 8 bits, so `tile` has to stay below 65536 and the
// tile-part numbers below 256. The caller owns the returned bytes.
unsigned char* IJP2KImage::CreateTilePartHeader(int tile, int tilePart, int numTileParts, int* outLength) {
  __JP2KTileComponentHdr__ header{};
  header.tileIndex = static_cast<uint16_t>(tile);
  header.tilePartIndex = static_cast<uint8_t>(tilePart);
  header.numTileParts = static_cast<uint8_t>(numTileParts);
  // Quantization and regions are stated once per tile, in tile-part 0; later tile-parts carry just
  // the three index fields.
  if (tilePart > 0) return SerialiseTilePartHeader(header, outLength);

  const ScratchArray<int> written = ListWrittenComponents(*mEncOpt, mNumComponents);
  const QccList qccs = ListTileQccs(*this, tile, written);
  const ScratchArray<JP2KRegionEntry> regions = ListRegions(*this, tile, written);
  header.levels = mEncOpt->levels;
  header.numComponents = written.size();
  header.hasRGN = regions.size() > 0;
  header.regions = regions.data();
  qccs.LendTo(header);
  return SerialiseTilePartHeader(header, outLength);
}
