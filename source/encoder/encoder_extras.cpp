// Operations of the encoder that the library itself never calls.
#include "encoder/encoder_extras.h"

#include "image/image.h"

int InitQuadtreeAndPlanes(tag_QuadTreeAndPlanes* both, int* levelCount, int x0, int x1, int y0, int y1,
                          const int* const* values) {
  // The bounds are half-open: x0 = 2 and x1 = 10 make planes 8 wide. The result returned is that
  // of InitPlanes alone.
  InitTree(both->tree, levelCount, x0, x1, y0, y1, values);
  return InitPlanes(both->grids, x1 - x0, y1 - y0);
}

void ResetQuadTreeAndPlanes(tag_QuadTreeAndPlanes* both, int width, int height) {
  ResetPlanes(both->grids, width, height);
  ResetQuadTree(both->tree);
}

void FreeQuadTreeAndPlanes(tag_QuadTreeAndPlanes* both) {
  FreePlanes(both->grids);
  FreeTree(both->tree);
}

void UpdateEncQuadTreeAfterKeepingSilent(tag_QuadTreeEncLevel* /*levels*/, int /*levelCount*/, int /*row*/,
                                         int /*column*/, int /*bound*/) {}

int IJP2KImage::AllocateInputImageData(int tile, int numComps) {
  // The kind follows the image's own options, for extra channels too, although their private
  // options are set to reversible.
  const int kind = mEncOpt->irreversible != 0 ? kJP2KFloatSamples : kJP2KIntegerSamples;
  for (int component = 0; component < numComps; ++component) {
    IJP2KTileComponent* tileComponent = GetTileComponent(tile, component);
    // Channels without a tile-component, such as the region of interest, are passed over without
    // an error.
    if (tileComponent == nullptr) continue;
    // The previous image has to go before its pointer is replaced, so the call can be repeated for
    // a tile.
    tileComponent->ReleaseOrigImage();
    tileComponent->SetOrigImage(NewImageData());
    tileComponent->GetOrigImage()->InitIJP2KImageData(tileComponent->GetWidth(), tileComponent->GetHeight(),
                                                      sizeof(float), kind, ComponentPlane(component));
  }
  return kJP2KOk;
}

// These members do no work. Those with a result report success and leave their output arguments
// untouched, so a caller must not read a length or PSNR that it has not set itself.
void IJP2KTileComponent::Estimate() {}
int IJP2KTileComponent::GenerateEstimatedImage(int /*quality*/, int* /*length*/, float* /*psnr*/) { return kJP2KOk; }
int IJP2KTileComponent::EncodeImage(int /*quality*/, int* /*length*/, float* /*psnr*/) { return kJP2KOk; }
int IJP2KTileComponent::GenerateBestQualityImage() { return kJP2KOk; }
int IJP2KTileComponent::GetBestQualityImage(int* /*length*/, float* /*psnr*/) { return kJP2KOk; }
