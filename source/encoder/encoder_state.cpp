#include "encoder/encoder_state.h"

#include <algorithm>
#include <initializer_list>

#include "encoder/option_checks.h"
#include "image/image.h"

namespace {

bool Agree(const JP2KEncOpt& a, const JP2KEncOpt& b, std::initializer_list<int JP2KEncOpt::*> fields) {
  return std::all_of(fields.begin(), fields.end(), [&](auto field) { return a.*field == b.*field; });
}

// What the tile-components were made for.
bool SameChannels(const JP2KEncOpt& a, const JP2KEncOpt& b) {
  return a.geometry == b.geometry &&
         Agree(a, b, {&JP2KEncOpt::numColorChannels, &JP2KEncOpt::hasROI, &JP2KEncOpt::roiComponent});
}

// What the code-blocks were coded by. Without rate allocation they get no hulls.
bool SameCoding(const JP2KEncOpt& a, const JP2KEncOpt& b) {
  return (a.rateMode == kJP2KRateNone) == (b.rateMode == kJP2KRateNone) &&
         Agree(a, b,
               {&JP2KEncOpt::levels, &JP2KEncOpt::irreversible, &JP2KEncOpt::componentTransform, &JP2KEncOpt::roiMethod,
                &JP2KEncOpt::codeBlockWidthExp, &JP2KEncOpt::codeBlockHeightExp, &JP2KEncOpt::resetContexts,
                &JP2KEncOpt::terminateEachPass, &JP2KEncOpt::segmentationSymbols});
}

// What else a main header promises of the tiles that follow it.
bool SameLayout(const JP2KEncOpt& a, const JP2KEncOpt& b) {
  return Agree(a, b,
               {&JP2KEncOpt::layers, &JP2KEncOpt::progressionOrder, &JP2KEncOpt::useSOP, &JP2KEncOpt::useEPH,
                &JP2KEncOpt::codeExtraChannels, &JP2KEncOpt::hasTransparency, &JP2KEncOpt::codeTransparency,
                &JP2KEncOpt::transparencyComponent});
}

bool AgreesWithState(const JP2KEncOpt& options, const EncoderState& state) {
  return SameChannels(state.settled, options) &&
         (state.stage == EncoderStage::kInitialised || SameCoding(state.settled, options)) &&
         (state.stage != EncoderStage::kTileByTile || SameLayout(state.settled, options));
}

}  // namespace

void EnterStage(IJP2KImage& image, EncoderStage stage) {
  image.mEncoderState->stage = stage;
  image.mEncoderState->settled = *image.mEncOpt;
  image.mMaxRes = image.mEncOpt->levels;
}

void RequireInOrder(bool isDue, int line) {
  if (!isDue) ThrowError(kJP2KInvalidArgument, {kOriginImage, line});
}

void EndPerCallProgress(IJP2KImage& image) {
  if (image.mEncOpt->progressPerCall != 0) image.JP2KClearProgress();
}

UnfinishedWork::~UnfinishedWork() {
  if (mDone) return;
  mImage.mEncoderState->stage = EncoderStage::kFailed;
  mImage.FreeComponentPlanes();
}

void IJP2KImage::RequireUsableEncoder() const {
  RequireEncoder();
  RequireInOrder(mEncoderState->stage != EncoderStage::kFailed, __LINE__);
  RequireInOrder(AgreesWithState(*mEncOpt, *mEncoderState), __LINE__);
  CheckEncoderOptions(*mEncOpt);
}

void IJP2KImage::RequireCompressed() const { RequireCompressedTile(mNumTiles - 1); }

void IJP2KImage::RequireCompressedTile(int tile) const {
  RequireUsableEncoder();
  RequireTile(tile);
  RequireInOrder(mEncoderState->stage != EncoderStage::kTileByTile && tile < mEncoderState->tilesCompressed, __LINE__);
}
