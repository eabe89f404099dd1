#include "api/image_guard.h"
#include "jp2k/encode.h"

int JP2KImageInitEncoderEx(IJP2KImage* image, JP2KEncOpt* options, void* stream, void* tempStream,
                           JP2KStreamProcsEx* procs, JP2KClientProcs* client) {
  return GuardedStatus(image, __LINE__,
                       [&] { return image->InitEncoderEx(options, stream, tempStream, procs, client); });
}

int JP2KImageInitEncoder(IJP2KImage* image, JP2KEncOpt* options, void* stream, void* tempStream, JP2KStreamProcs* procs,
                         JP2KClientProcs* client) {
  return GuardedStatus(image, __LINE__, [&] { return image->InitEncoder(options, stream, tempStream, procs, client); });
}

int JP2KImageCompressImage(IJP2KImage* image) {
  return GuardedStatus(image, __LINE__, [&] { return image->CompressImage(); });
}

int JP2KImageCompressTile(IJP2KImage* image, int tile) {
  return GuardedStatus(image, __LINE__, [&] { return image->CompressTile(tile); });
}

int JP2KImageEncodeImage(IJP2KImage* image, int quality, int* length, float* psnr) {
  return GuardedStatus(image, __LINE__, [&] { return image->EncodeImage(quality, length, psnr); });
}

int JP2KImageWriteJPXHeaders(IJP2KImage* image, unsigned int* length) {
  return GuardedStatus(image, __LINE__, [&] { return image->WriteJPXHeaders(length); });
}

int JP2KImageCompressAndWriteTile(IJP2KImage* image, int tile, unsigned int* length) {
  return GuardedStatus(image, __LINE__, [&] { return image->CompressAndWriteTile(tile, length); });
}

int JP2KImageOptimizeImage(IJP2KImage* image, int quality, int* length, float* psnr) {
  return GuardedStatus(image, __LINE__, [&] { return image->GetDecodedImage(quality, length, psnr); });
}

int JP2KImageGetDecodedImage(IJP2KImage* image, int quality, int* length, float* psnr) {
  return GuardedStatus(image, __LINE__, [&] { return image->GetDecodedImage(quality, length, psnr); });
}

int JP2KImageGetMaxCodeStreamLength(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, kFailedCount, [&] { return image->GetMaxCodeStreamLength(); });
}

int JP2KImageGetMinCodeStreamLength(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, kFailedCount, [&] { return image->GetMinCodeStreamLength(); });
}

int JP2KImageGetTransparencyCodeStreamSize(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, kFailedCount, [&] { return image->GetTransparencyCodeStreamSize(); });
}

int JP2KImageGetAlphaChannelCodeStreamSize(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, kFailedCount, [&] { return image->GetAlphaChannelCodeStreamSize(); });
}

int JP2KImageUpdateCodestreamSize(IJP2KImage* image, int oldOrder, int size, int newOrder) {
  return GuardedQuery(image, __LINE__, kFailedCount,
                      [&] { return image->UpdateCodestreamSize(oldOrder, size, newOrder); });
}

int* JP2KImageFindQualityNumbersEmbedded(IJP2KImage* image, int* count) {
  return GuardedQuery(image, __LINE__, nullptr, [&] { return image->FindQualityNumbersEmbedded(count); });
}

int JP2KImageNumProgresionStepsInCompressImage(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, kFailedCount, [&] { return image->NumProgresionStepsInCompressImage(); });
}

int JP2KImageNumProgressionStepsInEncodeImage(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, kFailedCount, [&] { return image->NumProgressionStepsInEncodeImage(); });
}

int JP2KImageGetPreviewData(IJP2KImage* image, int tile) {
  return GuardedStatus(image, __LINE__, [&] { return image->GetPreviewData(tile); });
}

int JP2KImageGetPreviewDataOfRegion(IJP2KImage* image, int tile, int x0, int x1, int y0, int y1, int level,
                                    int firstComponentOnly) {
  return GuardedStatus(image, __LINE__,
                       [&] { return image->GetPreviewData(tile, x0, x1, y0, y1, level, firstComponentOnly != 0); });
}

void JP2KImageSetAlphaChannelsForPreview(IJP2KImage* image, int otherExtraChannels, int transparency) {
  GuardedCall(image, __LINE__, [&] { image->SetAlphaChannelsForPreview(otherExtraChannels != 0, transparency != 0); });
}

IJP2KImageData* JP2KImageZoom(IJP2KImage* image, int tile, int component, float zoom, int x0, int x1, int y0, int y1,
                              int* width, int* height) {
  return GuardedQuery(image, __LINE__, nullptr,
                      [&] { return image->Zoom(tile, component, zoom, x0, x1, y0, y1, width, height); });
}
