// Operations of the image that the library itself never calls.
#include "image/image.h"

// Answers most calls with a fixed status and leaves image, arguments and outputs untouched. Only
// ScrubPkt inspects data.
int IJP2KImage::Play(int, int, int) { return kJP2KNotSupported; }
int IJP2KImage::ClipImageRegion(int, JP2KRect) { return kJP2KOk; }
int IJP2KImage::EstimateCompression() { return kJP2KOk; }
int IJP2KImage::GenerateEstimatedImage(int /*quality*/, int* /*lengths*/, float* /*qualities*/) { return kJP2KOk; }
int IJP2KImage::GetBestQualityImage(int* /*lengths*/, float* /*qualities*/) { return kJP2KOk; }
int IJP2KImage::GetBestQualityImage() { return kJP2KOk; }

bool IJP2KImage::ScrubPkt(const unsigned char* bytes, int count, unsigned char previous) {
  constexpr int kLargestStuffedPair = 0xFF7F;
  for (int i = 0; i < count; ++i) {
    // A pair such as 0xFF 0x90 exceeds the limit, while 0xFE 0xFF stays below it.
    if ((previous << 8 | bytes[i]) > kLargestStuffedPair) return false;
    previous = bytes[i];
  }
  // A trailing 0xFF could form a marker with whatever follows.
  return count < 1 || previous != 0xFF;
}
