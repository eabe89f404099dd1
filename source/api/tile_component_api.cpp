#include "image/tile_component.h"
#include "jp2k/tile_component.h"

IJP2KImageData* JP2KTileComponentGetOutputImage(const IJP2KTileComponent* tileComponent) {
  return tileComponent->GetOutputImage();
}

void JP2KTileComponentSetOutputImage(IJP2KTileComponent* tileComponent, IJP2KImageData* data) {
  tileComponent->SetOutputImage(data);
}

IJP2KImageData* JP2KTileComponentGetProgData(const IJP2KTileComponent* tileComponent) {
  return tileComponent->GetProgData();
}

void JP2KTileComponentSetProgData(IJP2KTileComponent* tileComponent, IJP2KImageData* data) {
  tileComponent->SetProgData(data);
}

int JP2KTileComponentGetWidth(const IJP2KTileComponent* tileComponent) { return tileComponent->GetWidth(); }

int JP2KTileComponentGetHeight(const IJP2KTileComponent* tileComponent) { return tileComponent->GetHeight(); }

IJP2KTileGeometry* JP2KTileComponentGetTileGeometryParams(const IJP2KTileComponent* tileComponent) {
  return tileComponent->GetTileGeometryParams();
}

void JP2KTileComponentSetTileGeometryParams(IJP2KTileComponent* tileComponent, IJP2KTileGeometry* geometry) {
  tileComponent->SetTileGeometryParams(geometry);
}

void* JP2KTileComponentGetDecodeParams(const IJP2KTileComponent* tileComponent) {
  return tileComponent->GetDecodeParams();
}

void JP2KTileComponentSetDecodeParams(IJP2KTileComponent* tileComponent, void* params) {
  tileComponent->SetDecodeParams(params);
}

JP2KDecOpt* JP2KTileComponentGetDecOpt(const IJP2KTileComponent* tileComponent) { return tileComponent->GetDecOpt(); }

JP2KEncOpt* JP2KTileComponentGetEncOpt(const IJP2KTileComponent* tileComponent) { return tileComponent->GetEncOpt(); }

void JP2KTileComponentSetDecodeOptions(IJP2KTileComponent* tileComponent, JP2KDecOpt* options, int useImageOptions) {
  tileComponent->SetDecodeOptions(options, useImageOptions != 0);
}

void JP2KTileComponentSetEncodeOptions(IJP2KTileComponent* tileComponent, JP2KEncOpt* options, int useImageOptions) {
  tileComponent->SetEncodeOptions(options, useImageOptions != 0, /*owns=*/false);
}

void JP2KTileComponentSetIsAlphaChannel(IJP2KTileComponent* tileComponent, int isAlphaChannel) {
  tileComponent->SetIsAlphaChannel(isAlphaChannel != 0);
}

int JP2KTileComponentTileCompDataReady(const IJP2KTileComponent* tileComponent) {
  return tileComponent->TileCompDataReady();
}

void JP2KTileComponentSetTileCompDataReady(IJP2KTileComponent* tileComponent) { tileComponent->SetTileCompDataReady(); }

void JP2KTileComponentResetTileCompDataReady(IJP2KTileComponent* tileComponent) {
  tileComponent->ResetTileCompDataReady();
}

int JP2KTileComponentTileCompDataIsValid(const IJP2KTileComponent* tileComponent) {
  return tileComponent->TileCompDataIsValid();
}

void JP2KTileComponentSetTileCompDataIsValid(IJP2KTileComponent* tileComponent) {
  tileComponent->SetTileCompDataIsValid();
}

void JP2KTileComponentResetTileCompDataIsValid(IJP2KTileComponent* tileComponent) {
  tileComponent->ResetTileCompDataIsValid();
}

int JP2KTileComponentValidate(IJP2KTileComponent* /*tileComponent*/) { return 1; }

IJP2KImageData* JP2KTileComponentGetWaveletData(IJP2KTileComponent* /*tileComponent*/) { return nullptr; }

void JP2KTileComponentSetWaveletData(IJP2KTileComponent* /*tileComponent*/, IJP2KImageData* /*data*/) {}

void JP2KTileComponentReleaseWaveletData(IJP2KTileComponent* /*tileComponent*/) {}
