#include "boxes/file_preamble.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "base/exception.h"
#include "base/scope_guards.h"
#include "boxes/box_types.h"
#include "boxes/box_writer.h"
#include "boxes/color_spec.h"
#include "boxes/file_format.h"

namespace {

constexpr float kInchesPerMetre = 39.37008F;
constexpr float kMinPixelsPerMetre = 1;  // 'resc' counts whole pixels.
constexpr int kColorsOfRGB = 3;
constexpr int kCIEComponents = 3;
constexpr uint32_t kWholeImage = 0;

// ---- What the host supplies ----

template <class Block>
bool HoldsItsData(const Block& block) {
  return block.length == 0 || block.data != nullptr;
}

template <class Box>
bool BoxesAreValid(const Box* boxes, int count) {
  return count == 0 || (count > 0 && boxes != nullptr && std::all_of(boxes, boxes + count, HoldsItsData<Box>));
}

// CIELab written with its parameters names its illuminant, and CIEJab has none.
bool HasTheIlluminantOfItsSpace(const JP2KColorSpec& spec) {
  const uint32_t kind = spec.cie.illuminantKind;
  switch (spec.colorSpace) {
    case kJP2KSpaceCIELab: return kind == kJP2KIlluminantCode || kind == kJP2KIlluminantTemperature;
    case kJP2KSpaceCIEJab: return kind == kJP2KIlluminantNone;
    default: return true;
  }
}

bool IsValid(const JP2KColorSpec& spec) {
  if (spec.precedence > UINT8_MAX || spec.approximation > UINT8_MAX) return false;
  switch (spec.method) {
    case kJP2KMethodEnumerated: return HasTheIlluminantOfItsSpace(spec);
    case kJP2KMethodRestrictedICC:
    case kJP2KMethodAnyICC:
      return spec.iccProfile != nullptr && spec.iccProfile->length > 0 && HoldsItsData(*spec.iccProfile);
    case kJP2KMethodVendor: return spec.vendorDataLength == 0 || spec.vendorData != nullptr;
    default: return false;
  }
}

// The chain holds as many entries as the list counts, and at least one.
bool IsValid(const JP2KColorSpecList& list) {
  const JP2KColorSpec* last = list.first;
  for (int32_t i = 1; i < list.count && last != nullptr; ++i) last = last->next;
  return list.count >= 1 && last != nullptr && last->next == nullptr;
}

// A reader derives the parameters of CIELab and CIEJab written without them from the depths of components 1 and 2.
bool ColorSpecsFitTheImage(const JP2KColorSpecList* list, int numWritten) {
  for (const JP2KColorSpec& spec : ColorSpecsOf(list)) {
    const bool isDefaultCIE = spec.colorSpace == kJP2KSpaceDefaultCIELab || spec.colorSpace == kJP2KSpaceDefaultCIEJab;
    if (spec.method == kJP2KMethodEnumerated && isDefaultCIE && numWritten < kCIEComponents) return false;
  }
  return true;
}

// The host's mappings come in all three arrays or in none. A direct one names column 0 (ISO/IEC 15444-1 I.5.3.5), and
// one through the palette a column that no other takes, as the reader requires.
bool MappingsAreValid(const JP2KPalette& palette) {
  const int numArrays = (palette.components != nullptr ? 1 : 0) + (palette.mappingTypes != nullptr ? 1 : 0) +
                        (palette.mappedColumns != nullptr ? 1 : 0);
  if (numArrays != 3) return numArrays == 0;
  bool isTaken[kMaxPaletteColumns] = {};
  for (uint32_t i = 0; i < palette.numColumns; ++i) {
    const uint8_t column = palette.mappedColumns[i];
    switch (palette.mappingTypes[i]) {
      case kMappingDirect:
        if (column != 0) return false;
        break;
      case kMappingPalette:
        if (column >= palette.numColumns || std::exchange(isTaken[column], true)) return false;
        break;
      default: return false;
    }
  }
  return true;
}

// A depth byte holds the depth less 1 in its low 7 bits and the sign in bit 7.
bool IsPaletteDepth(uint32_t depth) { return (depth & ~uint32_t{kDepthSigned}) < kMaxPaletteDepth; }

bool IsValid(const JP2KPalette* palette) {
  if (palette == nullptr || palette->depths == nullptr || palette->values == nullptr) return false;
  if (palette->numEntries < 1 || palette->numEntries > kMaxPaletteEntries) return false;
  if (palette->numColumns < 1 || palette->numColumns > kMaxPaletteColumns) return false;
  const uint32_t count = palette->layout == kJP2KPaletteByRow ? palette->numEntries : palette->numColumns;
  return std::count(palette->values, palette->values + count, nullptr) == 0 &&
         std::all_of(palette->depths, palette->depths + palette->numColumns, IsPaletteDepth) &&
         MappingsAreValid(*palette);
}

// The palette's channels are the colours: each mapping reads a colour component, and each of those is read, since a
// component that no channel reads is lost. Without mappings all columns read component 0, the only colour.
bool PaletteFitsTheImage(const JP2KPalette& palette, int numColors) {
  if (palette.components == nullptr) return numColors == 1;
  const uint32_t* const begin = palette.components;
  const uint32_t* const end = begin + palette.numColumns;
  const auto isColor = [&](uint32_t component) { return component < static_cast<uint32_t>(numColors); };
  if (!std::all_of(begin, end, isColor)) return false;
  for (int color = 0; color < numColors; ++color) {
    if (std::find(begin, end, static_cast<uint32_t>(color)) == end) return false;
  }
  return true;
}

// 'resc' holds whole pixels per metre as a fraction and a power of ten, which come exactly or nearly to any finite
// float from 1 on.
bool IsResolution(float pixelsPerInch) {
  const float pixelsPerMetre = pixelsPerInch * kInchesPerMetre;
  return std::isfinite(pixelsPerMetre) && pixelsPerMetre >= kMinPixelsPerMetre;
}

// The two kinds of opacity that a channel definition names.
bool IsTransparencyType(int type) { return type == kJP2KChannelOpacity || type == kJP2KChannelPremultipliedOpacity; }

bool IsValid(const JP2KGMLData* gml) {
  if (gml == nullptr || !HoldsItsData(gml->label)) return false;
  for (const JP2KGMLNode* node = &gml->root; node != nullptr; node = node->next) {
    if (!HoldsItsData(node->contents.label) || !HoldsItsData(node->contents.xml)) return false;
  }
  return true;
}

// ---- The record ----

// The components of the codestream, by their indices in the geometry. The colour channels come first.
struct WrittenComponents {
  const int* indices;
  int count;
  int numColors;
};

// The palette's mappings, one for each column, make the colour channels.
int CountColors(const JP2KFileFormat& format, WrittenComponents written) {
  return format.hasPalette ? static_cast<int>(format.palette->numColumns) : written.numColors;
}

void BorrowMetadata(JP2KFileFormat& format, const JP2KEncOpt& options) {
  format.hasXML = options.hasXML != 0;
  format.numXMLBoxes = std::max(options.numXMLBoxes, 0);
  format.xmlBoxes = options.xmlBoxes;
  format.hasUUID = options.hasUUID != 0;
  format.numUUIDBoxes = std::max(options.numUUIDBoxes, 0);
  format.uuidBoxes = options.uuidBoxes;
  format.hasGML = options.hasGML != 0;
  format.gml = options.gml;
  format.hasPalette = options.hasPalette != 0;
  format.palette = options.palette;
  format.hasResolution = options.hasResolution != 0;
  format.resolutionX = options.resolutionX * kInchesPerMetre;
  format.resolutionY = options.resolutionY * kInchesPerMetre;
}

void FillImageHeader(JP2KImageHeader& header, const JP2KGeometryInitRec& geometry, WrittenComponents written) {
  const ScratchArray<int> depths(written.count);
  for (int i = 0; i < written.count; ++i) depths[i] = geometry.bitDepths[written.indices[i]];
  header.bitsPerComponent = InitializeBitsPerCompData(depths.data(), written.count);
  header.numComponents = written.count;
  header.height = geometry.Ysiz - geometry.YOsiz;
  header.width = geometry.Xsiz - geometry.XOsiz;
  header.unknownColorSpace = true;
}

void ChooseColorSpace(JP2KFileFormat& format, const JP2KEncOpt& options, WrittenComponents written) {
  format.colorSpecs = options.colorSpecs;
  format.hasColorSpecList = options.colorSpecs != nullptr;
  format.hasEnumeratedSpace = options.colorSpecs == nullptr;
  const int numColors = CountColors(format, written);
  if (numColors > 0) format.colorSpace = numColors >= kColorsOfRGB ? kJP2KSpaceSRGB : kJP2KSpaceGreyscale;
}

// One entry for each channel: the colours, then the extra components.
void DefineChannels(JP2KFileFormat& format, const JP2KEncOpt& options, WrittenComponents written) {
  const int numColors = CountColors(format, written);
  const int numChannels = numColors + written.count - written.numColors;
  JP2KChannelDefinition& definition = *NewChannelDefinition(&format, numChannels);
  for (int channel = 0; channel < numChannels; ++channel) {
    definition.channels[channel] = channel;
    const bool isColor = channel < numColors;
    const int component = isColor ? -1 : written.indices[written.numColors + channel - numColors];
    if (!isColor && options.hasTransparency && component == options.transparencyComponent) {
      definition.types[channel] = options.transparencyType;
      definition.associations[channel] = kWholeImage;
    } else {
      definition.types[channel] = isColor ? kJP2KChannelColor : kJP2KChannelUnspecified;
      definition.associations[channel] = channel + 1;
    }
  }
}

}  // namespace

bool BoxOptionsAreValid(const JP2KEncOpt& options) {
  const int flags[] = {options.hasXML,        options.hasUUID,    options.hasGML,
                       options.hasResolution, options.hasPalette, options.hasChannelDefinition};
  if (!std::all_of(std::begin(flags), std::end(flags), [](int flag) { return flag == 0 || flag == 1; })) return false;
  if (options.colorSpecs != nullptr && !IsValid(*options.colorSpecs)) return false;
  for (const JP2KColorSpec& spec : ColorSpecsOf(options.colorSpecs)) {
    if (!IsValid(spec)) return false;
  }
  return (!options.hasXML || BoxesAreValid(options.xmlBoxes, options.numXMLBoxes)) &&
         (!options.hasUUID || BoxesAreValid(options.uuidBoxes, options.numUUIDBoxes)) &&
         (!options.hasPalette || IsValid(options.palette)) && (!options.hasGML || IsValid(options.gml)) &&
         (!options.hasResolution || (IsResolution(options.resolutionX) && IsResolution(options.resolutionY))) &&
         (!options.hasTransparency || IsTransparencyType(options.transparencyType));
}

void WriteFilePreamble(JP2KEncDataMgr* out, const JP2KEncOpt& options, const JP2KGeometryInitRec& geometry,
                       const int* written, int numWritten) {
  const auto numColors =
      std::count_if(written, written + numWritten, [&](int component) { return component < options.numColorChannels; });
  const WrittenComponents components{written, numWritten, static_cast<int>(numColors)};
  if (numWritten < 1 || !BoxOptionsAreValid(options) || !ColorSpecsFitTheImage(options.colorSpecs, numWritten) ||
      (options.hasPalette && !PaletteFitsTheImage(*options.palette, components.numColors))) {
    ThrowError(kJP2KInvalidArgument, {kOriginFileFormat, __LINE__});
  }

  JP2KFileFormat format{};
  ScopeExit cleanUp([&] { FreeJP2KFileFormat(&format); });
  InitJP2KFileFormat(&format);
  BorrowMetadata(format, options);
  FillImageHeader(*format.imageHeader, geometry, components);
  ChooseColorSpace(format, options, components);
  if (options.codeExtraChannels && geometry.numComponents > options.numColorChannels) {
    DefineChannels(format, options, components);
  }
  WriteFileFormat(out, &format, components.count - components.numColors);
}
