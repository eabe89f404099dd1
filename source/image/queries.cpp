// The image's answers about colour, channels and transparency.
#include <algorithm>

#include "boxes/color_spec.h"
#include "image/image.h"

namespace {

constexpr int kNoChannel = -1;
constexpr uint32_t kWholeImage = 0;  // An association.

struct ChannelEntry {
  int channel;
  int type;
  uint32_t association;

  bool IsOpacity() const { return type == kJP2KChannelOpacity || type == kJP2KChannelPremultipliedOpacity; }
};

constexpr ChannelEntry kNoEntry{kNoChannel, kJP2KChannelUnspecified, 0};

const JP2KChannelDefinition* DefinitionOf(const JP2KEncOpt& parameters) {
  return parameters.hasChannelDefinition != 0 ? parameters.channelDefinition : nullptr;
}

// The component that makes a channel. With a palette the component mapping makes the channels (ISO/IEC 15444-1
// I.5.3.5), and a file without one indexes each column with component 0. A decoder has found a mapping for each
// channel that its channel definition names; of any other channel, only the palette's columns are sure to have one.
// Without a palette, a channel is its component.
int ComponentOfChannel(const IJP2KImage& image, int channel, bool isDefined) {
  const JP2KPalette* palette = image.PalettePresent() ? image.GetPalette() : nullptr;
  if (palette == nullptr || channel < 0) return channel;
  const bool isMapped = (isDefined && !image.mIsEncoder) || static_cast<uint32_t>(channel) < palette->numColumns;
  if (!isMapped) return kNoChannel;
  return palette->components != nullptr ? static_cast<int>(palette->components[channel]) : 0;
}

// The first entry that matches; kNoEntry if there is none, or no definition.
template <class Matches>
ChannelEntry FindEntry(const JP2KChannelDefinition* definition, Matches matches) {
  for (uint32_t i = 0; definition != nullptr && i < definition->count; ++i) {
    const ChannelEntry entry{static_cast<int>(definition->channels[i]), static_cast<int>(definition->types[i]),
                             definition->associations[i]};
    if (matches(entry)) return entry;
  }
  return kNoEntry;
}

ChannelEntry FindAnyOpacity(const JP2KChannelDefinition* definition) {
  return FindEntry(definition, [](const ChannelEntry& entry) { return entry.IsOpacity(); });
}

ChannelEntry FindOpacityOf(const JP2KChannelDefinition* definition, uint32_t association) {
  return FindEntry(definition,
                   [&](const ChannelEntry& entry) { return entry.IsOpacity() && entry.association == association; });
}

int TransparencyOf(int channelType, int otherwise) {
  if (channelType == kJP2KChannelOpacity) return kJP2KTransparencyOpacity;
  return channelType == kJP2KChannelPremultipliedOpacity ? kJP2KTransparencyPremultiplied : otherwise;
}

const JP2KOpacity* OpacityBoxOf(const JP2KFileFormat* file) {
  return file != nullptr && file->hasOpacity != 0 ? file->opacity : nullptr;
}

// Whether the last component is an opacity channel that only an opacity box declares.
bool HasOpacityByBox(const IJP2KImage& image) {
  const JP2KOpacity* box = OpacityBoxOf(image.mFileFormat);
  return DefinitionOf(image.Parameters()) == nullptr && box != nullptr && box->type < kJP2KTransparencyChromaKey;
}

bool HasTransparencyOption(const IJP2KImage& image) { return image.mIsEncoder && image.Parameters().hasTransparency; }

}  // namespace

const JP2KEncOpt& IJP2KImage::Parameters() const {
  if (!mInitialised) ThrowError(kJP2KInvalidArgument, {kOriginImage, __LINE__});
  return mIsEncoder ? *mEncOpt : *mDecOpt->parameters;
}

JP2KICCProfile* IJP2KImage::GetICCProfile() const {
  return mIsEncoder ? nullptr : ChooseICCProfile(GetColorSpecList());
}

// ---- Channels ----

int IJP2KImage::GetNumColChannelsFromColSpace() const { return CountColorsOfSpace(GetColorSpecList(), mNumComponents); }

int IJP2KImage::GetNumColorChannels() const {
  if (mIsEncoder) return Parameters().numColorChannels;
  const JP2KChannelDefinition* definition = DefinitionOf(Parameters());
  if (definition == nullptr) return std::min(GetNumColChannelsFromColSpace(), mNumComponents);
  return static_cast<int>(
      std::count(definition->types, definition->types + definition->count, uint32_t{kJP2KChannelColor}));
}

// With a palette, the type of the first channel that the component makes. Whatever the boxes or the options say of
// channels, a component that the image does not have is of no type.
int IJP2KImage::GetComponentType(int component) const {
  const JP2KChannelDefinition* definition = DefinitionOf(Parameters());
  if (component < 0 || component >= mNumComponents) return kJP2KChannelUnspecified;
  if (definition != nullptr) {
    return FindEntry(
               definition,
               [&](const ChannelEntry& entry) { return ComponentOfChannel(*this, entry.channel, true) == component; })
        .type;
  }
  if (mIsEncoder) return kJP2KChannelUnspecified;
  // The colour space counts the first channels as colours. Without a palette each channel is its component, which
  // spares a walk over thousands of them for each.
  const int numColors = GetNumColChannelsFromColSpace();
  if (!PalettePresent()) return component < numColors ? kJP2KChannelColor : kJP2KChannelUnspecified;
  for (int channel = 0; channel < numColors; ++channel) {
    if (ComponentOfChannel(*this, channel, false) == component) return kJP2KChannelColor;
  }
  return kJP2KChannelUnspecified;
}

int IJP2KImage::GetChannelIndex(int color) const {
  if (color < 1) return kNoChannel;
  const JP2KChannelDefinition* definition = DefinitionOf(Parameters());
  if (definition != nullptr && mIsEncoder) {
    return ComponentOfChannel(*this, FindColorChannelIndex(definition, color), true);
  }
  // The slots of the index map that follow the colours hold the other channels.
  if (color > GetNumColorChannels()) return kNoChannel;
  if (definition == nullptr) return ComponentOfChannel(*this, color - 1, false);
  return ComponentOfChannel(*this, static_cast<int>(definition->orderMap[color - 1]), true);
}

// ---- Transparency ----

bool IJP2KImage::TransparencyChannelPresent() const {
  return HasTransparencyOption(*this) || HasOpacityByBox(*this) ||
         FindAnyOpacity(DefinitionOf(Parameters())).IsOpacity();
}

bool IJP2KImage::GlobalTransparencyChannelPresent() const {
  return HasTransparencyOption(*this) || HasOpacityByBox(*this) ||
         FindOpacityOf(DefinitionOf(Parameters()), kWholeImage).IsOpacity();
}

int IJP2KImage::GetTransparencyType() const {
  const JP2KChannelDefinition* definition = DefinitionOf(Parameters());
  if (HasTransparencyOption(*this)) return TransparencyOf(mEncOpt->transparencyType, kJP2KTransparencyOther);
  if (mIsEncoder) return TransparencyOf(FindAnyOpacity(definition).type, kJP2KTransparencyNone);
  if (const JP2KOpacity* box = OpacityBoxOf(mFileFormat)) {
    return box->type <= kJP2KTransparencyChromaKey ? static_cast<int>(box->type) : kJP2KTransparencyOther;
  }
  return TransparencyOf(FindOpacityOf(definition, kWholeImage).type, kJP2KTransparencyNone);
}

int IJP2KImage::GetTransparencyChannelNum(int color) const {
  const JP2KChannelDefinition* definition = DefinitionOf(Parameters());
  const auto association = static_cast<uint32_t>(color);
  if (definition == nullptr || association > definition->count) return kNoChannel;
  return ComponentOfChannel(*this, FindOpacityOf(definition, association).channel, true);
}

// An encoder that is told of a transparency channel answers with it, as it does whether there is one.
int IJP2KImage::GetGlobalTransparencyChannelNum() const {
  if (HasTransparencyOption(*this)) return Parameters().transparencyComponent;
  if (HasOpacityByBox(*this)) return static_cast<int>(mFileFormat->imageHeader->numComponents) - 1;
  return ComponentOfChannel(*this, FindOpacityOf(DefinitionOf(Parameters()), kWholeImage).channel, true);
}

JP2KChromaKey* IJP2KImage::GetChromaKey() const {
  const JP2KOpacity* box = mInitialised ? OpacityBoxOf(mFileFormat) : nullptr;
  return box != nullptr && box->type == kJP2KTransparencyChromaKey ? box->chromaKey : nullptr;
}
