/*
 * Turns a breach of the library's interface into an abort, which a fuzzer records as a crash.
 * Check is the single exit: it prints the promise and aborts, and the other public checks rest on
 * it. CheckMetadata takes each record that the image hands out and touches its bytes up to the
 * stated end, which makes AddressSanitizer stop the run if the record is shorter than it claims.
 * Plain questions are asked for the sake of the call, and their answers are dropped.
 */
#include "fuzz/checks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "support/host.h"

namespace {

constexpr int kMaxChannelsAsked = 8;

// AddressSanitizer does the checking.
template <class T>
void Read(const T* values, size_t count) {
  // Reading through volatile keeps the compiler from removing loads whose values nobody uses. A
  // count of 0 touches nothing, whatever the pointer.
  const auto* bytes = reinterpret_cast<const volatile uint8_t*>(values);
  for (size_t i = 0; i < count * sizeof(T); ++i) static_cast<void>(uint8_t{bytes[i]});
}

template <class Block>
void ReadBlocks(const Block* blocks, int count = 1) {
  for (int i = 0; i < count; ++i) Read(blocks[i].data, blocks[i].length);
}

void ReadColorSpecs(const JP2KColorSpecList& list) {
  int count = 0;
  // The walk follows the links and not the stated count, which is compared only afterwards.
  for (const JP2KColorSpec* spec = list.first; spec != nullptr; spec = spec->next, ++count) {
    if (spec->iccProfile != nullptr) ReadBlocks(spec->iccProfile);
    Read(spec->vendorData, spec->vendorDataLength);
    ColorSpecIsJP2Compatibile(spec);
  }
  Check(count == list.count, "the colour specifications are as many as their list says");
}

void ReadPalette(const JP2KPalette& palette) {
  if (palette.layout != kJP2KPaletteByColumn) return;
  const bool isMapped = palette.components != nullptr;
  Read(palette.depths, palette.numColumns);
  Read(palette.components, isMapped ? palette.numColumns : 0);
  for (uint32_t i = 0; i < palette.numColumns; ++i) {
    // Mapping type 0 uses a component directly, with no palette column behind it.
    if (isMapped && palette.mappingTypes[i] == 0) continue;
    // The low seven bits hold the depth less one, and the top bit the sign: 139 gives 139 % 128 +
    // 1 = 12 bits, so two bytes an entry.
    const uint32_t depth = palette.depths[isMapped ? palette.mappedColumns[i] : i] % 128 + 1;
    Read(palette.values[i], palette.numEntries * ((depth + 7) / 8));
  }
}

void ReadChannelDefinition(const JP2KChannelDefinition& definition) {
  for (const uint32_t* array : {definition.orderMap, definition.channels, definition.types, definition.associations}) {
    Read(array, definition.count);
  }
}

void ReadGML(const JP2KGMLData& gml) {
  ReadBlocks(&gml.label);
  for (const JP2KGMLNode* node = &gml.root; node != nullptr; node = node->next) {
    ReadBlocks(&node->contents.label);
    ReadBlocks(&node->contents.xml);
  }
}

void AskAboutChannels(IJP2KImage* image) {
  for (const auto ask :
       {JP2KImageGetNumColorChannels, JP2KImageTransparencyChannelPresent, JP2KImageGlobalTransparencyChannelPresent,
        JP2KImageGetGlobalTransparencyChannelNum, JP2KImageGetTransparencyType, JP2KImageResolutionInfoPresent}) {
    ask(image);
  }
  for (const auto ask : {JP2KImageGetChannelIndex, JP2KImageGetComponentType, JP2KImageGetTransparencyChannelNum}) {
    for (int channel = -1; channel <= kMaxChannelsAsked; ++channel) ask(image, channel);
    // One past the last component, which the fixed range misses in files with more than eight.
    ask(image, JP2KImageGetNumComponents(image));
  }
}

}  // namespace

void Check(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

bool Succeeded(int result) {
  // Other nonzero codes are proper refusals and merely give false.
  Check(result >= 0 && result != kJP2KUnknownException, "a failure has a code of its own");
  return result == kJP2KOk;
}

void CheckNothingIsLeft() { Check(Leftovers().empty(), ("nothing is left, but there are " + Leftovers()).c_str()); }

void CheckPixels(const IJP2KImageData* data, int channels, int bits) {
  // Rows end on whole bytes: 5 pixels of 3 channels at 12 bits are 180 bits, or 23 bytes. The
  // product is taken in 64 bits because int could overflow.
  const int64_t rowBytes = (int64_t{JP2KImageDataGetWidth(data)} * channels * bits + 7) / 8;
  const int64_t size = rowBytes * JP2KImageDataGetHeight(data);
  Check(size >= 0 && size <= static_cast<int64_t>(BufferSize(JP2KImageDataGetImageBuffer(data))),
        "a buffer is as large as its description");
}

void CheckMetadata(IJP2KImage* image) {
  Read(JP2KImageGetBitDepths(image), JP2KImageGetNumComponents(image));
  AskAboutChannels(image);
  if (const JP2KColorSpecList* list = JP2KImageGetColorSpecList(image)) ReadColorSpecs(*list);
  if (const JP2KICCProfile* profile = JP2KImageGetICCProfile(image)) ReadBlocks(profile);
  if (const JP2KChromaKey* key = JP2KImageGetChromaKey(image)) Read(key->values, key->numChannels);
  if (JP2KImagePalettePresent(image)) ReadPalette(*JP2KImageGetPalette(image));
  if (JP2KImageXMLPresent(image)) ReadBlocks(JP2KImageGetXMLBoxes(image), JP2KImageGetNumXMLBoxes(image));
  if (JP2KImageUUIDPresent(image)) ReadBlocks(JP2KImageGetUUIDBoxes(image), JP2KImageGetNumUUIDBoxes(image));
  if (JP2KImageIsGMLDataPresent(image)) ReadGML(*JP2KImageGetGMLData(image));

  const JP2KDecOpt* options = JP2KImageGetDecodeOptions(image);
  // The decoder harness also comes here after a failed opening, hence the test for null options.
  if (options != nullptr && JP2KImageGetNumComponents(image) > 0 && options->parameters->hasChannelDefinition) {
    ReadChannelDefinition(*options->parameters->channelDefinition);
  }
}
