#include "image/image.h"

#include "base/host_memory.h"
#include "base/scope_guards.h"

namespace {

// Runs an extended initialisation over adaptors for the legacy procedures. The initialisation clears the image first,
// so the adaptors are handed to the image only afterwards, however it ends.
template <class Initialise>
int InitOverLegacyStreams(IJP2KImage& image, JP2KStreamProcs* procs, void* stream, void* tempStream,
                          Initialise initialise) {
  if (procs == nullptr) return initialise(stream, tempStream, nullptr);
  const auto wrap = [&](void* hostStream) {
    return ScratchArray<JP2KImageCliStm>::Adopt(hostStream != nullptr ? NewLegacyStream(hostStream, procs) : nullptr,
                                                1);
  };
  auto adaptor = ScratchArray<JP2KStreamProcsEx>::Adopt(JP2KCreateStreamProcsEx(procs), 1);
  auto mainRecord = wrap(stream);
  auto tempRecord = wrap(tempStream);
  ScopeExit handOver([&] {
    image.mLegacyStmProcs = procs;
    image.mLegacyAdaptor = adaptor.release();
    image.mLegacyStm = mainRecord.release();
    image.mLegacyTempStm = tempRecord.release();
  });
  return initialise(mainRecord.data(), tempRecord.data(), adaptor.data());
}

void Require(bool condition, int line) {
  if (!condition) ThrowError(kJP2KInvalidArgument, {kOriginImage, line});
}

}  // namespace

// ---- Initialisation ----

int IJP2KImage::InitDecoder(void* stream, JP2KStreamProcs* procs, JP2KDecOpt* options, JP2KClientProcs* client) {
  return InitOverLegacyStreams(*this, procs, stream, nullptr, [&](void* main, void*, JP2KStreamProcsEx* adaptor) {
    return InitDecoderEx(main, adaptor, options, client);
  });
}

int IJP2KImage::InitEncoder(JP2KEncOpt* options, void* stream, void* tempStream, JP2KStreamProcs* procs,
                            JP2KClientProcs* client) {
  return InitOverLegacyStreams(*this, procs, stream, tempStream,
                               [&](void* main, void* temp, JP2KStreamProcsEx* adaptor) {
                                 return InitEncoderEx(options, main, temp, adaptor, client);
                               });
}

void IJP2KImage::BeginInitialisation(bool isEncoder, void* stream, void* tempStream, const JP2KClientProcs* client) {
  Die();
  *this = {};
  mErrState.ClearErrState();
  mIsEncoder = isEncoder;
  mClientStm = stream;
  mTempStm = tempStream;
  if (client == nullptr) return;
  mImageDataProcs = client->imageData;
  if (client->progress != nullptr) {
    mProgress = NewZeroed<JP2KProgressBarHandler>();
    mProgress->SetProcs(client->progress);
  }
}

int IJP2KImage::OpenCodeStream(JP2KStreamProcsEx* procs) {
  mCodeStm = NewZeroed<JP2KCodeStm>();
  return mCodeStm->InitJP2KCodeStm(0, /*lengthUnknown=*/1, mClientStm, procs,
                                   mIsEncoder ? kJP2KOpenWrite : kJP2KOpenRead,
                                   /*bufferWrites=*/mIsEncoder);
}

void IJP2KImage::AdoptGeometry(IJP2KImageGeometry* geometry) {
  mGeometry = geometry;
  mNumComponents = geometry->numComponents;
  mNumTiles = geometry->NumTiles();
  mNumTileComps = CheckedSize(mNumComponents, mNumTiles);
  mTileComps = NewZeroed<IJP2KTileComponent*>(mNumComponents);
}

void IJP2KImage::CreateTileComponents(int component) {
  mTileComps[component] = NewZeroed<IJP2KTileComponent>(mNumTiles);
  for (int tile = 0; tile < mNumTiles; ++tile) {
    IJP2KTileComponent& tileComponent = TileComponent(tile, component);
    tileComponent.InitInterfaceTCObj();
    tileComponent.InitParentPtr(this);
    tileComponent.SetTileGeometryParams(NewZeroed<IJP2KTileGeometry>());
    tileComponent.GetTileGeometryParams()->InitIJP2KTileGeometry(mGeometry, component, tile);
  }
}

// ---- Teardown ----

int IJP2KImage::Die() {
  mInitialised = false;
  FreePrivateData();
  if (mIsEncoder) {
    Destroy(mImageInput);  // The sample fetcher goes before the samples it has fetched.
    FreeComponentPlanes();
    DieAsEncoder();
  } else {
    FreeComponentPlanes();
    DieAsDecoder();
  }
  Release(mProgress);  // A decoder has released it before its pools.

  // The code stream closes its handle through the adaptor.
  Destroy(mCodeStm);
  Release(mLegacyAdaptor);
  Release(mLegacyStm);
  Release(mLegacyTempStm);
  return kJP2KOk;
}

void IJP2KImage::FreePrivateData() {
  if (mClientData != nullptr) Release(*mClientData);
  mClientData = nullptr;
}

void IJP2KImage::DestroyTileComponents() {
  if (mTileComps == nullptr) return;
  for (int component = 0; component < mNumComponents; ++component) {
    if (mTileComps[component] == nullptr) continue;
    for (int tile = 0; tile < mNumTiles; ++tile) TileComponent(tile, component).Die();
    Release(mTileComps[component]);
  }
  Release(mTileComps);
}

// ---- Errors ----

void IJP2KImage::RequireDecoder() const { Require(mInitialised && !mIsEncoder, __LINE__); }
void IJP2KImage::RequireEncoder() const { Require(mInitialised && mIsEncoder, __LINE__); }
void IJP2KImage::RequireTile(int tile) const { Require(tile >= 0 && tile < mNumTiles, __LINE__); }
void IJP2KImage::RequireLevel(int level) const { Require(level >= 0 && level <= mMaxRes, __LINE__); }

IJP2KException IJP2KImage::GetErrorDetails() {
  mErrDetails.Clone(&mErrState);
  return mErrDetails;
}

int IJP2KImage::RecordError(int code, ErrorSite site) {
  mErrState = MakeError(code, site);
  return code;
}

// ---- Accessors and settings ----

int* IJP2KImage::GetBitDepths() const { return mGeometry != nullptr ? mGeometry->bitDepths : nullptr; }

JP2KMemObj* IJP2KImage::GetMemObj() const { return cliMemObj; }
JP2KMemObjEx* IJP2KImage::GetMemObjEx() const { return cliMemObjEx; }

JP2KStreamProcsEx* IJP2KImage::GetStreamProcs() const {
  return mCodeStm != nullptr ? mCodeStm->GetStmProcs() : nullptr;
}
void* IJP2KImage::GetCodeStream() const { return mLegacyStm != nullptr ? mLegacyStm->stream : mClientStm; }
void* IJP2KImage::GetTempFileStream() const { return mLegacyTempStm != nullptr ? mLegacyTempStm->stream : mTempStm; }

IJP2KTileComponent* IJP2KImage::GetTileComponent(int tile, int component) const {
  const bool inRange = tile >= 0 && tile < mNumTiles && component >= 0 && component < mNumComponents;
  if (!mInitialised || !inRange || mTileComps[component] == nullptr) return nullptr;
  return &TileComponent(tile, component);
}

IJP2KImageData* IJP2KImage::NewImageData() const {
  auto* data = NewZeroed<IJP2KImageData>(1, mImageDataAllocator);
  data->SetBlkAllocator(mImageDataAllocator);
  return data;
}

int IJP2KImage::SetOrientationForDecode(JP2KImageOrientation orientation) {
  if (orientation != kJP2KUpright && orientation != kJP2KTurn180 && !SwapsAxes(orientation))
    return kJP2KInvalidArgument;
  mOrientation = orientation;
  return kJP2KOk;
}

void IJP2KImage::SetAlphaChannelsForPreview(bool nonTransparentAlpha, bool transparency) {
  mPreviewNonTransparentAlpha = nonTransparentAlpha;
  mPreviewTransparency = transparency;
}

// ---- Progress ----

void IJP2KImage::JP2KInitProgress(int total) {
  if (mProgress != nullptr) mProgress->InitProgress(total);
}

void IJP2KImage::JP2KUpdateProgress(int step) {
  if (mProgress != nullptr) mProgress->UpdateProgress(step);
}

void IJP2KImage::JP2KClearProgress() {
  if (mProgress != nullptr) mProgress->ClearProgress();
}

bool IJP2KImage::CancelTask() const { return mProgress != nullptr && mProgress->CancelTask(); }
