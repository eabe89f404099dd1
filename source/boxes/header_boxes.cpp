/*
 * Parses the contents of the JP2 header boxes into the file-format record, one Read function for
 * each kind of box. ReadImageHeader has to come first, because it allocates the depth arrays that
 * the bit-depth, colour and opacity readers use. Two steps wait until more boxes are known:
 * FillDefaultCIEParams needs the final depths, and MapPaletteColumns needs both the palette and
 * the component mapping. The readers hang a sub-record on the record before they fill it, so what
 * a bad box leaves behind is still released with the record. Helpers take the cursor by reference
 * and advance it for their caller.
 */
#include "boxes/header_boxes.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "base/memory.h"
#include "boxes/color_spec.h"
#include "boxes/file_format.h"

namespace {

constexpr uint32_t kMappingEntrySize = 4;
constexpr uint32_t kChannelEntrySize = 6;
constexpr uint32_t kCIEComponents = 3;

// Splits a depth byte into its two parts: 0x87 is stored as 7 with the sign flag set, which
// BitDepth gives back as 8 bits.
void SetDepth(JP2KImageHeader& header, uint32_t component, int depth) {
  header.bitsPerComponent[component] = depth & kDepthMask;
  header.isSigned[component] = (depth & kDepthSigned) != 0;
}

// The component is not checked here, so callers must keep it below numComponents.
unsigned int BitDepth(const JP2KImageHeader& header, uint32_t component) {
  return header.bitsPerComponent[component] + 1;
}

// ---- 'colr' (I.5.3.3; ISO/IEC 15444-2 M.11.7) ----

JP2KColorSpec& AppendColorSpec(JP2KFileFormat& format, JP2KColorSpec*& last) {
  if (format.colorSpecs == nullptr) format.colorSpecs = NewZeroed<JP2KColorSpecList>();
  // The caller keeps `last` from one colour box to the next, starting at null. A null `last` with
  // a list that has entries would replace the first one and lose the chain.
  JP2KColorSpec*& link = last != nullptr ? last->next : format.colorSpecs->first;
  // link was bound to the old tail's next pointer, so the new entry is chained there before it
  // becomes the tail.
  last = link = NewZeroed<JP2KColorSpec>();
  ++format.colorSpecs->count;
  return *last;
}

void ReadIlluminant(BoxCursor& box, JP2KCIEParams& cie) {
  const uint32_t illuminant = box.Long();
  // The upper 16 bits tell a temperature from a code. With the tag there, a lower half of 0x1964
  // means 6500; without it, all 32 bits are the code.
  if (illuminant >> 16 == kIlluminantTemperatureTag) {
    cie.illuminantKind = kJP2KIlluminantTemperature;
    cie.temperature = static_cast<uint16_t>(illuminant);
  } else {
    cie.illuminantKind = kJP2KIlluminantCode;
    cie.illuminant = illuminant;
  }
}

// Without parameters the kind stays 0 until the defaults are known, which need the depths of the a and b channels.
void ReadCIEParams(BoxCursor& box, const JP2KImageHeader& header, int kind, JP2KCIEParams& cie) {
  if (box.Remaining() > 0) {
    cie.kind = kind;
    // The list follows the order of the box: for each channel the range, then the offset.
    for (uint32_t* field : {&cie.rangeL, &cie.offsetL, &cie.rangeA, &cie.offsetA, &cie.rangeB, &cie.offsetB}) {
      *field = box.Long();
    }
    if (kind == kJP2KCIELab) ReadIlluminant(box, cie);
  } else if (header.numComponents < kCIEComponents) {
    box.Fail(kJP2KBadBox);
  }
}

// The kind of a CIE space that still waits for its default parameters; else 0.
int DefaultCIEKind(const JP2KColorSpec& spec) {
  // A kind other than 0 means that the box gave its own parameters, which the defaults must not
  // overwrite.
  if (spec.method != kJP2KMethodEnumerated || spec.cie.kind != 0) return 0;
  if (spec.colorSpace == kJP2KSpaceCIELab) return kJP2KCIELab;
  return spec.colorSpace == kJP2KSpaceCIEJab ? kJP2KCIEJab : 0;
}

void ReadEnumeratedSpace(BoxCursor& box, JP2KFileFormat& format, JP2KColorSpec& spec) {
  format.hasEnumeratedSpace = true;
  // Each spec keeps its own space, but the record has room for one, so the last enumerated box
  // decides format.colorSpace.
  format.colorSpace = spec.colorSpace = box.Long();
  if (spec.colorSpace == kJP2KSpaceCIELab) ReadCIEParams(box, *format.imageHeader, kJP2KCIELab, spec.cie);
  if (spec.colorSpace == kJP2KSpaceCIEJab) ReadCIEParams(box, *format.imageHeader, kJP2KCIEJab, spec.cie);
}

void ReadICCProfile(BoxCursor& box, JP2KFileFormat& format, JP2KColorSpec& spec) {
  format.hasICCProfile = true;
  // The profile belongs to the colour spec, and is freed with it; format.iccProfile is not set
  // here, although the flag is.
  spec.iccProfile = NewZeroed<JP2KICCProfile>();
  box.TakeRest(spec.iccProfile->data, spec.iccProfile->length);
}

void ReadVendorColor(BoxCursor& box, JP2KColorSpec& spec) {
  box.Bytes(spec.vendorUUID, kUUIDSize);
  // Vendor data is optional: without it the pointer stays null and the length 0.
  if (box.Remaining() > 0) box.TakeRest(spec.vendorData, spec.vendorDataLength);
}

// ---- 'pclr' and 'cmap' (I.5.3.4, I.5.3.5) ----

// Returns the bytes of one entry.
uint32_t ReadPaletteDepths(BoxCursor& box, JP2KPalette& palette) {
  palette.depths = NewZeroed<uint32_t>(palette.numColumns);
  uint32_t entrySize = 0;
  for (uint32_t column = 0; column < palette.numColumns; ++column) {
    palette.depths[column] = box.Byte();
    // The sizes add up over the columns: depth bytes 7, 7 and 11 stand for 8, 8 and 12 bits, and
    // make an entry of 1 + 1 + 2 = 4 bytes.
    entrySize += ValueSize(palette.depths[column]);
  }
  return entrySize;
}

void ReadPaletteValues(BoxCursor& box, JP2KPalette& palette) {
  palette.values = NewZeroed<uint8_t*>(palette.numColumns);
  for (uint32_t column = 0; column < palette.numColumns; ++column) {
    palette.values[column] = NewZeroed<uint8_t>(CheckedSize(palette.numEntries, ValueSize(palette.depths[column])));
  }
  for (uint32_t entry = 0; entry < palette.numEntries && !box.Failed(); ++entry) {
    for (uint32_t column = 0; column < palette.numColumns; ++column) {
      const int size = ValueSize(palette.depths[column]);
      // The box runs entry by entry, but memory is laid out column by column. In a column of
      // 2-byte values, entry 3 goes to offset 6.
      box.Bytes(palette.values[column] + entry * size, size);
    }
  }
}

// False unless each mapping reads a component, and each one through the palette has a slot and a column of its own.
bool CanFollow(const JP2KPalette& palette, uint32_t count, uint32_t numComponents) {
  bool isTaken[kMaxPaletteColumns] = {};
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t column = palette.mappedColumns[i];
    if (palette.components[i] >= numComponents) return false;
    if (palette.mappingTypes[i] == kMappingDirect) continue;
    // The order of the tests matters: the column is compared with numColumns before it serves as
    // an index into isTaken. A mapping through the palette also needs i below numColumns, since
    // values has no slot beyond that.
    if (i >= palette.numColumns || column >= palette.numColumns || std::exchange(isTaken[column], true)) return false;
  }
  return true;
}

// Puts the column of mapping i into slot i, and releases those that no mapping uses.
void ArrangeColumns(JP2KPalette& palette) {
  uint8_t* columns[kMaxPaletteColumns] = {};
  // Moves all columns out and leaves every slot null. With columns A, B, C and the mappings
  // palette 2, palette 0, direct, the slots become C, A, null, and B is released. CanFollow must
  // have passed, because a column named twice would be null the second time. depths is not
  // rearranged: slot i has the depth at mappedColumns[i].
  std::swap_ranges(palette.values, palette.values + palette.numColumns, columns);
  for (uint32_t i = 0; i < palette.numColumns; ++i) {
    if (palette.mappingTypes[i] != kMappingDirect) std::swap(palette.values[i], columns[palette.mappedColumns[i]]);
  }
  for (uint8_t*& unused : columns) Release(unused);
}

// ---- 'cdef' (I.5.3.6) ----

// Keeps the first of the entries that repeat one another word for word, as a writer may repeat the description of a
// channel: each counts once, so that a colour written twice is still one colour. The fields have 16 bits, so an entry
// and its index make one key.
void DropRepeatedEntries(JP2KChannelDefinition& definition) {
  constexpr int kFieldBits = 16;
  constexpr uint64_t kIndexMask = (uint64_t{1} << kFieldBits) - 1;
  const uint32_t count = definition.count;
  if (count < 2) return;
  ScratchArray<uint64_t> keys(count, kUncleared);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t entry = uint64_t{definition.channels[i]} << (2 * kFieldBits) |
                           uint64_t{definition.types[i]} << kFieldBits | definition.associations[i];
    // From the top, the key holds channel, type, association and index, 16 bits each. Sorting
    // brings equal entries together with the lowest index first, so the later ones are those
    // marked as repeats.
    keys[i] = entry << kFieldBits | i;
  }
  std::sort(keys.begin(), keys.end());
  ScratchArray<uint8_t> isRepeated(count);
  for (uint32_t k = 1; k < count; ++k) {
    if (keys[k] >> kFieldBits == keys[k - 1] >> kFieldBits) isRepeated[keys[k] & kIndexMask] = 1;
  }
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (isRepeated[i] != 0) continue;
    // Closes the gaps in place, which works because kept never passes i. Entries (0,0,1), (1,0,2),
    // (0,0,1) leave the first two and a count of 2.
    definition.channels[kept] = definition.channels[i];
    definition.types[kept] = definition.types[i];
    definition.associations[kept] = definition.associations[i];
    ++kept;
  }
  definition.count = kept;
}

// ---- 'opct' (ISO/IEC 15444-2 M.11.7.6) ----

// A key has the depth of its channel, in whole bytes. Bits above that depth are dropped; a key of 32 bits is whole.
int32_t ReadKeyValue(BoxCursor& box, const JP2KImageHeader& header, uint32_t channel) {
  constexpr unsigned int kKeyBits = 32;
  const unsigned int depth = BitDepth(header, channel);
  const uint32_t field = box.Field(ValueSize(header.bitsPerComponent[channel]));
  // A shift by 32 would be undefined, hence the test. For a depth of 12 the mask is 0xFFF, so a
  // field of 0xF123 gives 0x123.
  const uint32_t value = depth < kKeyBits ? field & ((uint32_t{1} << depth) - 1) : field;
  return static_cast<int32_t>(header.isSigned[channel] ? 0 - value : value);
}

int ReadChromaKey(BoxCursor& box, const JP2KImageHeader& header, JP2KChromaKey& key) {
  const uint32_t numChannels = box.Byte();
  // Each key takes at least one byte, so a count beyond the remaining bytes cannot be true. The
  // next test keeps the channel within the header's depth arrays.
  if (numChannels > box.Remaining()) return box.Fail(kJP2KBadBoxLength);
  if (numChannels > header.numComponents) return box.Fail(kJP2KBadBox);
  key.values = NewZeroed<int32_t>(numChannels);
  key.numChannels = numChannels;
  for (uint32_t channel = 0; channel < numChannels; ++channel) key.values[channel] = ReadKeyValue(box, header, channel);
  return box.Finish();
}

// ---- 'resc' (I.5.3.7.1) ----

// A fraction without a denominator says nothing, and gives 0.
float ReadFraction(BoxCursor& box) {
  // Two statements fix the order of the reads; inside one expression, the compiler could take the
  // denominator first.
  const float numerator = box.Word();
  const float denominator = box.Word();
  return denominator != 0 ? numerator / denominator : 0;
}

// The sign of the exponent picks the loop that runs: 3 multiplies by 1000, -2 divides by 100. A
// result that overflows to infinity or shrinks to 0 is turned down by ReadCaptureResolution.
float TimesPowerOfTen(float value, int8_t exponent) {
  for (int i = 0; i < exponent; ++i) value *= 10;
  for (int i = 0; i > exponent; --i) value /= 10;
  return value;
}

}  // namespace

int ReadImageHeader(BoxCursor box, JP2KFileFormat& format) {
  JP2KImageHeader& header = *format.imageHeader;
  // A second image header replaces the first, so the old arrays go before the new ones are made.
  Release(header.bitsPerComponent);
  Release(header.isSigned);
  header.height = box.Long();
  header.width = box.Long();
  header.numComponents = box.Word();
  header.bitsPerComponent = NewZeroed<uint8_t>(header.numComponents);
  header.isSigned = NewZeroed<uint8_t>(header.numComponents);

  const int depth = box.Byte();
  // If the byte says that the depths differ, they stay zero until ReadBitsPerComponent fills them.
  for (uint32_t c = 0; depth != kDepthsDiffer && c < header.numComponents; ++c) SetDepth(header, c, depth);
  if (box.Byte() != kCompressionType) return box.Fail(kJP2KBadBox);
  header.unknownColorSpace = box.Byte() != 0;
  format.hasIntellectualProperty = box.Byte() != 0;
  return box.Finish();
}

int ReadBitsPerComponent(BoxCursor box, JP2KFileFormat& format) {
  JP2KImageHeader& header = *format.imageHeader;
  // One byte is needed for each component that the image header announced, so that box must have
  // been read before.
  if (box.Remaining() < header.numComponents) return box.Fail(kJP2KBadBox);
  for (uint32_t c = 0; c < header.numComponents; ++c) SetDepth(header, c, box.Byte());
  return box.Finish();
}

int ReadColorSpec(BoxCursor box, JP2KFileFormat& format, JP2KColorSpec*& last) {
  JP2KColorSpec& spec = AppendColorSpec(format, last);
  spec.method = box.Byte();
  spec.precedence = box.Byte();
  spec.approximation = box.Byte();
  switch (spec.method) {
    case kJP2KMethodEnumerated: ReadEnumeratedSpace(box, format, spec); break;
    case kJP2KMethodRestrictedICC:
    case kJP2KMethodAnyICC: ReadICCProfile(box, format, spec); break;
    case kJP2KMethodVendor: ReadVendorColor(box, spec); break;
    // A spec with any other method stays in the list with its three leading fields and no colour
    // data.
    default: break;
  }
  return box.Finish();
}

// Call this after the last box that can change the depths. Components 1 and 2 are the a and b
// channels; ReadCIEParams fails a box without parameters if the image has fewer than three
// components.
void FillDefaultCIEParams(JP2KColorSpec* first, const JP2KImageHeader& header) {
  for (JP2KColorSpec* spec = first; spec != nullptr; spec = spec->next) {
    if (const int kind = DefaultCIEKind(*spec)) {
      InitDefaultCIEParams(kind, &spec->cie, BitDepth(header, 1), BitDepth(header, 2));
    }
  }
}

int ReadPalette(BoxCursor box, JP2KFileFormat& format) {
  // A later palette replaces an earlier one, along with any mappings it had taken over.
  ReleasePalette(format.palette);
  format.hasPalette = true;
  JP2KPalette& palette = *(format.palette = NewZeroed<JP2KPalette>());
  palette.numEntries = box.Word();
  palette.numColumns = box.Byte();
  // Each column has a depth byte, so there cannot be more columns than bytes left.
  if (palette.numEntries > kMaxPaletteEntries || palette.numColumns > box.Remaining()) return box.Fail(kJP2KBadBox);
  const uint32_t entrySize = ReadPaletteDepths(box, palette);
  const auto isTooDeep = [](uint32_t depth) { return (depth & kDepthMask) + 1 > kMaxPaletteDepth; };
  if (std::any_of(palette.depths, palette.depths + palette.numColumns, isTooDeep)) return box.Fail(kJP2KBadBox);
  // Checked before the columns are allocated: 256 entries of three 1-byte values need 768 bytes.
  if (palette.numEntries * entrySize > box.Remaining()) return box.Fail(kJP2KBadBox);
  ReadPaletteValues(box, palette);
  return box.Finish();
}

int ReadComponentMapping(BoxCursor box, ComponentMapping& mapping) {
  // The first mapping wins, and later ones are passed over.
  if (mapping.IsRead()) return box.Finish();
  if (box.Remaining() / kMappingEntrySize > kMaxChannels) return box.Fail(kJP2KBadBoxLength);
  // An entry is a 16-bit component, a type byte and a column byte. The division rounds down, so 14
  // bytes give 3 entries.
  mapping.count = static_cast<uint32_t>(box.Remaining() / kMappingEntrySize);

  // Room for each column of any palette: the record has no count of mappings, so a host goes by the number of columns.
  const uint32_t capacity = std::max(mapping.count, kMaxPaletteColumns);
  mapping.components = ScratchArray<uint32_t>(capacity);
  mapping.types = ScratchArray<uint8_t>(capacity);
  mapping.columns = ScratchArray<uint8_t>(capacity);
  for (uint32_t i = 0; i < mapping.count; ++i) {
    mapping.components[i] = box.Word();
    mapping.types[i] = box.Byte();
    mapping.columns[i] = box.Byte();
  }
  return box.Finish();
}

// Needs a mapping that has been read. numMappings is written only when this call applies the
// mapping, so the caller must give it a value beforehand.
int MapPaletteColumns(ComponentMapping& mapping, JP2KFileFormat& format, uint32_t* numMappings) {
  if (format.palette == nullptr) return kJP2KBadBox;
  JP2KPalette& palette = *format.palette;
  if (palette.components != nullptr) return kJP2KOk;
  // The palette owns the arrays from here on, even if the mapping then proves bad, and
  // ReleasePalette frees them.
  palette.components = mapping.components.release();
  palette.mappingTypes = mapping.types.release();
  palette.mappedColumns = mapping.columns.release();
  if (!CanFollow(palette, mapping.count, format.imageHeader->numComponents)) return kJP2KBadBox;
  ArrangeColumns(palette);
  *numMappings = mapping.count;
  return kJP2KOk;
}

// The image's channels are those of a palette's mapping, where it has one: the definition is checked against them at
// the codestream, when every box of the header is known.
int ReadChannelDefinition(BoxCursor box, JP2KFileFormat& format, bool coversImage) {
  const uint16_t count = box.Word();
  if (count * kChannelEntrySize > box.Remaining()) return box.Fail(kJP2KBadBoxLength);

  JP2KChannelDefinition* definition = NewChannelDefinition(&format, count);
  for (int i = 0; i < count && !box.Failed(); ++i) {
    definition->channels[i] = box.Word();
    definition->types[i] = box.Word();
    definition->associations[i] = box.Word();
    // A definition that covers the image may name no channel beyond its own entries: with 3
    // entries, 0 to 2. This goes by the count in the box, before repeats are dropped.
    if (coversImage && definition->channels[i] >= count) return box.Fail(kJP2KBadBox);
  }
  // Repeats must go before the index map is built, so that it is made from the entries that
  // remain.
  if (!box.Failed()) DropRepeatedEntries(*definition);
  BuildChannelIndexMap(definition);
  return box.Finish();
}

int ReadOpacity(BoxCursor box, JP2KFileFormat& format) {
  ReleaseOpacity(format.opacity);
  format.hasOpacity = true;
  JP2KOpacity& opacity = *(format.opacity = NewZeroed<JP2KOpacity>());
  opacity.type = box.Byte();
  // Only the chroma key type has more fields to read; for the others chromaKey stays null.
  if (opacity.type != kJP2KTransparencyChromaKey) return box.Finish();
  opacity.chromaKey = NewZeroed<JP2KChromaKey>();
  return ReadChromaKey(box, *format.imageHeader, *opacity.chromaKey);
}

// A resolution that is not positive, or beyond a float, says nothing, and leaves the image without one.
int ReadCaptureResolution(BoxCursor box, JP2KFileFormat& format) {
  // The box holds both fractions first, then both exponents, the vertical one leading each pair,
  // so these four reads must keep their order. 11811/100 with exponent 2 gives 11811.
  const float down = ReadFraction(box);
  const float across = ReadFraction(box);
  const float resolutionY = TimesPowerOfTen(down, static_cast<int8_t>(box.Byte()));
  const float resolutionX = TimesPowerOfTen(across, static_cast<int8_t>(box.Byte()));
  const auto isUsable = [](float resolution) { return resolution > 0 && std::isfinite(resolution); };
  if (box.Failed() || !isUsable(resolutionX) || !isUsable(resolutionY)) return box.Finish();
  // The record is touched only when both directions are usable, so it never holds half a
  // resolution from this box.
  format.hasResolution = true;
  format.resolutionX = resolutionX;
  format.resolutionY = resolutionY;
  return box.Finish();
}
