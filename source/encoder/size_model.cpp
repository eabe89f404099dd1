/*
 * Works out how many bytes of a file go to anything but the coded colour data, and the least that
 * the colour data gets. Some parts are computed from the options and the geometry, while
 * MeasureFixedBytes builds the real headers and takes their lengths. MeasureFixedBytes and
 * MarkerBytes are made to be added up: what the one counts, the other leaves out.
 */
#include "encoder/size_model.h"

#include <algorithm>

#include "encoder/file_headers.h"
#include "encoder/written_components.h"
#include "image/image.h"

namespace {

constexpr int kSOPBytes = 6;
constexpr int kEPHBytes = 2;

// The others have no packets, and in RLCP order no tile-part.
int CountResolutionsWithSamples(const JP2KRect& box, int levels) {
  // Counting starts at full size and stops at the first empty reduction, since an empty box stays
  // empty when it is reduced further. The result lies between 0 and levels + 1.
  int count = 0;
  while (count <= levels && !IsEmpty(Reduced(box, count))) ++count;
  return count;
}

}  // namespace

int MinimumColorBytes(const IJP2KImage& image) {
  constexpr int kBytesPerUnit = 15;  // For each byte of depth, in up to three colours.
  constexpr int kUnitArea = 256 * 256;
  constexpr int kUnitColors = 3;

  const IJP2KImageGeometry& geometry = *image.mGeometry;
  const int raw = image.mRawColourDataLen;
  // A nominal tile may be far larger than the image, and the product beyond any integer.
  const double areaUnits = static_cast<double>(CeilDiv64(int64_t{geometry.XTsiz} * geometry.YTsiz, kUnitArea));
  // One tile of 1024 by 1024 has 16 area units, so with one colour of 8 bits it gets 15 * 16 = 240
  // bytes.
  const double tileBytes = kBytesPerUnit * areaUnits * image.mNumTiles * CeilDiv(geometry.bitDepths[0], 8) *
                           CeilDiv(CountColorChannels(*image.mEncOpt) + 1, kUnitColors);
  // Capping at the raw size before the cast keeps the value within an int, and the result never
  // exceeds the raw data.
  return std::max(CeilDiv(raw, kFullQuality), static_cast<int>(std::min<double>(tileBytes, raw)));
}

int PercentOfColorData(const IJP2KImage& image, int64_t bytes) {
  const int64_t raw = image.mRawColourDataLen;
  if (raw == 0) return kFullQuality;
  // Adding half the divisor rounds to the nearest: 125 of 1000 bytes give 13. The result may
  // exceed 100.
  return static_cast<int>(std::clamp<int64_t>((bytes * kFullQuality + raw / 2) / raw, 0, INT32_MAX));
}

int WrittenExtraDataBytes(const IJP2KImage& image) {
  int bytes = 0;
  for (int component = CountColorChannels(*image.mEncOpt); component < image.mNumComponents; ++component) {
    if (!IsWritten(*image.mEncOpt, component)) continue;
    for (int tile = 0; tile < image.mNumTiles; ++tile) bytes += image.TileComponent(tile, component).GetRawDatalen();
  }
  return bytes;
}

int WrittenExtraStreamBytes(IJP2KImage& image) {
  const JP2KEncOpt& options = *image.mEncOpt;
  if (CountWrittenComponents(options, image.mNumComponents) == CountColorChannels(options)) return 0;
  const bool dropsTransparency = options.hasTransparency != 0 && options.codeTransparency == 0;
  // The size of the extra channels includes transparency, which is taken off again if it is not
  // coded.
  return image.GetAlphaChannelCodeStreamSize() - (dropsTransparency ? image.GetTransparencyCodeStreamSize() : 0);
}

int64_t MeasureFixedBytes(IJP2KImage& image) {
  Scoped<JP2KEncDataMgr> boxes;
  BuildFilePreamble(image, boxes);
  int64_t bytes = int64_t{boxes.GetBytesEncoded()} + BuildMainHeader(image).size() + kMarkerSize;
  const int tileParts = TilePartsPerTile(*image.mEncOpt, image.mNumComponents, image.mEncOpt->progressionOrder);
  for (int tile = 0; tile < image.mNumTiles; ++tile) {
    int length = 0;
    // The header is built only for its length, so it is freed at once.
    JP2KFree(image.CreateTilePartHeader(tile, 0, tileParts, &length));
    // MarkerBytes counts SOT and SOD for every tile-part, so here only the other segments remain.
    bytes += length - kTilePartHeaderBytes;
  }
  return bytes;
}

int64_t MarkerBytes(const IJP2KImage& image) {
  const JP2KEncOpt& options = *image.mEncOpt;
  const int tileParts = TilePartsPerTile(options, image.mNumComponents, options.progressionOrder);
  const int64_t packetsPerResolution = int64_t{CountWrittenComponents(options, image.mNumComponents)} * options.layers;
  const int bytesPerPacket = (options.useSOP != 0 ? kSOPBytes : 0) + (options.useEPH != 0 ? kEPHBytes : 0);
  int64_t bytes = 0;
  for (int tile = 0; tile < image.mNumTiles; ++tile) {
    const int resolutions = CountResolutionsWithSamples(image.mGeometry->TileBox(tile), options.levels);
    bytes += (options.progressionOrder == kJP2KOrderRLCP ? resolutions : tileParts) * kTilePartHeaderBytes;
    // With 6 resolutions, 3 components, 2 layers and both markers this adds 6 * 6 * 8 = 288 bytes.
    bytes += resolutions * packetsPerResolution * bytesPerPacket;
  }
  return bytes;
}
