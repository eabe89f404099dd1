/*
 * Makes and frees the file-format record and the sub-records that hang on it. A record filled for
 * writing borrows most of its parts from the encoder's options, so FreeJP2KFileFormat frees just
 * the image header and the channel definition. FreeFileFormatAsRead starts with that and goes on
 * to what the box reader allocated. Release is called on null pointers too, which lets half-built
 * records be freed.
 */
#include "boxes/file_format.h"

#include <algorithm>

#include "base/exception.h"
#include "base/memory.h"
#include "boxes/box_types.h"
#include "jp2k/result.h"

namespace {

void ReleaseChannelDefinition(JP2KChannelDefinition*& definition) {
  if (definition == nullptr) return;
  Release(definition->orderMap);
  Release(definition->channels);
  Release(definition->types);
  Release(definition->associations);
  Release(definition);
}

void ReleaseICCProfile(JP2KICCProfile*& profile) {
  if (profile != nullptr) Release(profile->data);
  Release(profile);
}

void ReleaseColorSpecs(JP2KColorSpecList*& list) {
  if (list == nullptr) return;
  // Unlinks each entry before freeing it, so that next is read while the entry still exists.
  while (JP2KColorSpec* spec = list->first) {
    list->first = spec->next;
    ReleaseICCProfile(spec->iccProfile);
    Release(spec->vendorData);
    Release(spec);
  }
  Release(list);
}

template <class Box>
void ReleaseBoxes(Box*& boxes, uint32_t& count) {
  for (uint32_t i = 0; boxes != nullptr && i < count; ++i) Release(boxes[i].data);
  Release(boxes);
  count = 0;
}

}  // namespace

int InitJP2KFileFormat(JP2KFileFormat* format) {
  // An array of no entries comes back null, which leaves the record without what its flag announces.
  const auto require = [format](const void* allocated, ErrorSite site) {
    if (allocated != nullptr) return;
    // The record must come in zeroed: this runs at whichever step fails, and releases pointers
    // that later steps have not set. The XML boxes are made last, so there are none to release
    // here.
    FreeJP2KFileFormat(format);
    if (format->hasICCProfile) Release(format->iccProfile);
    if (format->hasUUID) Release(format->uuidBoxes);
    ThrowError(kJP2KOutOfMemory, site);
  };
  format->imageHeader = NewZeroed<JP2KImageHeader>();
  require(format->imageHeader, kSiteNoImageHeader);
  if (format->hasChannelDefinition) {
    format->channelDefinition = NewZeroed<JP2KChannelDefinition>();
    require(format->channelDefinition, kSiteNoChannelDefinition);
  }
  if (format->hasICCProfile) {
    format->iccProfile = NewZeroed<JP2KICCProfile>();
    require(format->iccProfile, kSiteNoICCProfile);
  }
  if (format->hasUUID) {
    format->uuidBoxes = NewZeroed<JP2KUUIDBox>(format->numUUIDBoxes);
    require(format->uuidBoxes, kSiteNoUUIDBoxes);
  }
  if (format->hasXML) {
    format->xmlBoxes = NewZeroed<JP2KXML>(format->numXMLBoxes);
    require(format->xmlBoxes, kSiteNoXMLBoxes);
  }
  return kJP2KOk;
}

void FreeJP2KFileFormat(JP2KFileFormat* format) {
  // The flag decides here, so code that sets the pointer must set hasChannelDefinition too, as
  // NewChannelDefinition does.
  if (format->hasChannelDefinition) ReleaseChannelDefinition(format->channelDefinition);
  if (format->imageHeader != nullptr) {
    Release(format->imageHeader->bitsPerComponent);
    Release(format->imageHeader->isSigned);
  }
  Release(format->imageHeader);
}

void FreeFileFormatAsRead(JP2KFileFormat* format) {
  FreeJP2KFileFormat(format);
  ReleaseICCProfile(format->iccProfile);
  ReleaseColorSpecs(format->colorSpecs);
  ReleaseBoxes(format->xmlBoxes, format->numXMLBoxes);
  ReleaseBoxes(format->uuidBoxes, format->numUUIDBoxes);
  ReleasePalette(format->palette);
  Release(format->fragments);
  ReleaseOpacity(format->opacity);
  ReleaseGMLData(format->gml);
}

// Each byte holds a depth less 1: {8, 8, 8} gives the single byte 7, and {8, 8, 1} gives
// kDepthsDiffer, 7, 7, 0. The count must be at least 1, as depths[0] is read in either case.
uint8_t* InitializeBitsPerCompData(const int* depths, int count) {
  const bool differ = count > 1 && !std::equal(depths + 1, depths + count, depths);
  uint8_t* bytes = NewZeroed<uint8_t>(differ ? count + 1 : 1);
  bytes[0] = differ ? kDepthsDiffer : depths[0] - 1;
  for (int c = 0; differ && c < count; ++c) bytes[c + 1] = depths[c] - 1;
  return bytes;
}

JP2KChannelDefinition* NewChannelDefinition(JP2KFileFormat* format, int count) {
  ReleaseChannelDefinition(format->channelDefinition);
  format->hasChannelDefinition = true;
  // The record gets the definition and its flag before the arrays are allocated, so that
  // FreeJP2KFileFormat finds it if a later step fails.
  JP2KChannelDefinition* definition = format->channelDefinition = NewZeroed<JP2KChannelDefinition>();
  definition->orderMap = NewZeroed<uint32_t>(count);
  definition->channels = NewZeroed<uint32_t>(count);
  definition->types = NewZeroed<uint32_t>(count);
  definition->associations = NewZeroed<uint32_t>(count);
  definition->count = count;
  return definition;
}

void ReleasePalette(JP2KPalette*& palette) {
  if (palette == nullptr) return;
  // values is null if reading stopped early, and a single column is null where ArrangeColumns met
  // a direct mapping.
  for (uint32_t i = 0; palette->values != nullptr && i < palette->numColumns; ++i) Release(palette->values[i]);
  Release(palette->values);
  Release(palette->depths);
  Release(palette->components);
  Release(palette->mappingTypes);
  Release(palette->mappedColumns);
  Release(palette);
}

void ReleaseOpacity(JP2KOpacity*& opacity) {
  if (opacity == nullptr) return;
  if (opacity->chromaKey != nullptr) Release(opacity->chromaKey->values);
  Release(opacity->chromaKey);
  Release(opacity);
}

void ReleaseGMLData(JP2KGMLData*& gml) {
  if (gml == nullptr) return;
  // The root node is part of the GML record itself, so the nodes after it are freed as blocks, and
  // the root gives up its texts alone.
  while (JP2KGMLNode* node = gml->root.next) {
    gml->root.next = node->next;
    FreeLabeledXML(&node->contents);
    Release(node);
  }
  FreeLabeledXML(&gml->root.contents);
  Release(gml->label.data);
  Release(gml);
}

void FreeLabeledXML(JP2KLabeledXML* document) {
  Release(document->label.data);
  Release(document->xml.data);
}
