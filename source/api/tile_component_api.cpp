/*
 * Free functions over an IJP2KTileComponent, most of which ask Given about the component before
 * they touch it. A getter then answers through AnsweredIf, with null or 0 for a component that is
 * not given, while a setter does nothing. The data-ready and data-valid flags are separate, each
 * with calls to raise, lower and read it, and no function here links the two. The wavelet calls at
 * the end ignore their arguments.
 */
#include "api/guard.h"
#include "image/tile_component.h"
#include "jp2k/tile_component.h"

namespace {

// With 0 for width and height, a caller's loop over the samples runs zero times when there is no
// component.
constexpr int kNoSize = 0;
constexpr int kFlagDown = 0;

}  // namespace

IJP2KImageData* JP2KTileComponentGetOutputImage(const IJP2KTileComponent* tileComponent) {
  // The member call sits in a lambda so that it can wait for the test; as a plain argument it
  // would go through the pointer first.
  return AnsweredIf(Given(tileComponent), nullptr, [&] { return tileComponent->GetOutputImage(); });
}

void JP2KTileComponentSetOutputImage(IJP2KTileComponent* tileComponent, IJP2KImageData* data) {
  // The void return gives the caller no sign of whether `data` was stored.
  if (Given(tileComponent)) tileComponent->SetOutputImage(data);
}

IJP2KImageData* JP2KTileComponentGetProgData(const IJP2KTileComponent* tileComponent) {
  return AnsweredIf(Given(tileComponent), nullptr, [&] { return tileComponent->GetProgData(); });
}

void JP2KTileComponentSetProgData(IJP2KTileComponent* tileComponent, IJP2KImageData* data) {
  if (Given(tileComponent)) tileComponent->SetProgData(data);
}

int JP2KTileComponentGetWidth(const IJP2KTileComponent* tileComponent) {
  return AnsweredIf(Given(tileComponent), kNoSize, [&] { return tileComponent->GetWidth(); });
}

int JP2KTileComponentGetHeight(const IJP2KTileComponent* tileComponent) {
  return AnsweredIf(Given(tileComponent), kNoSize, [&] { return tileComponent->GetHeight(); });
}

IJP2KTileGeometry* JP2KTileComponentGetTileGeometryParams(const IJP2KTileComponent* tileComponent) {
  return AnsweredIf(Given(tileComponent), nullptr, [&] { return tileComponent->GetTileGeometryParams(); });
}

void JP2KTileComponentSetTileGeometryParams(IJP2KTileComponent* tileComponent, IJP2KTileGeometry* geometry) {
  if (Given(tileComponent)) tileComponent->SetTileGeometryParams(geometry);
}

void* JP2KTileComponentGetDecodeParams(const IJP2KTileComponent* tileComponent) {
  // The type is lost on the way through void*, so whoever reads the parameters must cast them back
  // to the type that was stored.
  return AnsweredIf(Given(tileComponent), nullptr, [&] { return tileComponent->GetDecodeParams(); });
}

void JP2KTileComponentSetDecodeParams(IJP2KTileComponent* tileComponent, void* params) {
  if (Given(tileComponent)) tileComponent->SetDecodeParams(params);
}

JP2KDecOpt* JP2KTileComponentGetDecOpt(const IJP2KTileComponent* tileComponent) {
  return AnsweredIf(Given(tileComponent), nullptr, [&] { return tileComponent->GetDecOpt(); });
}

JP2KEncOpt* JP2KTileComponentGetEncOpt(const IJP2KTileComponent* tileComponent) {
  return AnsweredIf(Given(tileComponent), nullptr, [&] { return tileComponent->GetEncOpt(); });
}

void JP2KTileComponentSetDecodeOptions(IJP2KTileComponent* tileComponent, JP2KDecOpt* options, int useImageOptions) {
  // Any non-zero int counts as true: 1, 2 and -1 all turn into true, and only 0 into false.
  if (Given(tileComponent)) tileComponent->SetDecodeOptions(options, useImageOptions != 0);
}

void JP2KTileComponentSetEncodeOptions(IJP2KTileComponent* tileComponent, JP2KEncOpt* options, int useImageOptions) {
  // With `owns` false the record stays the caller's, who still has to destroy it.
  if (Given(tileComponent)) tileComponent->SetEncodeOptions(options, useImageOptions != 0, /*owns=*/false);
}

void JP2KTileComponentSetIsAlphaChannel(IJP2KTileComponent* tileComponent, int isAlphaChannel) {
  if (Given(tileComponent)) tileComponent->SetIsAlphaChannel(isAlphaChannel != 0);
}

int JP2KTileComponentTileCompDataReady(const IJP2KTileComponent* tileComponent) {
  return AnsweredIf(Given(tileComponent), kFlagDown, [&] { return tileComponent->TileCompDataReady(); });
}

void JP2KTileComponentSetTileCompDataReady(IJP2KTileComponent* tileComponent) {
  // There is no value to pass: this call can only raise the flag, and lowering it takes the Reset
  // call.
  if (Given(tileComponent)) tileComponent->SetTileCompDataReady();
}

void JP2KTileComponentResetTileCompDataReady(IJP2KTileComponent* tileComponent) {
  if (Given(tileComponent)) tileComponent->ResetTileCompDataReady();
}

int JP2KTileComponentTileCompDataIsValid(const IJP2KTileComponent* tileComponent) {
  return AnsweredIf(Given(tileComponent), kFlagDown, [&] { return tileComponent->TileCompDataIsValid(); });
}

void JP2KTileComponentSetTileCompDataIsValid(IJP2KTileComponent* tileComponent) {
  if (Given(tileComponent)) tileComponent->SetTileCompDataIsValid();
}

void JP2KTileComponentResetTileCompDataIsValid(IJP2KTileComponent* tileComponent) {
  if (Given(tileComponent)) tileComponent->ResetTileCompDataIsValid();
}

// Tests presence alone, whatever the component holds. The answer is 1 or 0 and not a kJP2K status,
// so it must not be compared with kJP2KOk.
int JP2KTileComponentValidate(IJP2KTileComponent* tileComponent) { return Given(tileComponent) ? 1 : 0; }

// Null for every component, so callers must be ready to go without wavelet data.
IJP2KImageData* JP2KTileComponentGetWaveletData(IJP2KTileComponent* /*tileComponent*/) { return nullptr; }

// Neither keeps nor frees `data`, which stays with the caller.
void JP2KTileComponentSetWaveletData(IJP2KTileComponent* /*tileComponent*/, IJP2KImageData* /*data*/) {}

void JP2KTileComponentReleaseWaveletData(IJP2KTileComponent* /*tileComponent*/) {}
