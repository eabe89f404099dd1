/*
 * Fills, copies and destroys the option records of the encoder and the decoder. Both ways of
 * setting defaults meet in InitWithGeometry, which gives the record a geometry of its own and then
 * sets the remaining groups of fields. A clone starts from those defaults, takes over the coding
 * parameters and gets its own arrays, so that source and clone can be destroyed independently. The
 * initializers overwrite pointers without releasing them, so they expect a record that owns
 * nothing yet.
 */
#include "options/options.h"

#include <algorithm>
#include <iterator>

#include "base/exception.h"
#include "base/scope_guards.h"

namespace {

constexpr int kDefaultLevels = 5;
// An exponent of two, so 32 samples a side.
constexpr int kDefaultCodeBlockExp = 5;
constexpr int kLargestPrecinctExp = 15;
constexpr int kFullImportance = 100;
constexpr float kDefaultPSNR = 40.0F;
constexpr int kNotSet = -1;

// Reads options.numComponents, which must be set before the call.
void SetChannelDefaults(JP2KEncOpt& options) {
  options.hasROI = false;
  options.roiComponent = kNotSet;
  options.roiMethod = kJP2KROIMaxShift;
  options.roiImportance = kFullImportance;
  options.numColorChannels = options.numComponents;
  options.codeExtraChannels = options.codeTransparency = true;
  options.hasTransparency = options.componentTransform = false;
  options.transparencyType = kJP2KChannelOpacity;
}

// Only forgets the pointers. JP2KEncOptDie does not release them either, so the record never owns
// its metadata.
void ClearMetadata(JP2KEncOpt& options) {
  options.hasXML = options.hasUUID = options.hasGML = false;
  options.hasResolution = options.hasChannelDefinition = options.hasPalette = false;
  options.numXMLBoxes = options.numUUIDBoxes = 0;
  options.resolutionX = options.resolutionY = 0;
  options.comment = nullptr;
  options.colorSpecs = nullptr;
  options.xmlBoxes = nullptr;
  options.uuidBoxes = nullptr;
  options.channelDefinition = nullptr;
  options.palette = nullptr;
  options.gml = nullptr;
}

void SetCodingDefaults(JP2KEncOpt& options) {
  options.levels = kDefaultLevels;
  options.irreversible = true;
  options.layers = 1;
  options.progressionOrder = kJP2KOrderRLCP;
  options.codeBlockWidthExp = options.codeBlockHeightExp = kDefaultCodeBlockExp;
  options.precinctWidthExp = options.precinctHeightExp = kLargestPrecinctExp;
  options.bypass = options.resetContexts = options.terminateEachPass = false;
  options.verticallyCausal = options.predictableTermination = options.segmentationSymbols = false;
  options.useSOP = options.useEPH = false;
  // Unlike the metadata, these arrays belong to the record and are released by JP2KEncOptDie.
  options.layerValues = options.extraValues = nullptr;
  options.numExtraValues = 0;
}

void SetRateDefaults(JP2KEncOpt& options) {
  options.rateMode = kJP2KRateQuality;
  options.keepEverything = options.progressPerCall = false;
  options.byteBudget = kNotSet;
  options.tolerance = 0;
  options.targetPSNR = kDefaultPSNR;
}

void InitWithGeometry(JP2KEncOpt& options, const JP2KGeometryInitRec& values) {
  // A record never keeps half a geometry, which an image would take for a whole one.
  Scoped<IJP2KImageGeometry> geometry;
  geometry.InitImageGeometry(values);
  options.geometry = NewZeroed<IJP2KImageGeometry>();
  // The two arguments differ in type, so the template argument has to be spelled out. After the
  // swap the scoped object holds the empty geometry and cleans up only that.
  std::swap<IJP2KImageGeometry>(*options.geometry, geometry);

  // The extent of the canvas from its origin; an image offset is not subtracted.
  options.width = values.Xsiz;
  options.height = values.Ysiz;
  options.numComponents = values.numComponents;
  SetChannelDefaults(options);
  ClearMetadata(options);
  SetCodingDefaults(options);
  SetRateDefaults(options);
}

// Covers only part of the record: the byte budget, the transparency fields and the metadata, for
// example, keep what `to` already holds.
void CopyCodingParameters(JP2KEncOpt& to, const JP2KEncOpt& from) {
  to.hasROI = from.hasROI;
  to.roiComponent = from.roiComponent;
  to.numColorChannels = from.numColorChannels;
  to.componentTransform = from.componentTransform;
  to.levels = from.levels;
  to.irreversible = from.irreversible;
  to.rateMode = from.rateMode;
  to.layers = from.layers;
  to.progressionOrder = from.progressionOrder;
  to.codeBlockWidthExp = from.codeBlockWidthExp;
  to.codeBlockHeightExp = from.codeBlockHeightExp;
  to.bypass = from.bypass;
  to.resetContexts = from.resetContexts;
  to.terminateEachPass = from.terminateEachPass;
  to.verticallyCausal = from.verticallyCausal;
  to.predictableTermination = from.predictableTermination;
  to.segmentationSymbols = from.segmentationSymbols;
  to.precinctWidthExp = from.precinctWidthExp;
  to.precinctHeightExp = from.precinctHeightExp;
  to.tolerance = from.tolerance;
  to.targetPSNR = from.targetPSNR;
}

}  // namespace

void InitEncOptToDefaults(JP2KEncOpt* options, int width, int height, int tileWidth, int tileHeight, int numComponents,
                          int bitDepth) {
  // A negative count gives an empty array here but is passed on unchanged in the geometry values.
  const ScratchArray<int> ones(std::max(numComponents, 0));
  const ScratchArray<int> depths(ones.size());
  std::fill(ones.begin(), ones.end(), 1);
  std::fill(depths.begin(), depths.end(), bitDepth);
  InitWithGeometry(*options, {numComponents, depths.data(), width, height, 0, 0, ones.data(), ones.data(), tileWidth,
                              tileHeight, 0, 0});
  // The overload that takes a geometry leaves these three fields as they are.
  options->tileWidth = tileWidth;
  options->tileHeight = tileHeight;
  options->reserved7 = 0;
}

void InitEncOptToDefaults(JP2KEncOpt* options, const IJP2KImageGeometry* geometry) {
  if (geometry == nullptr) ThrowError(kJP2KInvalidArgument, kSiteGeometryWithoutSource, kJP2KSeverityLocal);
  InitWithGeometry(*options, *geometry);
}

// The geometry is built anew from the source's, never shared, because each record destroys its
// own. Without one no defaults are set, and fields that are not copied keep their former contents.
void CloneEncOpt(JP2KEncOpt* options, const JP2KEncOpt* source) {
  // A decoder's parameters have no geometry until a file has been read.
  if (source->geometry != nullptr) InitEncOptToDefaults(options, source->geometry);
  CopyCodingParameters(*options, *source);
  options->comment = nullptr;  // The host's comment stays with the host's record.
  // Holds one value per layer, so its size is the source's layer count.
  options->layerValues = NewCopy(source->layerValues, source->layers);
  options->extraValues = NewCopy(source->extraValues, source->numExtraValues);
  // The count is kept only if there is an array to go with it.
  options->numExtraValues = options->extraValues != nullptr ? source->numExtraValues : 0;
}

// Frees what the record owns but not the record itself, which may be a member or a local of the
// caller.
void JP2KEncOptDie(JP2KEncOpt* options) {
  Destroy(options->geometry);
  Release(options->extraValues);
  Release(options->layerValues);
}

void DestroyEncOpt(JP2KEncOpt* options) {
  // Must come before the release, as it reads the pointers out of the record.
  if (options != nullptr) JP2KEncOptDie(options);
  Release(options);
}

int CountColorChannels(const JP2KEncOpt& options) {
  // The defaults count every component as colour, so a host that adds a mask as the last component leaves it in.
  const int count = CountInterleavedChannels(options);
  // With four components all counted as colour and the mask in component 3, 3 + 1 == 4 and the
  // result is 3. If the host has already set three colour channels, nothing more is taken off. The
  // 64-bit sum keeps the largest int from overflowing.
  const bool maskIsCounted = count == options.geometry->numComponents && options.roiComponent + int64_t{1} == count;
  return options.hasROI != 0 && maskIsCounted ? count - 1 : count;
}

int CountInterleavedChannels(const JP2KEncOpt& options) {
  // The host may set more colour channels than there are components. The geometry must exist.
  return std::min(options.numColorChannels, options.geometry->numComponents);
}

// The parameters are all zero, not the encoder's defaults, and have no geometry.
void InitDecOptToDefaults(JP2KDecOpt* options) { options->parameters = NewZeroed<JP2KEncOpt>(); }

void CloneDecOpt(JP2KDecOpt* options, const JP2KDecOpt* source) {
  // Gives CloneEncOpt a zeroed record to write into; it also stays as the result if the source has
  // no parameters.
  InitDecOptToDefaults(options);
  if (source->parameters != nullptr) CloneEncOpt(options->parameters, source->parameters);
  std::copy(std::begin(source->clientValues), std::end(source->clientValues), options->clientValues);
}

void DestroyDecOpt(JP2KDecOpt* options) {
  if (options != nullptr) DestroyEncOpt(options->parameters);
  Release(options);
}
