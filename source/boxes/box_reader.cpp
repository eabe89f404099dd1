#include "boxes/box_reader.h"

#include <algorithm>
#include <bitset>

#include "boxes/box_cursor.h"
#include "boxes/color_spec.h"
#include "boxes/header_boxes.h"
#include "boxes/metadata_reader.h"
#include "markers/append.h"
#include "stream/read_cache.h"

namespace {

constexpr int64_t kRunsToTheEnd = -1;

// The contents of the boxes of a fixed size.
constexpr uint32_t kImageHeaderSize = 14;
constexpr uint32_t kCaptureResolutionSize = 10;
constexpr uint32_t kBrandAndVersionSize = 8;
constexpr uint32_t kStandardFeatureSize = 2;
constexpr uint32_t kFragmentSize = 14;

// Whether a box holds `size` bytes after its header, which an extended length makes longer (ISO/IEC 15444-1 I.4).
bool HoldsExactly(const BoxHeader& box, uint32_t size) {
  return box.length != 0 && box.length - box.headerLength == size;
}

// Only its form is checked: a decoder finds out for itself what it cannot do.
int ReadReaderRequirements(BoxCursor box) {
  const uint32_t maskSize = box.Byte();
  if (maskSize > kMaxRequirementMaskSize) return box.Fail(kJP2KBadBox);
  box.Skip(2 * maskSize);
  box.Skip(box.Word() * (kStandardFeatureSize + maskSize));
  box.Skip(box.Word() * (kUUIDSize + maskSize));
  return box.Finish();
}

int ReadFragmentList(BoxCursor box, JP2KFileFormat& format) {
  const uint32_t count = box.Word();
  if (count * kFragmentSize > box.Remaining()) return box.Fail(kJP2KBadBoxLength);
  Release(format.fragments);
  format.fragments = NewZeroed<JP2KFragment>(count);
  format.numFragments = count;
  for (uint32_t i = 0; i < count; ++i) {
    JP2KFragment& fragment = format.fragments[i];
    fragment.offset = uint64_t{box.Long()} << 32;
    fragment.offset |= box.Long();
    fragment.length = box.Long();
    fragment.dataReference = box.Word();
  }
  return box.Finish();
}

// Knows which box belongs where.
class FileReader {
 public:
  FileReader(JP2KFileFormat& format, JP2KCStmCache* cache) : mFormat(format), mCache(cache) {}

  int Read();

 private:
  // What one compositing-layer header has delivered.
  struct Layer {
    bool hasOpacity;
    bool hasChannelDefinition;
  };

  int ReadTopLevelBox(const BoxHeader& box);
  int MeetCodestream(const BoxHeader& box);
  template <class IsOwn, class Reader>
  int ForEachOwnBox(const BoxHeader& box, uint64_t offset, IsOwn isOwn, Reader read);
  int ReadJP2Header(const BoxHeader& box);
  int ReadJP2HeaderPart(const BoxHeader& box, ComponentMapping& mapping);
  int FinishJP2Header(JP2KColorSpec* lastBefore, ComponentMapping& mapping);
  int ReadLayerHeader(const BoxHeader& box);
  int ReadLayerHeaderPart(const BoxHeader& box, Layer& layer);
  int ReadColorGroup(const BoxHeader& box);
  int ReadFragmentTable(const BoxHeader& box);
  int ReadResolution(const BoxHeader& box);
  int CheckChannelsAreMapped() const;
  int SettleColors();

  // The codestream ends with its box (ISO/IEC 15444-1 I.5.4), as a file cut there would.
  int StopAtCodestream() {
    if (const int result = CheckChannelsAreMapped()) return result;
    if (const int result = SettleColors()) return result;
    if (!mHasCodestream || mCache->SeekToSOC() < 0) return kJP2KBadBox;
    if (mCodestreamEnd != kRunsToTheEnd) mCache->EndDataAt(mCodestreamEnd);
    return kJP2KAtCodestream;
  }
  BoxCursor Contents(const BoxHeader& box) const { return {box, mCache}; }
  // The colour specifications that follow `last`, an end of the list that it had, or null when it had none.
  JP2KColorSpec* ColorSpecsAfter(JP2KColorSpec* last) const {
    if (last != nullptr) return last->next;
    return mFormat.colorSpecs != nullptr ? mFormat.colorSpecs->first : nullptr;
  }

  JP2KFileFormat& mFormat;
  JP2KCStmCache* mCache;
  JP2KColorSpec* mLastColorSpec = nullptr;
  uint32_t mNumMappings = 0;            // Of the palette's component mapping.
  bool mDefinitionCoversImage = false;  // The channel definition is that of 'jp2h'.
  bool mHasCodestream = false;
  int64_t mCodestreamEnd = kRunsToTheEnd;  // The position behind the first codestream box.
};

int FileReader::Read() {
  while (mCache->BufferBytes(kBoxHeaderSize) == 0) {
    BoxHeader box{};
    if (const int result = ReadBoxHeader(&box, mCache)) return result;
    if (const int result = ReadTopLevelBox(box)) return result;
  }
  return StopAtCodestream();
}

int FileReader::ReadTopLevelBox(const BoxHeader& box) {
  switch (box.type) {
    case kBoxCodestream: return MeetCodestream(box);
    case kBoxSignature: return ReadJP2KSignature(box.length, box.headerLength, mCache);
    case kBoxFileType: return ReadFileTypeInfo(box.length, box.headerLength, mCache);
    case kBoxReaderRequirements: return ReadReaderRequirements(Contents(box));
    case kBoxJP2Header: return ReadJP2Header(box);
    case kBoxLayerHeader: return ReadLayerHeader(box);
    case kBoxFragmentTable: return ReadFragmentTable(box);
    case kBoxAssociation:
      return mFormat.hasGML ? SkipBox(box, mCache) : ReadGMLInfo(box.length, box.headerLength, &mFormat, mCache);
    case kBoxXML:
      AppendZeroed(mFormat.xmlBoxes, mFormat.numXMLBoxes);
      return ReadXMLInfo(box.length, box.headerLength, &mFormat, mCache);
    case kBoxUUID:
      AppendZeroed(mFormat.uuidBoxes, mFormat.numUUIDBoxes);
      return ReadUUID(box.length, box.headerLength, &mFormat, mCache);
    case kBoxCrossReference:
    case kBoxCodestreamHeader: return SkipBox(box, mCache);
    // An unknown box that runs to the end of the file may be a super box, and hold the codestream.
    default: return box.length == 0 ? kJP2KOk : SkipBox(box, mCache);
  }
}

// The boxes behind a codestream are read only if there is a way back to it.
int FileReader::MeetCodestream(const BoxHeader& box) {
  if (!mHasCodestream) {
    mHasCodestream = true;
    mCache->MarkSOCPos();
    const uint64_t length = Contents(box).Remaining();
    mFormat.codestreamLength = static_cast<uint32_t>(std::min<uint64_t>(length, UINT32_MAX));
    const auto start = static_cast<uint64_t>(mCache->GetCurPos());
    if (box.length != 0 && length <= INT64_MAX - start) mCodestreamEnd = static_cast<int64_t>(start + length);
  }
  return box.length != 0 && mCache->IsSeekable() ? SkipBox(box, mCache) : StopAtCodestream();
}

// A super box that runs to the end of the file holds the boxes of its own kinds that follow its header; the first box
// of another kind, the codestream for one, is the next box of the file.
template <class IsOwn, class Reader>
int FileReader::ForEachOwnBox(const BoxHeader& box, uint64_t offset, IsOwn isOwn, Reader read) {
  if (box.length != 0) return ForEachSubBox(box.length, offset, mCache, read);
  BoxHeader part{};
  while (PeekBoxHeader(&part, mCache) && isOwn(part.type)) {
    if (part.length == 0) return kJP2KBadBox;
    if (const int result = ReadBoxHeader(&part, mCache)) return result;
    if (const int result = read(part)) return result;
  }
  return kJP2KOk;
}

template <size_t kCount>
bool IsAmong(uint32_t type, const uint32_t (&types)[kCount]) {
  return std::find(types, types + kCount, type) != types + kCount;
}

bool IsJP2HeaderPart(uint32_t type) {
  constexpr uint32_t kParts[] = {kBoxBitsPerComponent, kBoxColorSpec,         kBoxPalette,
                                 kBoxComponentMapping, kBoxChannelDefinition, kBoxResolution};
  return IsAmong(type, kParts);
}

bool IsLayerHeaderPart(uint32_t type) {
  constexpr uint32_t kParts[] = {kBoxOpacity, kBoxChannelDefinition,     kBoxColorGroup, kBoxResolution,
                                 kBoxLabel,   kBoxCodestreamRegistration};
  return IsAmong(type, kParts);
}

int FileReader::ReadJP2Header(const BoxHeader& box) {
  BoxHeader first{};
  if (box.length != 0) {
    if (const int result = CheckNextBoxFits(box.length - box.headerLength, mCache)) return result;
  }
  if (const int result = ReadBoxHeader(&first, mCache)) return result;
  if (first.type != kBoxImageHeader) return kJP2KMissingImageHeader;
  if (!HoldsExactly(first, kImageHeaderSize)) return kJP2KBadBox;
  if (const int result = ReadImageHeader(Contents(first), mFormat)) return result;

  JP2KColorSpec* const lastBefore = mLastColorSpec;
  ComponentMapping mapping;
  const int result = ForEachOwnBox(box, box.headerLength + first.length, IsJP2HeaderPart,
                                   [&](const BoxHeader& part) { return ReadJP2HeaderPart(part, mapping); });
  return result != kJP2KOk ? result : FinishJP2Header(lastBefore, mapping);
}

int FileReader::ReadJP2HeaderPart(const BoxHeader& box, ComponentMapping& mapping) {
  switch (box.type) {
    case kBoxBitsPerComponent: return ReadBitsPerComponent(Contents(box), mFormat);
    case kBoxPalette: return ReadPalette(Contents(box), mFormat);
    case kBoxComponentMapping: return ReadComponentMapping(Contents(box), mapping);
    case kBoxColorSpec: return ReadColorSpec(Contents(box), mFormat, mLastColorSpec);
    case kBoxChannelDefinition:
      mDefinitionCoversImage = true;
      return ReadChannelDefinition(Contents(box), mFormat, true);
    case kBoxResolution: return ReadResolution(box);
    default: return SkipBox(box, mCache);
  }
}

// After 'ihdr' the boxes of 'jp2h' come in any order (ISO/IEC 15444-1 I.5.3), so what one box needs of another waits
// until all have been read: a CIE space without parameters the depths of 'bpcc', and 'cmap' its palette. The channel
// definition is checked against the palette at the codestream.
int FileReader::FinishJP2Header(JP2KColorSpec* lastBefore, ComponentMapping& mapping) {
  FillDefaultCIEParams(ColorSpecsAfter(lastBefore), *mFormat.imageHeader);
  return mapping.IsRead() ? MapPaletteColumns(mapping, mFormat, &mNumMappings) : kJP2KOk;
}

int FileReader::ReadLayerHeader(const BoxHeader& box) {
  Layer layer{};
  return ForEachOwnBox(box, box.headerLength, IsLayerHeaderPart,
                       [&](const BoxHeader& part) { return ReadLayerHeaderPart(part, layer); });
}

// A layer has an opacity box or a channel definition, never both (ISO/IEC 15444-2 M.11.7.6): the first one counts.
int FileReader::ReadLayerHeaderPart(const BoxHeader& box, Layer& layer) {
  if (box.type == kBoxOpacity && !layer.hasOpacity && !layer.hasChannelDefinition) {
    layer.hasOpacity = true;
    return ReadOpacity(Contents(box), mFormat);
  }
  if (box.type == kBoxChannelDefinition && !mFormat.hasOpacity && !layer.hasChannelDefinition) {
    layer.hasChannelDefinition = true;
    mDefinitionCoversImage = false;
    return ReadChannelDefinition(Contents(box), mFormat, false);
  }
  if (box.type == kBoxColorGroup) return ReadColorGroup(box);
  if (box.type == kBoxResolution) return ReadResolution(box);
  return SkipBox(box, mCache);
}

int FileReader::ReadColorGroup(const BoxHeader& box) {
  JP2KColorSpec* const lastBefore = mLastColorSpec;
  const int result = ForEachSubBox(box.length, box.headerLength, mCache, [&](const BoxHeader& part) {
    return part.type == kBoxColorSpec ? ReadColorSpec(Contents(part), mFormat, mLastColorSpec) : SkipBox(part, mCache);
  });
  if (result == kJP2KOk) FillDefaultCIEParams(ColorSpecsAfter(lastBefore), *mFormat.imageHeader);
  return result;
}

int FileReader::ReadFragmentTable(const BoxHeader& box) {
  return ForEachSubBox(box.length, box.headerLength, mCache, [&](const BoxHeader& part) {
    return part.type == kBoxFragmentList ? ReadFragmentList(Contents(part), mFormat) : SkipBox(part, mCache);
  });
}

// Whether each of the first `numChannels` channels has an entry, or more than one: an entry may be repeated, and a
// channel may be the opacity of several colours. All of the definition's channels lie below `numChannels`.
bool DescribesEach(const JP2KChannelDefinition& definition, uint32_t numChannels) {
  std::bitset<kMaxChannels> isDescribed;
  for (uint32_t i = 0; i < definition.count; ++i) isDescribed.set(definition.channels[i]);
  return isDescribed.count() == numChannels;
}

// A channel definition describes the channels of the image (ISO/IEC 15444-1 I.5.3.6): with a palette those that the
// component mapping makes, and without a mapping the palette's columns; else the components. Each of its channels
// must exist, and that of 'jp2h' must describe them all. A compositing layer may take channels from other
// codestreams, so its channels without a palette are left to the host.
int FileReader::CheckChannelsAreMapped() const {
  const JP2KChannelDefinition* definition = mFormat.hasChannelDefinition ? mFormat.channelDefinition : nullptr;
  if (definition == nullptr || (!mFormat.hasPalette && !mDefinitionCoversImage)) return kJP2KOk;
  const JP2KPalette* palette = mFormat.hasPalette ? mFormat.palette : nullptr;
  const uint32_t numChannels = palette == nullptr               ? mFormat.imageHeader->numComponents
                               : palette->components != nullptr ? mNumMappings
                                                                : palette->numColumns;
  const uint32_t* channels = definition->channels;
  const bool isMapped =
      std::all_of(channels, channels + definition->count, [&](uint32_t channel) { return channel < numChannels; });
  if (!isMapped) return kJP2KBadBox;
  return !mDefinitionCoversImage || DescribesEach(*definition, numChannels) ? kJP2KOk : kJP2KBadBox;
}

// An ICC profile, or a space of another kind, leaves the number of colours to the entries.
int FileReader::SettleColors() {
  if (!mFormat.hasChannelDefinition) return kJP2KOk;
  const int numColors = CountEnumeratedColors(mFormat.colorSpecs, static_cast<int>(kUncountedColors));
  if (!SettleColorChannels(*mFormat.channelDefinition, static_cast<uint32_t>(numColors))) return kJP2KBadBox;
  return BuildChannelIndexMap(mFormat.channelDefinition);
}

int FileReader::ReadResolution(const BoxHeader& box) {
  return ReadResolutionBox(kBoxHeaderSize + Contents(box).Remaining(), &mFormat, mCache);
}

}  // namespace

int ReadFileFormat(JP2KFileFormat* format, JP2KCStmCache* cache, int* /*unused*/) {
  return FileReader(*format, cache).Read();
}

// The signature is the whole box, its length included (ISO/IEC 15444-1 I.5.1), so that a reader can tell a JP2 file by
// its first 12 bytes: an extended length makes it no signature, as the check of those bytes finds on any stream that
// can seek.
int ReadJP2KSignature(uint64_t length, uint32_t headerLength, JP2KCStmCache* cache) {
  if (length != sizeof kSignatureBox) return kJP2KBadBox;
  BoxCursor box(length, headerLength, cache);
  return box.Long() == kSignature ? box.Finish() : box.Fail(kJP2KBadBox);
}

// Any brand is accepted.
int ReadFileTypeInfo(uint64_t length, uint32_t headerLength, JP2KCStmCache* cache) {
  BoxCursor box(length, headerLength, cache);
  box.Skip(kBrandAndVersionSize);
  return box.Finish();
}

// Only a capture resolution counts: a display resolution says how to show the image, not how it was taken.
int ReadResolutionBox(uint64_t length, JP2KFileFormat* format, JP2KCStmCache* cache) {
  return ForEachSubBox(length, kBoxHeaderSize, cache, [&](const BoxHeader& part) -> int {
    if (part.type != kBoxCaptureResolution) return SkipBox(part, cache);
    if (!HoldsExactly(part, kCaptureResolutionSize)) return kJP2KBadBox;
    return ReadCaptureResolution({part, cache}, *format);
  });
}
