#include "boxes/color_spec.h"

#include <algorithm>
#include <bitset>
#include <iterator>

#include "base/scope_guards.h"
#include "boxes/box_types.h"
#include "jp2k/result.h"

namespace {

constexpr uint32_t kNoChannel = UINT32_MAX;
constexpr uint32_t kWholeImage = 0;         // An association.
constexpr uint32_t kNoAssociation = 65535;  // Of an unspecified channel.
constexpr int kRestrictedICCColors = 3;
constexpr uint32_t kIlluminantD50 = 0x00443530;
constexpr unsigned int kMaxCIEDepth = 32;  // The offsets have 32 bits.

// Of channels, or of colours: both are numbered by 16-bit fields.
using ChannelSet = std::bitset<kMaxChannels + 1>;

// The default ranges of ISO/IEC 15444-2 M.11.7.4.
constexpr uint32_t kLightnessRange = 100;
constexpr uint32_t kLabRangeA = 170;
constexpr uint32_t kLabRangeB = 200;
constexpr uint32_t kJabRange = 255;

bool HasICCMethod(const JP2KColorSpec& spec) {
  return spec.method == kJP2KMethodRestrictedICC || spec.method == kJP2KMethodAnyICC;
}

bool HaveSameRanges(const JP2KCIEParams& a, const JP2KCIEParams& b) {
  return a.rangeL == b.rangeL && a.offsetL == b.offsetL && a.rangeA == b.rangeA && a.offsetA == b.offsetA &&
         a.rangeB == b.rangeB && a.offsetB == b.offsetB;
}

uint32_t CountColors(const JP2KChannelDefinition& definition) {
  return static_cast<uint32_t>(std::count(definition.types, definition.types + definition.count, kJP2KChannelColor));
}

// The colour of entry i. Some writers give the one colour of a grey image to the whole image, as they do its opacity;
// a lone colour can be no other than the first.
uint32_t ColorOf(const JP2KChannelDefinition& definition, uint32_t i, uint32_t numColors) {
  const uint32_t association = definition.associations[i];
  return association == kWholeImage && numColors == 1 ? 1 : association;
}

// Fills one slot for each colour entry, and returns their number. This is FindColorChannelIndex for all colours in one
// pass, backwards so that the first entry of a colour wins.
uint32_t PlaceColorChannels(JP2KChannelDefinition& definition) {
  const uint32_t numColors = CountColors(definition);
  std::fill_n(definition.orderMap, numColors, kNoChannel);
  for (uint32_t i = definition.count; i-- > 0;) {
    const uint32_t color = ColorOf(definition, i, numColors);
    if (definition.types[i] == kJP2KChannelColor && color >= 1 && color <= numColors) {
      definition.orderMap[color - 1] = definition.channels[i];
    }
  }
  return numColors;
}

// The slots after the colours take the other channels that the entries describe, in ascending order, and all ones
// where a channel is described more than once and they run out.
void PlaceOtherChannels(JP2KChannelDefinition& definition, uint32_t numColors) {
  std::bitset<kMaxChannels> isOther;
  for (uint32_t i = 0; i < definition.count; ++i) {
    if (definition.channels[i] < kMaxChannels) isOther.set(definition.channels[i]);
  }
  for (uint32_t slot = 0; slot < numColors; ++slot) {
    if (definition.orderMap[slot] < kMaxChannels) isOther.reset(definition.orderMap[slot]);
  }
  uint32_t slot = numColors;
  for (uint32_t channel = 0; channel < kMaxChannels && slot < definition.count; ++channel) {
    if (isOther.test(channel)) definition.orderMap[slot++] = channel;
  }
  std::fill(definition.orderMap + slot, definition.orderMap + definition.count, kNoChannel);
}

// The channels of an enumerated colour space (ISO/IEC 15444-2 Table M.25).
int ChannelsOfSpace(uint32_t space, int otherwise) {
  constexpr uint32_t kOneChannel[] = {0, 15, 17};
  constexpr uint32_t kThreeChannels[] = {1, 3, 4, 9, 11, 14, 16, 18, 19, 20, 21, 22, 23, 24, 25};
  constexpr uint32_t kFourChannels[] = {12, 13};
  const auto among = [&](const auto& spaces) { return std::count(std::begin(spaces), std::end(spaces), space) != 0; };
  if (among(kOneChannel)) return 1;
  if (among(kThreeChannels)) return 3;
  return among(kFourChannels) ? 4 : otherwise;
}

void TakeEntry(JP2KChannelDefinition& definition, uint32_t from, uint32_t to) {
  definition.channels[to] = definition.channels[from];
  definition.types[to] = definition.types[from];
  definition.associations[to] = definition.associations[from];
}

// What SettleColorChannels finds in the colour entries.
struct GivenColors {
  uint32_t count;
  uint32_t highest;
  bool isChanged;  // Some entry gives no colour.
};

// Marks the colour entries that give no colour of their own, in file order.
GivenColors GiveColors(const JP2KChannelDefinition& definition, uint32_t numColors,
                       ScratchArray<uint8_t>& givesNoColor) {
  const bool isLoneColor = numColors == 1 || CountColors(definition) == 1;
  ChannelSet colorIsGiven;
  ChannelSet hasColor;
  GivenColors given{0, 0, false};
  for (uint32_t i = 0; i < definition.count; ++i) {
    if (definition.types[i] != kJP2KChannelColor) continue;
    const uint32_t channel = definition.channels[i];
    const uint32_t association = definition.associations[i];
    const uint32_t color = association == kWholeImage && isLoneColor ? 1 : association;
    if (color < 1 || color > numColors || colorIsGiven.test(color) || hasColor.test(channel)) {
      givesNoColor[i] = 1;
      given.isChanged = true;
      continue;
    }
    colorIsGiven.set(color);
    hasColor.set(channel);
    ++given.count;
    given.highest = std::max(given.highest, color);
  }
  return given;
}

// Leaves out each marked entry whose channel has an entry that counts, and makes the first of the others unspecified.
void KeepEntriesThatCount(JP2KChannelDefinition& definition, const ScratchArray<uint8_t>& givesNoColor) {
  ChannelSet isDescribed;
  for (uint32_t i = 0; i < definition.count; ++i) {
    if (givesNoColor[i] == 0) isDescribed.set(definition.channels[i]);
  }
  uint32_t kept = 0;
  for (uint32_t i = 0; i < definition.count; ++i) {
    if (givesNoColor[i] != 0) {
      if (isDescribed.test(definition.channels[i])) continue;
      definition.types[i] = kJP2KChannelUnspecified;
      definition.associations[i] = kNoAssociation;
      isDescribed.set(definition.channels[i]);
    }
    TakeEntry(definition, i, kept++);
  }
  definition.count = kept;
}

}  // namespace

int CountEnumeratedColors(const JP2KColorSpecList* list, int otherwise) {
  const JP2KColorSpec* first = list != nullptr ? list->first : nullptr;
  const bool isEnumerated = first != nullptr && first->method == kJP2KMethodEnumerated;
  return isEnumerated ? ChannelsOfSpace(first->colorSpace, otherwise) : otherwise;
}

int CountColorsOfSpace(const JP2KColorSpecList* list, int otherwise) {
  const JP2KColorSpec* first = list != nullptr ? list->first : nullptr;
  const bool isRestrictedICC = first != nullptr && first->method == kJP2KMethodRestrictedICC;
  return isRestrictedICC ? kRestrictedICCColors : CountEnumeratedColors(list, otherwise);
}

bool SettleColorChannels(JP2KChannelDefinition& definition, uint32_t numColors) {
  ScratchArray<uint8_t> givesNoColor(definition.count);
  const GivenColors given = GiveColors(definition, numColors, givesNoColor);
  if (!given.isChanged) return true;
  KeepEntriesThatCount(definition, givesNoColor);
  return numColors == kUncountedColors ? given.count > 0 && given.highest == given.count : given.count == numColors;
}

int FindColorChannelIndex(const JP2KChannelDefinition* definition, int color) {
  const uint32_t numColors = CountColors(*definition);
  for (uint32_t i = 0; i < definition->count; ++i) {
    if (definition->types[i] == kJP2KChannelColor &&
        ColorOf(*definition, i, numColors) == static_cast<uint32_t>(color)) {
      return static_cast<int>(definition->channels[i]);
    }
  }
  return -1;
}

int BuildChannelIndexMap(JP2KChannelDefinition* definition) {
  if (definition == nullptr || definition->types == nullptr || definition->associations == nullptr ||
      definition->orderMap == nullptr) {
    return kJP2KOk;
  }
  PlaceOtherChannels(*definition, PlaceColorChannels(*definition));
  return kJP2KOk;
}

JP2KICCProfile* ChooseICCProfile(const JP2KColorSpecList* list) {
  const JP2KColorSpec* choice = nullptr;
  for (const JP2KColorSpec& spec : ColorSpecsOf(list)) {
    if (!HasICCMethod(spec)) continue;
    if (choice == nullptr || spec.precedence > choice->precedence || spec.approximation < choice->approximation) {
      choice = &spec;
    }
  }
  return choice != nullptr ? choice->iccProfile : nullptr;
}

int ColorSpecIsJP2Compatibile(const JP2KColorSpec* spec) {
  if (spec == nullptr) return false;
  if (spec->method != kJP2KMethodEnumerated) return spec->method == kJP2KMethodRestrictedICC;
  const uint32_t space = spec->colorSpace;
  return space == kJP2KSpaceSRGB || space == kJP2KSpaceGreyscale || space == kJP2KSpaceSYCC;
}

int InitDefaultCIEParams(int kind, JP2KCIEParams* params, unsigned int bitsA, unsigned int bitsB) {
  if (params == nullptr || (kind != kJP2KCIELab && kind != kJP2KCIEJab)) return kJP2KInvalidArgument;
  params->kind = kind;
  const bool isLab = kind == kJP2KCIELab;
  if (bitsA < 1 || bitsB < (isLab ? 3 : 1) || std::max(bitsA, bitsB) > kMaxCIEDepth) return kJP2KInvalidArgument;

  params->rangeL = kLightnessRange;
  params->offsetL = 0;
  params->rangeA = isLab ? kLabRangeA : kJabRange;
  params->offsetA = 1U << (bitsA - 1);
  params->rangeB = isLab ? kLabRangeB : kJabRange;
  params->offsetB = isLab ? (1U << (bitsB - 2)) + (1U << (bitsB - 3)) : 1U << (bitsB - 1);
  params->illuminantKind = isLab ? kJP2KIlluminantCode : kJP2KIlluminantNone;
  params->illuminant = isLab ? kIlluminantD50 : 0;
  params->temperature = 0;
  return kJP2KOk;
}

int CIEParamsAreDefaults(const JP2KCIEParams* params, unsigned int bitsA, unsigned int bitsB) {
  JP2KCIEParams defaults{};
  if (params == nullptr || InitDefaultCIEParams(static_cast<int>(params->kind), &defaults, bitsA, bitsB) != kJP2KOk) {
    return false;
  }
  const bool sameLight = params->illuminantKind == defaults.illuminantKind && params->illuminant == defaults.illuminant;
  return HaveSameRanges(*params, defaults) && (params->kind == kJP2KCIEJab || sameLight);
}
