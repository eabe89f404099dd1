#include "api/image_guard.h"
#include "base/scope_guards.h"
#include "jp2k/image.h"

namespace {

bool StreamIsJP2K(void* stream, JP2KStreamProcsEx* procs) {
  JP2KCodeStm codeStream{};
  bool isJP2K = false;
  RunAndFinish(
      [&] {
        const int opened =
            codeStream.InitJP2KCodeStm(0, /*lengthUnknown=*/1, stream, procs, kJP2KOpenRead, /*bufferWrites=*/0);
        isJP2K = opened == kJP2KOk && IJP2KImage::FileIsJP2K(&codeStream);
      },
      [&] { codeStream.Die(); });
  return isJP2K;
}

}  // namespace

IJP2KImage* JP2KImageCreate() {
  return NullOnFailure([] { return NewZeroed<IJP2KImage>(); });
}

int JP2KImageDestroy(IJP2KImage* image) {
  if (image == nullptr) return kJP2KOk;
  return GuardedStatus(image, __LINE__, [&]() -> int {
    Destroy(image);
    return kJP2KOk;
  });
}

IJP2KException JP2KImageGetErrorDetails(IJP2KImage* image) {
  return Answered(image, MakeError(kJP2KInvalidArgument, {kOriginApi, __LINE__}),
                  [&] { return image->GetErrorDetails(); });
}

int JP2KImageFileIsJP2KEx(IJP2KImage* image, void* stream, JP2KStreamProcsEx* procs) {
  return GuardedQuery(image, __LINE__, kFailedQuestion, [&] { return StreamIsJP2K(stream, procs); });
}

int JP2KImageFileIsJP2K(IJP2KImage* image, void* stream, JP2KStreamProcs* procs) {
  return GuardedQuery(image, __LINE__, kFailedQuestion, [&] {
    const auto adaptor = ScratchArray<JP2KStreamProcsEx>::Adopt(JP2KCreateStreamProcsEx(procs), 1);
    JP2KImageCliStm record{stream, procs};
    return stream != nullptr && procs != nullptr && StreamIsJP2K(&record, adaptor.data());
  });
}

int JP2KImageGetNumComponents(const IJP2KImage* image) {
  return Answered(image, 0, [&] { return image->GetNumComponents(); });
}

int JP2KImageGetNumTiles(const IJP2KImage* image) {
  return Answered(image, 0, [&] { return image->GetNumTiles(); });
}

int JP2KImageGetNumTileComps(const IJP2KImage* image) {
  return Answered(image, 0, [&] { return image->GetNumTileComps(); });
}

int JP2KImageGetMaxRes(const IJP2KImage* image) {
  return Answered(image, 0, [&] { return image->GetMaxRes(); });
}

IJP2KImageGeometry* JP2KImageGetGeometryParams(const IJP2KImage* image) {
  return Answered(image, nullptr, [&] { return image->GetGeometryParams(); });
}

int* JP2KImageGetBitDepths(const IJP2KImage* image) {
  return Answered(image, nullptr, [&] { return image->GetBitDepths(); });
}

IJP2KTileComponent* JP2KImageGetTileComponent(IJP2KImage* image, int tile, int component) {
  return GuardedQuery(image, __LINE__, nullptr, [&] { return image->GetTileComponent(tile, component); });
}

JP2KEncOpt* JP2KImageGetEncodeOptions(const IJP2KImage* image) {
  return Answered(image, nullptr, [&] { return image->GetEncodeOptions(); });
}

JP2KDecOpt* JP2KImageGetDecodeOptions(const IJP2KImage* image) {
  return Answered(image, nullptr, [&] { return image->GetDecodeOptions(); });
}

void* JP2KImageGetCodeStream(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, nullptr, [&] { return image->GetCodeStream(); });
}

void* JP2KImageGetTempFileStream(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, nullptr, [&] { return image->GetTempFileStream(); });
}

JP2KStreamProcsEx* JP2KImageGetStreamProcsEx(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, nullptr, [&] { return image->GetStreamProcs(); });
}

// The host's legacy table, which the image keeps beside the adaptor that GetStreamProcs returns; NULL after an
// initialisation through extended procedures.
JP2KStreamProcs* JP2KImageGetStreamProcs(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, nullptr, [&] { return image->mLegacyStmProcs; });
}

JP2KMemObjEx* JP2KImageGetMemObjEx(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, nullptr, [&] { return image->GetMemObjEx(); });
}

JP2KMemObj* JP2KImageGetMemObj(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, nullptr, [&] { return image->GetMemObj(); });
}

void* JP2KImageGetClientData(const IJP2KImage* image) {
  return Answered(image, nullptr, [&] { return image->GetClientData(); });
}

int JP2KImagePlay(IJP2KImage* image, int first, int second, int third) {
  return GuardedStatus(image, __LINE__, [&] { return image->Play(first, second, third); });
}

int JP2KImageGetNumComponentsDoneInProgPlay(IJP2KImage* /*image*/) { return -1; }

int JP2KImageGetNumQualitySteps(const IJP2KImage* image) {
  return Answered(image, 0, [&] { return image->GetNumQualitySteps(); });
}

int JP2KImageValidate(IJP2KImage* /*image*/) { return 0; }

int JP2KImagePlayProgressionStart(IJP2KImage* /*image*/) { return 0; }

int JP2KImagePlayProgression(IJP2KImage* /*image*/) { return 0; }

int JP2KImagePlayProgressionStop(IJP2KImage* /*image*/) { return 0; }

int JP2KImageRewind(IJP2KImage* /*image*/) { return 0; }

int JP2KImageSetReplayOptions(IJP2KImage* /*image*/) { return 0; }

int JP2KImageReorderCodeStream(IJP2KImage* /*image*/) { return 0; }

int JP2KImageEstimatePeakDecodeMemoryRequirement(IJP2KImage* /*image*/) { return 0; }

int JP2KImageClipImageRegion(IJP2KImage* image, int level, JP2KRect region) {
  return GuardedStatus(image, __LINE__, [&] { return image->ClipImageRegion(level, region); });
}
