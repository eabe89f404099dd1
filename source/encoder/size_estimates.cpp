// What an encoder can tell its host before it writes: the sizes of channels, bounds of the file, and steps of progress.
#include <algorithm>

#include "base/numeric.h"
#include "encoder/code_block_encoder.h"
#include "encoder/output.h"
#include "encoder/packet_header_set.h"
#include "encoder/pcrd_info.h"
#include "encoder/size_model.h"
#include "encoder/written_components.h"
#include "image/image.h"
#include "transform/step_sizes.h"

namespace {

// Adds up what `measure` answers for each tile of each component that `selects`.
template <class Selects, class Measure>
int64_t SumOverTiles(const IJP2KImage& image, Selects selects, Measure measure) {
  int64_t sum = 0;
  for (int tile = 0; tile < image.mNumTiles; ++tile) {
    for (int component = 0; component < image.mNumComponents; ++component) {
      if (selects(*image.mEncOpt, component)) sum += measure(tile, component);
    }
  }
  return sum;
}

template <class Selects>
int64_t PacketHeaderBytes(IJP2KImage& image, Selects selects) {
  PacketHeaderSet headers(image, 0, image.mNumTiles);
  return SumOverTiles(image, selects, [&](int tile, int component) { return headers.TotalLength(tile, component); });
}

// ---- Extra channels ----

// These two say whose packet headers the file gains if the one flag or the other is switched on.
bool GainedByCodingTransparency(const JP2KEncOpt& options, int component) {
  return IsTransparencyChannel(options, component) && options.codeExtraChannels != 0;
}
bool GainedByCodingExtraChannels(const JP2KEncOpt& options, int component) {
  return IsExtraChannel(options, component) &&
         (!IsTransparencyChannel(options, component) || options.codeTransparency != 0);
}

template <class Selects>
int BitStreamSize(const IJP2KImage& image, Selects selects) {
  if (!image.mRateAllocated) return kSizeUnknown;
  image.RequireCompressed();
  return ReportableLength(SumOverTiles(image, selects, [&](int tile, int component) {
    return image.TileComponent(tile, component).GetApproxDataLen();
  }));
}

// In CPRL order a channel has tile-parts of its own.
template <class Selects>
int64_t OwnTilePartBytes(const IJP2KImage& image, Selects selects) {
  if (image.mEncOpt->progressionOrder != kJP2KOrderCPRL) return 0;
  return SumOverTiles(image, selects, [](int /*tile*/, int /*component*/) { return kTilePartHeaderBytes; });
}

// ---- A length that no file of the image exceeds ----

// The most bits that the packet headers of all layers can spend on one code-block (ISO/IEC 15444-1 B.10). A tag tree
// has no more inner nodes than leaves, apart from one for each of its levels.
int MostHeaderBits(const __codeblkencinfo__& record, int maxPlanes, const JP2KEncOpt& options) {
  constexpr int kMostPassCountBits = 16;
  constexpr int kFirstLblock = 3;
  const int inclusionBits = 2 * (options.layers + 1);
  if (record.numPlanes == 0) return inclusionBits;

  const int passes = NumCodingPasses(record.numPlanes);
  const int lengthBits = std::max(kFirstLblock, LeftMostOne(record.length));
  const int segmentBits = options.terminateEachPass != 0 ? passes * lengthBits : lengthBits + LeftMostOne(passes);
  const int zeroPlaneBits = maxPlanes - record.numPlanes + 2;
  return inclusionBits + zeroPlaneBits + kMostPassCountBits + lengthBits + segmentBits;
}

int64_t MostPacketBytes(const IJP2KPCRDInfo& result, const JP2KEncOpt& options) {
  constexpr int kBitsPerStuffedByte = 7;
  constexpr int kBytesPerPacket = 2;  // The first bit, the padding and a byte after 0xFF.
  const int maxPlanes =
      FindMaxMb(result.exponents, result.guardBits, options.levels) + (result.UsesMaxShift() ? result.roiShift : 0);

  int64_t bits = 0;
  const LockedBuffer<const __codeblkencinfo__> records(result.records);
  for (int block = 0; block < result.numRecords; ++block) bits += MostHeaderBits(records[block], maxPlanes, options);
  const int packets = options.layers * (options.levels + 1);
  return result.dataLength + CeilDiv64(bits, kBitsPerStuffedByte) + packets * kBytesPerPacket;
}

int64_t MostFileBytes(IJP2KImage& image) {
  constexpr int kReportedExcess = 8;  // EncodeImage counts the header of the codestream box twice.
  const int64_t packetBytes = SumOverTiles(image, IsWritten, [&](int tile, int component) {
    return MostPacketBytes(*image.TileComponent(tile, component).GetPCRDBlks(), *image.mEncOpt);
  });
  return MeasureFixedBytes(image) + MarkerBytes(image) + packetBytes + kReportedExcess;
}

int64_t NominalOverhead(IJP2KImage& image) {
  return int64_t{kTilePartHeaderBytes} * image.mNumTiles + kNominalFixedBytes + WrittenExtraStreamBytes(image);
}

}  // namespace

int IJP2KImage::CreatePktHeadersForFileLengthEstimation() {
  mMaxRes = mEncOpt->levels;
  return ReportableLength(PacketHeaderBytes(*this, IsWritten));
}

int IJP2KImage::GetTransparencyBitStreamSize() { return BitStreamSize(*this, IsTransparencyChannel); }

int IJP2KImage::GetAlphaChannelBitStreamSize() { return BitStreamSize(*this, IsExtraChannel); }

int IJP2KImage::GetTransparencyCodeStreamSize() {
  const int dataBytes = GetTransparencyBitStreamSize();
  if (dataBytes == kSizeUnknown || mEncOpt->hasTransparency == 0) return dataBytes;
  if (mTransparencyCStmSize == kSizeUnknown) {
    mTransparencyCStmSize = ReportableLength(dataBytes + PacketHeaderBytes(*this, GainedByCodingTransparency) +
                                             OwnTilePartBytes(*this, IsTransparencyChannel));
  }
  return mTransparencyCStmSize;
}

int IJP2KImage::GetAlphaChannelCodeStreamSize() {
  const int dataBytes = GetAlphaChannelBitStreamSize();
  if (dataBytes == kSizeUnknown) return dataBytes;
  if (mAlphaCStmSize == kSizeUnknown) {
    mAlphaCStmSize = ReportableLength(dataBytes + PacketHeaderBytes(*this, GainedByCodingExtraChannels) +
                                      OwnTilePartBytes(*this, IsExtraChannel));
  }
  return mAlphaCStmSize;
}

// The nominal bound suits ordinary images; metadata, markers and small tiles or code-blocks take a file beyond it.
int IJP2KImage::GetMaxCodeStreamLength() {
  constexpr float kNominalGrowth = 1.0706339F;
  constexpr int kGranule = 1024;
  RequireCompressed();
  const int64_t nominal = NominalOverhead(*this) + static_cast<int64_t>(double{kNominalGrowth} * mRawColourDataLen);
  return ReportableLength(CeilDiv64(std::max(nominal, MostFileBytes(*this)), kGranule) * kGranule);
}

int IJP2KImage::GetMinCodeStreamLength() {
  RequireCompressed();
  // A PSNR target is not held to the least byte budget.
  return ReportableLength(NominalOverhead(*this) + (mEncOpt->rateMode == kJP2KRatePSNR ? 0 : MinimumColorBytes(*this)));
}

int IJP2KImage::UpdateCodestreamSize(int oldOrder, int size, int newOrder) {
  RequireUsableEncoder();
  const int oldParts = TilePartsPerTile(*mEncOpt, mNumComponents, oldOrder);
  const int newParts = TilePartsPerTile(*mEncOpt, mNumComponents, newOrder);
  if (oldParts < 0 || newParts < 0) return kSizeUnknown;
  return ReportableLength(size + int64_t{kTilePartHeaderBytes} * (newParts - oldParts) * mNumTiles);
}

int IJP2KImage::NumProgresionStepsInCompressImage() {
  RequireEncoder();
  return mNumTileComps;
}

int IJP2KImage::NumProgressionStepsInEncodeImage() {
  int embedded = 0;
  FindQualityNumbersEmbedded(&embedded);
  return TilePartsPerTile(*mEncOpt, mNumComponents, mEncOpt->progressionOrder) * mNumTiles + embedded;
}
