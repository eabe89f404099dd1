/*
 * Turns a file-format record into the boxes in front of a codestream, appending them in order to
 * one output. WriteFileFormat sets that order and calls the other writers, which take their fields
 * from the record and check little of it, so the has... flags must agree with the pointers behind
 * them. A box spans the life of its BoxBuilder, so nested scopes make nested boxes and a builder
 * must end before a sibling box begins.
 */
#include "boxes/box_writer.h"

#include <initializer_list>

#include "boxes/box_builder.h"
#include "boxes/box_types.h"
#include "boxes/color_spec.h"
#include "boxes/reader_requirements.h"
#include "boxes/resolution_fraction.h"

namespace {

constexpr uint32_t kBrandJP2 = FourCharacters("jp2 ");
constexpr uint32_t kBrandBaselineJPX = FourCharacters("jpxb");
constexpr uint32_t kBrandJPX = FourCharacters("jpx ");
constexpr uint32_t kMinorVersion = 0;

void WriteImageHeader(JP2KEncDataMgr* out, const JP2KFileFormat& format) {
  const JP2KImageHeader& header = *format.imageHeader;
  BoxBuilder box(out, kBoxImageHeader);
  box.Long(header.height);
  box.Long(header.width);
  box.Word(header.numComponents);
  // Entry 0 is either the depth byte shared by all components or kDepthsDiffer, in which case
  // WriteJP2KHeader adds the separate depths.
  box.Byte(header.bitsPerComponent[0]);
  box.Byte(kCompressionType);
  box.Byte(header.unknownColorSpace);
  box.Byte(format.hasIntellectualProperty);
}

void WriteBitsPerComponent(JP2KEncDataMgr* out, const JP2KImageHeader& header) {
  // Entry 0 belongs to the image header, so the depths of the components start at entry 1 and the
  // array holds numComponents + 1 entries.
  BoxBuilder(out, kBoxBitsPerComponent).Bytes(header.bitsPerComponent + 1, header.numComponents);
}

// ---- 'colr' ----

void WriteCIEParams(BoxBuilder& box, const JP2KCIEParams& cie, bool hasIlluminant) {
  for (const uint32_t field : {cie.rangeL, cie.offsetL, cie.rangeA, cie.offsetA, cie.rangeB, cie.offsetB}) {
    box.Long(field);
  }
  if (!hasIlluminant) return;
  const bool isTemperature = cie.illuminantKind == kJP2KIlluminantTemperature;
  // The tag fills the upper 16 bits and the temperature the lower: 5000 (0x1388) gives 0x43541388.
  // Any other kind writes the illuminant as it stands.
  box.Long(isTemperature ? kIlluminantTemperatureTag << 16 | cie.temperature : cie.illuminant);
}

void WriteEnumeratedSpace(BoxBuilder& box, const JP2KColorSpec& spec) {
  switch (spec.colorSpace) {
    // The two default spaces exist only in the record. In the file they become the plain space
    // without parameters, while an explicit space is followed by its own.
    case kJP2KSpaceDefaultCIELab: box.Long(kJP2KSpaceCIELab); break;
    case kJP2KSpaceDefaultCIEJab: box.Long(kJP2KSpaceCIEJab); break;
    case kJP2KSpaceCIELab:
    case kJP2KSpaceCIEJab:
      box.Long(spec.colorSpace);
      WriteCIEParams(box, spec.cie, spec.colorSpace == kJP2KSpaceCIELab);
      break;
    default: box.Long(spec.colorSpace);
  }
}

void WriteColorSpec(JP2KEncDataMgr* out, const JP2KColorSpec& spec) {
  BoxBuilder box(out, kBoxColorSpec);
  box.Byte(spec.method);
  box.Byte(spec.precedence);
  box.Byte(spec.approximation);
  if (spec.method == kJP2KMethodEnumerated) {
    WriteEnumeratedSpace(box, spec);
  } else if (spec.method == kJP2KMethodVendor) {
    box.Bytes(spec.vendorUUID, kUUIDSize);
    box.Bytes(spec.vendorData, spec.vendorDataLength);
  } else {
    // Every method other than enumerated and vendor ends here, so such a specification must have a
    // profile.
    box.Bytes(spec.iccProfile->data, spec.iccProfile->length);
  }
}

void WriteColorSpecs(JP2KEncDataMgr* out, const JP2KFileFormat& format) {
  // A list takes precedence over the single fields. Without one, a profile wins over an enumerated
  // space, and precedence and approximation are 0; with none of the three, no colour box is
  // written.
  if (format.hasColorSpecList) {
    for (const JP2KColorSpec& spec : ColorSpecsOf(format.colorSpecs)) WriteColorSpec(out, spec);
  } else if (format.hasICCProfile || format.hasEnumeratedSpace) {
    JP2KColorSpec spec{};
    spec.method = format.hasICCProfile ? kJP2KMethodRestrictedICC : kJP2KMethodEnumerated;
    spec.iccProfile = format.iccProfile;
    spec.colorSpace = format.colorSpace;
    WriteColorSpec(out, spec);
  }
}

// ---- 'pclr', 'cmap' and 'cdef' ----

void WritePaletteEntry(BoxBuilder& box, const JP2KPalette& palette, uint32_t entry) {
  int offsetInRow = 0;
  for (uint32_t column = 0; column < palette.numColumns; ++column) {
    const int size = ValueSize(palette.depths[column]);
    const bool byRow = palette.layout == kJP2KPaletteByRow;
    // The file goes entry by entry in either layout. By row, values[entry] packs the columns
    // together; by column, values[column] holds that column's entries. With depth bytes 7, 11 and
    // 7 the sizes are 1, 2 and 1, so the row offsets are 0, 1 and 3, and entry 5 of column 1
    // starts at byte 10 of its column.
    box.Bytes(byRow ? palette.values[entry] + offsetInRow : palette.values[column] + entry * size, size);
    offsetInRow += size;
  }
}

void WritePalette(JP2KEncDataMgr* out, const JP2KPalette& palette) {
  BoxBuilder box(out, kBoxPalette);
  box.Word(palette.numEntries);
  box.Byte(palette.numColumns);
  for (uint32_t column = 0; column < palette.numColumns; ++column) box.Byte(palette.depths[column]);
  for (uint32_t entry = 0; entry < palette.numEntries; ++entry) WritePaletteEntry(box, palette, entry);
}

// One mapping for each channel (ISO/IEC 15444-1 I.5.3.5): first the palette's, which without mappings of the host's
// read component 0 through each column, then one for each extra component as it is.
void WriteComponentMapping(JP2KEncDataMgr* out, const JP2KPalette& palette, uint32_t numComponents,
                           uint32_t numExtraChannels) {
  // The host's mappings count only if all three arrays are there; a partial set is ignored as a
  // whole.
  const bool isGiven =
      palette.components != nullptr && palette.mappingTypes != nullptr && palette.mappedColumns != nullptr;
  BoxBuilder box(out, kBoxComponentMapping);
  for (uint32_t i = 0; i < palette.numColumns; ++i) {
    box.Word(isGiven ? palette.components[i] : 0);
    box.Byte(isGiven ? palette.mappingTypes[i] : kMappingPalette);
    box.Byte(isGiven ? palette.mappedColumns[i] : i);
  }
  // With 2 components, 1 extra channel and 3 palette columns, the default mappings are (0, 1, 0),
  // (0, 1, 1), (0, 1, 2) and then (1, 0, 0). numExtraChannels must not exceed numComponents, as
  // the unsigned difference would wrap and the loop write nothing.
  for (uint32_t component = numComponents - numExtraChannels; component < numComponents; ++component) {
    box.Word(component);
    box.Byte(kMappingDirect);
    box.Byte(0);
  }
}

void WriteChannelDefinition(JP2KEncDataMgr* out, const JP2KChannelDefinition& definition) {
  BoxBuilder box(out, kBoxChannelDefinition);
  box.Word(definition.count);
  // The three arrays run in parallel, and each entry takes 6 bytes. The order map is not part of
  // the file.
  for (uint32_t i = 0; i < definition.count; ++i) {
    box.Word(definition.channels[i]);
    box.Word(definition.types[i]);
    box.Word(definition.associations[i]);
  }
}

// ---- 'res ' ----

void WriteResolution(JP2KEncDataMgr* out, const JP2KFileFormat& format) {
  const ResolutionFraction down = ToResolutionFraction(format.resolutionY);
  const ResolutionFraction across = ToResolutionFraction(format.resolutionX);
  // Declared before the inner builder so that it is destroyed after it: the outer box must still
  // be open when the inner one ends.
  const BoxBuilder superBox(out, kBoxResolution);
  BoxBuilder box(out, kBoxCaptureResolution);
  // The vertical values precede the horizontal ones, and both exponents follow the two fractions.
  box.Word(static_cast<uint32_t>(down.numerator));
  box.Word(static_cast<uint32_t>(down.denominator));
  box.Word(static_cast<uint32_t>(across.numerator));
  box.Word(static_cast<uint32_t>(across.denominator));
  // Exponents are signed bytes in the file; the cast keeps the two's complement, so -2 has the low
  // byte 0xFE.
  box.Byte(static_cast<uint32_t>(down.exponent));
  box.Byte(static_cast<uint32_t>(across.exponent));
}

// ---- Metadata ----

template <class Text>
void WriteTextBox(JP2KEncDataMgr* out, uint32_t type, const Text& text) {
  BoxBuilder(out, type).Bytes(text.data, text.length);
}

void WriteLabeledXML(JP2KEncDataMgr* out, const JP2KLabeledXML& document) {
  const BoxBuilder association(out, kBoxAssociation);
  // The label comes first in the association and names the XML box after it.
  WriteTextBox(out, kBoxLabel, document.label);
  WriteTextBox(out, kBoxXML, document.xml);
}

}  // namespace

void WriteFileFormat(JP2KEncDataMgr* out, const JP2KFileFormat* format, uint32_t numExtraChannels) {
  // The constant already contains its length and type, so it is sent without a builder. The file
  // type box has to come directly after it.
  out->SendBuffer(kSignatureBox, sizeof kSignatureBox);
  WriteFileTypeBox(out);
  WriteReaderRequirements(out, *format);
  WriteJP2KHeader(out, format, numExtraChannels);
  if (format->hasXML) WriteXMLInfo(out, format);
  if (format->hasGML) WriteGMLInfo(out, format);
  if (format->hasUUID) WriteUUID(out, format);
  // Length 0 means that the box runs to the end of the file, so the codestream can follow without
  // its size being known. Nothing else may come after it, which is why the metadata is written
  // before.
  WriteBoxHeader(0, kBoxCodestream, out);
}

void WriteFileTypeBox(JP2KEncDataMgr* out) {
  BoxBuilder box(out, kBoxFileType);
  box.Long(kBrandJP2);
  box.Long(kMinorVersion);
  // The list repeats the main brand, since readers look for a brand they support here. It is the
  // same for every record.
  for (const uint32_t compatible : {kBrandJP2, kBrandBaselineJPX, kBrandJPX}) box.Long(compatible);
}

void WriteJP2KHeader(JP2KEncDataMgr* out, const JP2KFileFormat* format, uint32_t numExtraChannels) {
  const BoxBuilder superBox(out, kBoxJP2Header);
  // The image header must be the first box inside the JP2 header.
  WriteImageHeader(out, *format);
  if (format->imageHeader->bitsPerComponent[0] == kDepthsDiffer) WriteBitsPerComponent(out, *format->imageHeader);
  WriteColorSpecs(out, *format);
  if (format->hasPalette) {
    WritePalette(out, *format->palette);
    // A palette and a component mapping are only valid together, so one flag governs both.
    WriteComponentMapping(out, *format->palette, format->imageHeader->numComponents, numExtraChannels);
  }
  if (format->hasChannelDefinition) WriteChannelDefinition(out, *format->channelDefinition);
  if (format->hasResolution) WriteResolution(out, *format);
}

void WriteXMLInfo(JP2KEncDataMgr* out, const JP2KFileFormat* format) {
  for (uint32_t i = 0; i < format->numXMLBoxes; ++i) WriteTextBox(out, kBoxXML, format->xmlBoxes[i]);
}

void WriteGMLInfo(JP2KEncDataMgr* out, const JP2KFileFormat* format) {
  const BoxBuilder association(out, kBoxAssociation);
  WriteTextBox(out, kBoxLabel, format->gml->label);
  // The root is held by value, so at least one labelled document is written, each in an
  // association of its own inside the outer one.
  for (const JP2KGMLNode* node = &format->gml->root; node != nullptr; node = node->next) {
    WriteLabeledXML(out, node->contents);
  }
}

void WriteUUID(JP2KEncDataMgr* out, const JP2KFileFormat* format) {
  for (uint32_t i = 0; i < format->numUUIDBoxes; ++i) {
    const JP2KUUIDBox& entry = format->uuidBoxes[i];
    // The builder lives for one pass of the loop, which makes the boxes siblings. An entry with
    // 100 bytes of data has contents of 116 bytes.
    BoxBuilder box(out, kBoxUUID);
    box.Bytes(entry.uuid, kUUIDSize);
    box.Bytes(entry.data, entry.length);
  }
}
