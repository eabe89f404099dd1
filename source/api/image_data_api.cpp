#include "api/guard.h"
#include "base/memory.h"
#include "samples/image_data.h"

IJP2KImageData* JP2KImageDataCreate() {
  return NullOnFailure([] { return NewZeroed<IJP2KImageData>(); });
}

int JP2KImageDataDestroy(IJP2KImageData* data) {
  Destroy(data);
  return kJP2KOk;
}

int JP2KImageDataInit(IJP2KImageData* data, int width, int height, int bytesPerSample, int kind, JP2KBufID_I* buffer) {
  if (data == nullptr) return kJP2KInvalidArgument;
  return StatusOf([&] { return data->InitIJP2KImageData(width, height, bytesPerSample, kind, buffer); });
}

int JP2KImageDataGetWidth(const IJP2KImageData* data) { return data != nullptr ? data->GetWidth() : 0; }

int JP2KImageDataGetHeight(const IJP2KImageData* data) { return data != nullptr ? data->GetHeight() : 0; }

int JP2KImageDataGetSizeofImageDataType(const IJP2KImageData* data) {
  return data != nullptr ? data->GetSizeofImageDataType() : 0;
}

JP2KBufID_I* JP2KImageDataGetImageBuffer(const IJP2KImageData* data) {
  return data != nullptr ? data->GetImageBuffer() : nullptr;
}

int JP2KImageDataSetWidth(IJP2KImageData* data, int width) {
  return data != nullptr ? data->SetWidth(width) : kJP2KInvalidArgument;
}

int JP2KImageDataSetHeight(IJP2KImageData* data, int height) {
  return data != nullptr ? data->SetHeight(height) : kJP2KInvalidArgument;
}

void JP2KImageDataSetImageBufferType(IJP2KImageData* data, int kind) {
  if (data != nullptr) data->SetImageBufferType(kind);
}

void JP2KImageDataSetSizeOfImageDataType(IJP2KImageData* data, int bytesPerSample) {
  if (data != nullptr) data->SetSizeOfImageDataType(bytesPerSample);
}

void JP2KImageDataSetImageBuffer(IJP2KImageData* data, JP2KBufID_I* buffer) {
  if (data != nullptr) data->SetImageBuffer(buffer);
}

void JP2KImageDataFreeImageBuffer(IJP2KImageData* data) {
  if (data != nullptr) data->FreeImageBuffer();
}
