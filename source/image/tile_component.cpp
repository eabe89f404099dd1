/*
 * Manages what one tile component holds: its options, its image planes and their release. Planes
 * are owned, except that the source image borrows its buffer from the parent image and has to be
 * detached before it is released. FreeDataStructs clears up after one decode or encode and leaves
 * the geometry, the options and the output image, while Die takes those too.
 */
#include "image/tile_component.h"

#include "base/memory.h"
#include "image/image.h"
#include "options/options.h"

void ReleaseImageData(IJP2KImageData*& data) {
  if (data != nullptr) Destroy(data, data->GetBlkAllocator());
}

void IJP2KTileComponent::SetDecodeOptions(JP2KDecOpt* options, bool useImageOptions) {
  mMode = kDecoderMode;
  mDecOpt = options;
  mUseImageOptions = useImageOptions;
}

void IJP2KTileComponent::SetEncodeOptions(JP2KEncOpt* options, bool useImageOptions, bool owns) {
  mMode = kEncoderMode;
  mUseImageOptions = useImageOptions;
  if (mOwnsEncOpt && options == mEncOpt) return;  // Handed its own options back: it goes on owning them.
  // Reached only when the options really change, so the old ones can go before the pointer is
  // overwritten. In the early return above, `owns` is ignored.
  if (mOwnsEncOpt) DestroyEncOpt(mEncOpt);
  mEncOpt = options;
  mOwnsEncOpt = owns;
}

void IJP2KTileComponent::FreeDataStructs() {
  ReleaseOrigImage();
  ReleaseImageData(mWavDomainImage);
  ReleaseImageData(mScratchPad);
  ReleaseImageData(mROIMask);
  ReleaseImageData(mProgData);
  FreePcrdBlks();
  FreeDecodeTree();
}

// The planes first, then the geometry and the options, then what decoding has built.
int IJP2KTileComponent::Die() {
  ReleaseOrigImage();
  ReleaseImageData(mWavDomainImage);
  ReleaseImageData(mScratchPad);
  ReleaseImageData(mOutputImage);
  ReleaseImageData(mROIMask);
  ReleaseImageData(mProgData);
  FreePcrdBlks();
  if (mTileGeometry != nullptr) Release(mTileGeometry, mTileGeometry->GetBlkAllocator());
  // Clearing the flag and the pointer while reading them keeps a second call from destroying the
  // options again. Borrowed options are left alone.
  if (std::exchange(mOwnsEncOpt, false)) DestroyEncOpt(std::exchange(mEncOpt, nullptr));

  FreeDecodeTree();
  DieAsDecoder();
  ReleaseImageData(mLowerResImage);
  FreeSlotPool();
  return kJP2KOk;
}

int IJP2KTileComponent::GetWidth() const { return Width(mTileGeometry->box); }
int IJP2KTileComponent::GetHeight() const { return Height(mTileGeometry->box); }

JP2KEncOpt* IJP2KTileComponent::GetEncOpt() const {
  return mUseImageOptions ? mParentImage->GetEncodeOptions() : mEncOpt;
}

void IJP2KTileComponent::InitBuffers(IJP2KImageData* orig, IJP2KImageData* wavelet, IJP2KImageData* scratch,
                                     IJP2KImageData* output, IJP2KImageData* roiMask) {
  mOrigImage = orig;
  mWavDomainImage = wavelet;
  mScratchPad = scratch;
  mOutputImage = output;
  mROIMask = roiMask;
}

IJP2KImageData& IJP2KTileComponent::EmptyOutputImage() {
  if (mOutputImage == nullptr) mOutputImage = mParentImage->NewImageData();
  mOutputImage->FreeImageBuffer();
  return *mOutputImage;
}

void IJP2KTileComponent::ReleaseOrigImage() {
  // ReleaseImageData would otherwise free the parent's plane, which the next tile is to be read
  // into.
  if (mOrigImage != nullptr) mOrigImage->SetImageBuffer(nullptr);
  ReleaseImageData(mOrigImage);
}
