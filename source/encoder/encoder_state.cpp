/*
 * Keeps the host's calls in order and its options consistent between them. EnterStage records a
 * stage together with a copy of the options, and RequireUsableEncoder compares the current options
 * with that copy before further work. The later the stage, the more fields have to agree.
 * UnfinishedWork marks the encoder failed when an operation is left halfway, after which that
 * check throws.
 */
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
bool SameChannels(const JP2KEncOpt& settled, const JP2KEncOpt& options) {
  // The geometry is compared by address, so an equal one in another place is refused.
  return settled.geometry == options.geometry &&
         Agree(settled, options, {&JP2KEncOpt::numColorChannels, &JP2KEncOpt::hasROI}) &&
         (options.hasROI == 0 || settled.roiComponent == options.roiComponent);
}

// What the code-blocks were coded by. Without rate allocation they get no hulls, so there is no way back from it.
bool SameCoding(const JP2KEncOpt& settled, const JP2KEncOpt& options) {
  // Changing from rate allocation to none passes this test, while the opposite change fails it.
  return (settled.rateMode != kJP2KRateNone || options.rateMode == kJP2KRateNone) &&
         (options.hasROI == 0 || settled.roiMethod == options.roiMethod) &&
         Agree(settled, options,
               {&JP2KEncOpt::levels, &JP2KEncOpt::irreversible, &JP2KEncOpt::componentTransform,
                &JP2KEncOpt::codeBlockWidthExp, &JP2KEncOpt::codeBlockHeightExp, &JP2KEncOpt::resetContexts,
                &JP2KEncOpt::terminateEachPass, &JP2KEncOpt::segmentationSymbols});
}

// What else a main header promises of the tiles that follow it.
bool SameLayout(const JP2KEncOpt& settled, const JP2KEncOpt& options) {
  return Agree(settled, options,
               {&JP2KEncOpt::layers, &JP2KEncOpt::progressionOrder, &JP2KEncOpt::useSOP, &JP2KEncOpt::useEPH,
                &JP2KEncOpt::codeExtraChannels, &JP2KEncOpt::hasTransparency, &JP2KEncOpt::codeTransparency,
                &JP2KEncOpt::transparencyComponent});
}

// Channels must agree at each stage, coding once the encoder has left kInitialised, and layout
// only while tiles are written one by one.
bool AgreesWithState(const JP2KEncOpt& options, const EncoderState& state) {
  return SameChannels(state.settled, options) &&
         (state.stage == EncoderStage::kInitialised || SameCoding(state.settled, options)) &&
         (state.stage != EncoderStage::kTileByTile || SameLayout(state.settled, options));
}

}  // namespace

// Setting the stage directly, as the destructor below does, leaves the settled options as they
// were.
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
  // Runs during unwinding too, so an exception needs no handling of its own at the place that made
  // the guard.
  mImage.mEncoderState->stage = EncoderStage::kFailed;
  mImage.FreeComponentPlanes();
}

void IJP2KImage::RequireUsableEncoder() const {
  // Must come first, because the next line already reads the encoder state.
  RequireEncoder();
  RequireInOrder(mEncoderState->stage != EncoderStage::kFailed, __LINE__);
  RequireInOrder(AgreesWithState(*mEncOpt, *mEncoderState), __LINE__);
  // The host can change its options between calls, and the comparison above does not cover every
  // field, so the values are checked again.
  CheckEncoderOptions(*mEncOpt);
}

void IJP2KImage::RequireCompressed() const {
  RequireUsableEncoder();
  // Tile by tile, results are dropped once a tile is written, so the whole image is not there to
  // work on.
  RequireInOrder(mCompressed && mEncoderState->stage != EncoderStage::kTileByTile, __LINE__);
}
