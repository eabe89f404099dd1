/*
 * Turns a run of choices into an encoder's picture, coding options and metadata records.
 * ChoosePicture fixes the size, depths and samples of the planes, while ChooseOptions sets
 * channels, coding and rate, with a rare last step that damages the geometry. Metadata fills its
 * own members and stores pointers to them in the options, so the object has to outlive their use.
 * ChooseOptions reads the component count and the geometry, which the caller has to set
 * beforehand.
 */
#include "fuzz/encoder_options.h"

#include <algorithm>

namespace {

constexpr int kMaxSide = 80;
constexpr int kMaxArea = 2048;
constexpr int kMaxComponents = 6;
constexpr int kMaxDepth = 22;  // A little more than the encoder takes.

// ---- Samples ----

enum class Pattern { kAsGiven, kExtremes, kSmooth, kSparse, kFlat };

// Returns up to 32 bits, which FillPlane then masks to the plane's depth. An odd noise thus gives
// UINT32_MAX for kExtremes, and that becomes the plane's maximum at any depth.
uint32_t SampleOf(Pattern pattern, uint32_t noise, uint32_t previous) {
  switch (pattern) {
    case Pattern::kAsGiven: return noise;
    case Pattern::kExtremes: return noise % 2 * UINT32_MAX;
    // Steps by -2 to 2 in unsigned arithmetic, so the walk can wrap: from 0, a step of -2 gives
    // 0xFFFFFFFE, which a maximum of 255 masks to 254.
    case Pattern::kSmooth: return previous + noise % 5 - 2;
    // The low five bits decide whether the sample is set, so they are shifted out of its value.
    case Pattern::kSparse: return noise % 32 == 1 ? noise >> 5 : 0;
    default: return previous;
  }
}

// The bytes are used over and over.
void FillPlane(Plane& plane, const Bytes& bytes, Choices& choices) {
  const Pattern pattern =
      choices.Among({Pattern::kAsGiven, Pattern::kExtremes, Pattern::kSmooth, Pattern::kSparse, Pattern::kFlat});
  // Starts a smooth walk, and is the one value of a flat plane. A maximum of 255 offers 0, 128 and
  // 255.
  uint32_t previous = choices.Among({0U, plane.maximum() / 2 + 1, plane.maximum()});
  size_t next = choices.Between(0, 255);
  uint32_t noise = 0;
  for (uint32_t& sample : plane.samples) {
    // Holds the last four bytes, so deep samples get noise in their high bits too. The test for an
    // empty input also keeps the modulo from dividing by zero.
    noise = noise << 8 | (bytes.empty() ? 0 : bytes[next++ % bytes.size()]);
    previous = sample = SampleOf(pattern, noise, previous) & plane.maximum();
  }
}

// The third entry is drawn before Among picks, so that draw is taken even when 8 or 16 wins.
int ChooseDepth(Choices& choices) { return choices.Among({8, 16, choices.Between(1, kMaxDepth)}); }

// ---- Options ----

void SpoilGeometry(const JP2KEncOpt& options, Choices& choices) {
  JP2KGeometryInitRec geometry;
  JP2KImageGeometryGetParams(&geometry, options.geometry);
  // One entry of one of these per-component arrays is overwritten. The index stops at
  // numComponents - 1, so there must be at least one component.
  int* values = choices.Among({geometry.bitDepths, geometry.XRsiz, geometry.YRsiz});
  values[choices.Between(0, geometry.numComponents - 1)] = choices.Among({0, -1, 33, 255, INT_MAX});
}

void ChooseChannels(JP2KEncOpt& options, Choices& choices) {
  const int last = options.numComponents - 1;
  if (choices.Flag()) options.numColorChannels = choices.Usually(1, last + 1);
  options.componentTransform = choices.Flag();
  // Without a component left over for transparency or a region of interest, the rest is mostly
  // skipped. With 4 components, last is 3, and 4 colour channels leave none.
  if (options.numColorChannels > last && !choices.Rarely()) return;

  // The colour channel count may be out of range here, so it is clamped to a real component index.
  // With 3 colour channels of 4 components this is 3, the one extra component.
  const int firstExtra = std::clamp(options.numColorChannels, 0, last);
  options.codeExtraChannels = !choices.Flag();
  if ((options.hasTransparency = choices.Flag())) {
    options.transparencyComponent = choices.Usually(firstExtra, last);
    options.transparencyType = choices.Usually(kJP2KChannelOpacity, kJP2KChannelPremultipliedOpacity);
    options.codeTransparency = !choices.Flag();
  }
  if ((options.hasROI = choices.Flag())) {
    options.roiComponent = choices.Usually(firstExtra, last);
    options.roiMethod = choices.Usually(kJP2KROIMaxShift, kJP2KROIRateWeighting);
    options.roiImportance = choices.Usually(1, 100);
  }
}

void ChooseCoding(JP2KEncOpt& options, Choices& choices) {
  options.levels = choices.Rarely() ? choices.Usually(0, 32) : choices.Between(0, 6);
  options.irreversible = choices.Usually(0, 1);
  options.codeBlockHeightExp = choices.Usually(2, 5);
  options.codeBlockWidthExp = choices.Flag() ? choices.Usually(2, 10) : 5;
  options.layers = choices.Rarely() ? choices.Among({0, -1, 255, 256, 65536}) : choices.Between(1, 4);
  options.progressionOrder =
      choices.Rarely() ? choices.Usually(0, 4) : choices.Among({kJP2KOrderRLCP, kJP2KOrderLRCP, kJP2KOrderCPRL});
  // The loop writes through pointers to int, so a flag added here must be an int field.
  for (int* flag : {&options.bypass, &options.resetContexts, &options.terminateEachPass, &options.verticallyCausal,
                    &options.predictableTermination, &options.segmentationSymbols, &options.useSOP, &options.useEPH,
                    &options.progressPerCall}) {
    *flag = choices.Flag();
  }
  if (choices.Rarely()) options.precinctWidthExp = options.precinctHeightExp = choices.Usually(0, 15);
}

void ChooseRate(JP2KEncOpt& options, Choices& choices) {
  // The explicit int lets -1, which names no mode, stand among the named ones. The fields below
  // are drawn whatever the mode is.
  options.rateMode = choices.Among<int>({kJP2KRateNone, kJP2KRateQuality, kJP2KRateTargetSize, kJP2KRatePSNR,
                                         kJP2KRateFileSize, kJP2KRateBitsPerPixel, kJP2KRateColorBitsPerPixel, -1});
  // The repeated zeros make 1 just one entry in four.
  options.keepEverything = choices.Among({0, 0, 0, 1});
  options.quality = choices.Flag() ? choices.Usually(1, 100) : 100;
  options.targetSize = options.fileSize = choices.Usually(1, 4000);
  options.bitsPerPixel = options.colorBitsPerPixel = choices.Usually(1, 24);
  if (choices.Flag()) options.byteBudget = choices.Usually(0, 4000);
  options.targetPSNR = choices.UsuallyAmong({40, 5, 20, 30, 60, 120});
  if (choices.Rarely()) options.tolerance = choices.UsuallyAmong({0.001F, 0.5F, 2, 1000});
}

}  // namespace

Picture ChoosePicture(const Bytes& samples, Choices& choices) {
  int width = choices.Between(1, choices.Rarely() ? kMaxArea : kMaxSide);
  // Keeps the area within kMaxArea: a width of 80 allows a height of 25, and a width of 2048 only
  // 1.
  int height = choices.Between(1, std::min(kMaxSide, kMaxArea / width));
  // The only way to a height above kMaxSide, since just the width is drawn from the longer range.
  if (choices.Flag()) std::swap(width, height);

  Picture picture(choices.Between(1, kMaxComponents));
  int depth = ChooseDepth(choices);
  const bool depthsDiffer = choices.Among({false, false, true});
  for (Plane& plane : picture) {
    // A plane that draws no depth takes over that of the plane before it, not the first one's.
    if (depthsDiffer && choices.Flag()) depth = ChooseDepth(choices);
    plane = Plane(width, height, depth);
    // The plane must have its size and depth by now, because the fill reads its samples and
    // maximum.
    FillPlane(plane, samples, choices);
  }
  return picture;
}

void ChooseOptions(JP2KEncOpt& options, Choices& choices) {
  ChooseChannels(options, choices);
  ChooseCoding(options, choices);
  ChooseRate(options, choices);
  if (choices.Rarely()) SpoilGeometry(options, choices);
}

// ---- Metadata ----

template <class Block>
void Metadata::Fill(Block& block, Choices& choices) {
  // Never more than mText holds. The length is drawn apart from the pointer, so a null pointer can
  // come with a length above 0.
  block.length = choices.Between(0, kMaxLength);
  block.data = choices.Rarely() ? nullptr : mText.data();
}

void Metadata::Choose(JP2KEncOpt& options, Choices& choices) {
  // One value fills the whole text, and the blocks, vendor data and palette values all point into
  // it.
  mText.fill(choices.Between(0, UINT8_MAX));
  if (choices.Flag()) Fill(*(options.comment = &mComment), choices);
  if ((options.hasXML = choices.Flag())) {
    options.xmlBoxes = mXML.data();
    // All records are filled below whatever the count, so a count of up to 3 meets no unfilled
    // one. A count of -1 is out of range on purpose.
    options.numXMLBoxes = choices.Between(-1, kMaxRecords);
    for (JP2KXML& box : mXML) Fill(box, choices);
  }
  if ((options.hasUUID = choices.Flag())) {
    options.uuidBoxes = mUUIDs.data();
    options.numUUIDBoxes = choices.Between(-1, kMaxRecords);
    for (JP2KUUIDBox& box : mUUIDs) Fill(box, choices);
  }
  if ((options.hasResolution = choices.Flag())) {
    options.resolutionX = choices.UsuallyAmong({72, 0.001F, 299.5F, 1e6F});
    options.resolutionY = choices.UsuallyAmong({72, 0.001F, 299.5F, 1e6F});
  }
  if (choices.Flag()) ChooseColorSpecs(options, choices);
  if (choices.Flag()) ChoosePalette(options, choices);
  if (choices.Flag()) ChooseGML(options, choices);
}

void Metadata::ChooseColorSpecs(JP2KEncOpt& options, Choices& choices) {
  options.colorSpecs = &mColorSpecList;
  mColorSpecList.count = choices.Between(0, kMaxRecords);
  Fill(mProfile, choices);
  // Points to the slot that takes the next record: first the list's head, then the `next` of the
  // record just added. With a count of 2, the second record's `next` keeps its initial null and
  // ends the chain, which relies on Choose running once for each object.
  JP2KColorSpec** link = &mColorSpecList.first;
  for (int i = 0; i < mColorSpecList.count; ++i) {
    JP2KColorSpec& spec = *(*link = &mColorSpecs[i]);
    link = &spec.next;
    spec.method = choices.Usually(kJP2KMethodEnumerated, kJP2KMethodVendor);
    spec.precedence = spec.approximation = choices.Usually(0, 4);
    spec.colorSpace = choices.Usually(0, kJP2KSpaceDefaultCIEJab);
    const int depth = choices.Usually(7, 9);
    // Fails for a depth without defaults. The result is ignored, and the parameters are used as
    // they then are.
    InitDefaultCIEParams(choices.Usually(kJP2KCIELab, kJP2KCIEJab), &spec.cie, depth, depth);
    if (choices.Flag()) spec.cie.illuminantKind = kJP2KIlluminantTemperature;
    if (spec.method == kJP2KMethodRestrictedICC || spec.method == kJP2KMethodAnyICC) spec.iccProfile = &mProfile;
    spec.vendorData = mText.data();
    spec.vendorDataLength = choices.Between(0, kMaxLength);
  }
}

void Metadata::ChoosePalette(JP2KEncOpt& options, Choices& choices) {
  options.hasPalette = 1;
  options.palette = &mPalette;
  mPalette.numEntries = choices.Between(0, kMaxRecords);
  mPalette.numColumns = choices.Between(0, kMaxRecords);
  mPalette.layout = choices.Among({kJP2KPaletteByColumn, kJP2KPaletteByRow});
  // Depths are stored less 1, so 0 to 15 mean 1 to 16 bits, or up to two bytes for each value.
  for (uint32_t& depth : mPaletteDepths) depth = choices.Usually(0, 15);
  mPalette.depths = mPaletteDepths.data();
  // Each column or row points to the same text, which is far longer than three values need. The
  // mapping arrays stay null, so the encoder reads component 0 through each column in turn.
  mPaletteValues.fill(mText.data());
  mPalette.values = mPaletteValues.data();
}

void Metadata::ChooseGML(JP2KEncOpt& options, Choices& choices) {
  options.hasGML = 1;
  options.gml = &mGML;
  Fill(mGML.label, choices);
  // The chain has one or two documents, and the loop below fills just those that are linked.
  if (choices.Flag()) mGML.root.next = &mSecondDocument;
  for (JP2KGMLNode* node = &mGML.root; node != nullptr; node = node->next) {
    Fill(node->contents.label, choices);
    Fill(node->contents.xml, choices);
  }
}
