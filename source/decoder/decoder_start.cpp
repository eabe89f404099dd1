// Makes an image a decoder, and releases what that has made.
#include <algorithm>
#include <array>

#include "base/scope_guards.h"
#include "boxes/box_reader.h"
#include "boxes/box_types.h"
#include "boxes/file_format.h"
#include "decoder/file_parameters.h"
#include "decoder/tile.h"
#include "image/image.h"
#include "markers/marker_reader.h"
#include "markers/tile_part_locator.h"

namespace {

constexpr unsigned int kTreePoolBlockSize = 102400;
constexpr unsigned int kScratchPoolBlockSize = 16384;
constexpr unsigned int kPoolAlignment = 32;

constexpr std::array<uint8_t, 4> kCodestreamStart{0xFF, 0x4F, 0xFF, 0x51};  // SOC and SIZ.

// Throws, so no caller has to return after it. The line is passed in because __LINE__ here would
// name this function rather than the failed check.
[[noreturn]] void Refuse(int code, int line) { ThrowError(code, {kOriginImage, line}); }

// A JP2 file begins with its signature box, a codestream with SOC and SIZ.
bool IsJPEG2000Start(const uint8_t* start) {
  // Reads up to std::size(kSignatureBox) bytes, which callers must have at hand even for a bare
  // codestream.
  return std::equal(start, start + std::size(kSignatureBox), std::begin(kSignatureBox)) ||
         std::equal(kCodestreamStart.begin(), kCodestreamStart.end(), start);
}

// A stream that can seek is tested before reading starts; one that cannot, in the read cache, which holds its start.
void CheckSignature(JP2KCodeStm* stream) {
  if (!stream->IsSeekable()) return;
  if (!IJP2KImage::FileIsJP2K(stream)) Refuse(kJP2KNotJPEG2000, __LINE__);
  // The test has consumed the first bytes, and the cache has to start at the beginning.
  if (stream->seek(kJP2KSeekStart, 0) != 0) Refuse(kJP2KInvalidArgument, __LINE__);
}

void CheckSignature(JP2KCStmCache* cache) {
  if (cache->BufferBytes(std::size(kSignatureBox)) != 0 || !IsJPEG2000Start(cache->Window())) {
    Refuse(kJP2KNotJPEG2000, __LINE__);
  }
}

bool StandsOnSOC(JP2KCStmCache* cache) {
  return cache->BufferBytes(kMarkerSize) == kJP2KOk &&
         std::equal(cache->Window(), cache->Window() + kMarkerSize, kCodestreamStart.begin());
}

void ReadBoxesAndMainHeader(IJP2KImage& image) {
  // Each object is stored in the image as soon as it exists, so that DieAsDecoder finds it if a
  // later step throws.
  JP2KCStmCache* cache = image.mCStmCache = NewZeroed<JP2KCStmCache>();
  const int filled = cache->InitCstmCache(kCacheFillSize, kCacheMaxSize, image.mCodeStm);
  // Comes before `filled` is examined, so that a stream that cannot seek and is too short or
  // foreign is reported as not JPEG 2000 rather than by the error of the fill.
  if (!image.mCodeStm->IsSeekable()) CheckSignature(cache);
  ThrowIfFailed(filled, {kOriginImage, __LINE__});
  cache->ResetSeekableFlag();
  if (!StandsOnSOC(cache)) {
    image.mFileFormat = NewZeroed<JP2KFileFormat>();
    InitJP2KFileFormat(image.mFileFormat);
    int unused = 0;
    const int result = ReadFileFormat(image.mFileFormat, cache, &unused);
    // Success here means having reached the codestream; any other result is thrown as the error.
    if (result != kJP2KAtCodestream) Refuse(result, __LINE__);
  }

  __JP2KTileComponentHdr__* header = image.mMainHdr = NewZeroed<__JP2KTileComponentHdr__>();
  InitializeJP2KTileComponentHdr(header, /*isMain=*/true);
  uint32_t noTilePart = 0;
  ThrowIfFailed(ReadHeader(header, cache, &noTilePart), {kOriginImage, __LINE__});
  // Has to follow ReadHeader directly, while the cache still stands where the main header ended.
  cache->MarkFirstSOTPos();
  cache->SetSeekableFlag(true);
  // The boxes count the components that they name, through a mapping, a definition or an opacity box, by the image
  // header, which must agree with the codestream (ISO/IEC 15444-1 I.5.3.1). A file may lack the header box.
  const uint32_t numDeclared = image.mFileFormat != nullptr ? image.mFileFormat->imageHeader->numComponents : 0;
  // A count of 0, as for a bare codestream, skips the test; 3 declared against 4 in the codestream
  // is refused.
  if (numDeclared != 0 && numDeclared != static_cast<uint32_t>(header->numComponents)) Refuse(kJP2KBadBox, __LINE__);
  // The count of zeros equals the number of components only if all are unsigned; a single signed
  // one is refused.
  if (std::count(header->isSigned, header->isSigned + header->numComponents, 0) != header->numComponents) {
    Refuse(kJP2KNotSupported, __LINE__);
  }
}

void CreateMainParams(IJP2KImage& image) {
  const __JP2KTileComponentHdr__& header = *image.mMainHdr;
  image.mDecAllocA.InitJP2KBlkAllocator(kTreePoolBlockSize, kPoolAlignment);
  image.mDecAllocB.InitJP2KBlkAllocator(kScratchPoolBlockSize, kPoolAlignment);

  JP2KDecodeParams* main = image.mMainDecodeParams = NewZeroed<JP2KDecodeParams>();
  // InheritFrom hands these two pointers on, so the parameters of components, tiles and
  // tile-components draw on the same pools.
  main->allocatorA = &image.mDecAllocA;
  main->allocatorB = &image.mDecAllocB;
  main->OwnCoding(*header.cod);
  main->OwnQuantization(*header.qcd);
  if (header.hasPOC) main->AddProgressions(*header.poc);

  JP2KDecodeParams* components = image.mComponentDecodeParams = NewZeroed<JP2KDecodeParams>(image.mNumComponents);
  for (int component = 0; component < image.mNumComponents; ++component) {
    components[component].InitJP2KDecodeParams(0, component, kUnitComponent);
    components[component].InheritFrom(*main);
  }
  // Must follow the InheritFrom calls, which drop private records. With 3 components and a COC for
  // component 1, components 0 and 2 go on borrowing the main coding record while 1 gets a copy.
  ApplyComponentSegments(
      header, [&](int component) -> auto& { return components[component]; });
}

void CreateDecodingTileComponents(IJP2KImage& image) {
  // Refuses at once a grid that could only be refused after gigabytes of small blocks.
  CheckedSize(image.mNumTileComps, sizeof(IJP2KTileComponent) + sizeof(IJP2KTileGeometry) + sizeof(JP2KDecodeParams));
  for (int component = 0; component < image.mNumComponents; ++component) {
    image.CreateTileComponents(component);
    for (int tile = 0; tile < image.mNumTiles; ++tile) {
      IJP2KTileComponent& tileComponent = image.TileComponent(tile, component);
      tileComponent.InitDynRangeArrays();
      tileComponent.SetDecodeOptions(image.mDecOpt, /*useImageOptions=*/true);
      tileComponent.SetDecodeParams(NewZeroed<JP2KDecodeParams>());
      tileComponent.GetDecodeParams()->InitJP2KDecodeParams(tile, component, kUnitTileComponent);
      // Inherits from the component, not the tile, so that COC, QCC and RGN segments of the main
      // header are in force from the start.
      tileComponent.GetDecodeParams()->InheritFrom(image.mComponentDecodeParams[component]);
    }
  }
}

void CreateTiles(IJP2KImage& image, const IJP2KImageGeometry& coded) {
  image.mTileDecodeParams = NewZeroed<JP2KDecodeParams>(image.mNumTiles);
  image.mTiles = NewZeroed<JP2KTile>(image.mNumTiles);
  for (int tile = 0; tile < image.mNumTiles; ++tile) {
    JP2KDecodeParams* params = &image.mTileDecodeParams[tile];
    params->InitJP2KDecodeParams(tile, 0, kUnitTile);
    params->InheritFrom(*image.mMainDecodeParams);

    auto* components = NewZeroed<IJP2KTileComponent*>(image.mNumComponents);
    for (int index = 0; index < image.mNumComponents; ++index) components[index] = &image.TileComponent(tile, index);
    // The same tile index is looked up in two geometries: the adopted one for the working box, and
    // that of the codestream for mCodedBox.
    const JP2KRect box = image.mGeometry->TileBox(tile);
    image.mTiles[tile].InitJP2KTile(tile, box.x0, box.x1, box.y0, box.y1, params, image.mNumComponents, components);
    image.mTiles[tile].mCodedBox = coded.TileBox(tile);
  }
}

template <class T>
void DestroyArray(T*& objects, int count) {
  // The null test covers an initialisation that failed after the count was known and before the
  // array was made.
  for (int i = 0; objects != nullptr && i < count; ++i) objects[i].Die();
  Release(objects);
}

}  // namespace

bool IJP2KImage::FileIsJP2K(JP2KCodeStm* stream) {
  std::array<uint8_t, std::size(kSignatureBox)> start{};
  return stream->ReadFully(start.data(), start.size()) == static_cast<int>(start.size()) &&
         IsJPEG2000Start(start.data());
}

int IJP2KImage::InitDecoderEx(void* stream, JP2KStreamProcsEx* procs, JP2KDecOpt* options, JP2KClientProcs* client) {
  BeginInitialisation(/*isEncoder=*/false, stream, nullptr, client);
  // Bad arguments and a stream that does not open are reported by the result; the checks further
  // down throw instead.
  if (stream == nullptr || procs == nullptr || options == nullptr || OpenCodeStream(procs) != kJP2KOk) {
    return kJP2KInvalidArgument;
  }
  if (options->parameters == nullptr) Refuse(kJP2KInvalidArgument, __LINE__);
  CheckSignature(mCodeStm);
  mDecOpt = options;
  ReadBoxesAndMainHeader(*this);

  // Both geometries are local and end with this function; what the image keeps is
  // options->parameters->geometry, through AdoptGeometry.
  Scoped<IJP2KImageGeometry> coded;
  InitCodedGeometry(&coded, *mMainHdr);
  Scoped<IJP2KImageGeometry> geometry;
  InitHostGeometry(&geometry, coded, mFileFormat);
  FillParameters(options->parameters, geometry, *mMainHdr, mFileFormat);
  mMaxRes = mMainHdr->cod->levels;
  AdoptGeometry(options->parameters->geometry);

  // The order is fixed: tile-components borrow records from the component parameters, and tiles
  // point to tile-components.
  CreateMainParams(*this);
  CreateDecodingTileComponents(*this);
  CreateTiles(*this, coded);
  mCStmCache->SetTileInfo(mGeometry->numXTiles, mGeometry->numYTiles);
  SetFirstBandDecodedFlag();
  // Set last, so a throw in an earlier step never reaches it.
  mInitialised = true;
  return kJP2KOk;
}

void IJP2KImage::DieAsDecoder() {
  // Users go before what they use: tiles before tile-components, borrowing parameters before the
  // main ones, and all of them before the two allocators, to which scratch planes are returned.
  DestroyArray(mTiles, mNumTiles);
  DestroyTileComponents();
  if (mFileFormat != nullptr) FreeFileFormatAsRead(mFileFormat);
  Release(mFileFormat);
  DestroyArray(mTileDecodeParams, mNumTiles);
  DestroyArray(mComponentDecodeParams, mNumComponents);
  Destroy(mMainDecodeParams);
  FreeJP2KTileComponentHdr(mMainHdr);
  Release(mMainHdr);

  // The locator is reached through the cache, so it is fetched and destroyed first.
  JP2KTPLoc* locator = mCStmCache != nullptr ? mCStmCache->GetTPLoc() : nullptr;
  Destroy(locator);
  Destroy(mCStmCache);
  Release(mProgress);
  mDecAllocA.Die();
  mDecAllocB.Die();
}
