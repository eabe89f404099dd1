#include "api/image_guard.h"
#include "jp2k/decode.h"

int JP2KImageInitDecoderEx(IJP2KImage* image, void* stream, JP2KStreamProcsEx* procs, JP2KDecOpt* options,
                           JP2KClientProcs* client) {
  return GuardedStatus(image, __LINE__, [&] { return image->InitDecoderEx(stream, procs, options, client); });
}

int JP2KImageInitDecoder(IJP2KImage* image, void* stream, JP2KStreamProcs* procs, JP2KDecOpt* options,
                         JP2KClientProcs* client) {
  return GuardedStatus(image, __LINE__, [&] { return image->InitDecoder(stream, procs, options, client); });
}

int JP2KImageSetOrientationForDecode(IJP2KImage* image, JP2KImageOrientation orientation) {
  return GuardedStatus(image, __LINE__, [&] { return image->SetOrientationForDecode(orientation); });
}

JP2KImageOrientation JP2KImageGetOrientationForDecode(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, kJP2KUpright, [&] { return image->GetOrientationForDecode(); });
}

void JP2KImageIncrementalDecodingIsRequired(IJP2KImage* image) {
  GuardedCall(image, __LINE__, [&] { image->IncrementalDecodingIsRequired(); });
}

int JP2KImageIncrementalDecodingIsEnabled(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, kFailedQuestion, [&] { return image->IncrementalDecodingIsEnabled(); });
}

void JP2KImageSkipDecodingOfAlphaChannels(IJP2KImage* image) {
  GuardedCall(image, __LINE__, [&] { image->SkipDecodingOfAlphaChannels(); });
}

int JP2KImageDecodeTilePlanar(IJP2KImage* image, int tile, int level, int bits, int max, int min) {
  return GuardedStatus(image, __LINE__, [&] { return image->DecodeTile(tile, level, bits, max, min); });
}

int JP2KImageDecodeTileInterleaved(IJP2KImage* image, int tile, int level, int bits, int max, int min,
                                   IJP2KImageData* out) {
  return GuardedStatus(image, __LINE__, [&] { return image->DecodeTile(tile, level, bits, max, min, out); });
}

int JP2KImageDecodeTileInterleavedIncremental(IJP2KImage* image, int tile, int level, int bits, int max, int min,
                                              IJP2KImageData* ignored, IJP2KImageData* out) {
  return GuardedStatus(image, __LINE__, [&] { return image->DecodeTile(tile, level, bits, max, min, ignored, out); });
}

int JP2KImageDecodeImageWithoutSeeking(IJP2KImage* image, int bits, int max, int min) {
  return GuardedStatus(image, __LINE__, [&] { return image->DecodeImage(bits, max, min); });
}

int JP2KImageGetInterleavedColorData(IJP2KImage* image, int bits, int tile, IJP2KImageData* out) {
  return GuardedStatus(image, __LINE__, [&] { return image->GetInterleavedColorData(bits, tile, out); });
}

JP2KImageDims JP2KImageEstimateSizeofRegionToDecode(IJP2KImage* image, int level, unsigned int budget,
                                                    JP2KRect region) {
  return GuardedQuery(image, __LINE__, JP2KImageDims{0, 0},
                      [&] { return image->EstimateSizeofImageRegionToDecode(level, budget, region); });
}

int JP2KImageDecodeImageRegion(IJP2KImage* image, int level, int bits, int max, int min, IJP2KImageData* out,
                               JP2KRect* strip) {
  return GuardedStatus(image, __LINE__, [&] { return image->DecodeImage(level, bits, max, min, out, strip); });
}

int JP2KImageCompletedDecoding(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, kFailedQuestion, [&] { return image->CompletedDecoding(); });
}
