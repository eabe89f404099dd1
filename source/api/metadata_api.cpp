/*
 * Free functions over the metadata queries of an IJP2KImage: colour, palette, channels,
 * transparency, resolution, XML, UUID and GML data. Each one hands GuardedQuery the image, its own
 * __LINE__, a value for the failed case and a lambda that makes the one member call. That value
 * follows the kind of answer: null for a record, kFailedQuestion for a yes-or-no, kFailedCount for
 * a number or an index, and a named constant for a type. No state is kept here, and the functions
 * do not call one another.
 */
#include <cstdio>

#include "api/image_guard.h"
#include "jp2k/metadata.h"

// The only query with a second callable, which writes to standard output, so text from here can
// land in the host's own output.
JP2KColorSpecList* JP2KImageGetColorSpecList(IJP2KImage* image) {
  // The one diagnostic line of the library, for a failure that is not its own.
  return GuardedQuery(
      image, __LINE__, nullptr, [&] { return image->GetColorSpecList(); }, [] { std::puts("exception ..."); });
}

JP2KICCProfile* JP2KImageGetICCProfile(IJP2KImage* image) {
  // __LINE__ expands in each wrapper, so the number tells the queries apart; moved into a shared
  // helper, it would be the same for all of them.
  return GuardedQuery(image, __LINE__, nullptr, [&] { return image->GetICCProfile(); });
}

int JP2KImagePalettePresent(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, kFailedQuestion, [&] { return image->PalettePresent(); });
}

JP2KPalette* JP2KImageGetPalette(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, nullptr, [&] { return image->GetPalette(); });
}

int JP2KImageGetNumColorChannels(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, kFailedCount, [&] { return image->GetNumColorChannels(); });
}

int JP2KImageGetChannelIndex(IJP2KImage* image, int channel) {
  // An index shares its failed value with the counts, so a caller tests both in the same way.
  return GuardedQuery(image, __LINE__, kFailedCount, [&] { return image->GetChannelIndex(channel); });
}

int JP2KImageGetComponentType(IJP2KImage* image, int component) {
  // The failed value is itself a channel type, so a caller that switches over the types needs no
  // extra case.
  return GuardedQuery(image, __LINE__, kJP2KChannelUnspecified, [&] { return image->GetComponentType(component); });
}

int JP2KImageTransparencyChannelPresent(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, kFailedQuestion, [&] { return image->TransparencyChannelPresent(); });
}

int JP2KImageGlobalTransparencyChannelPresent(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, kFailedQuestion, [&] { return image->GlobalTransparencyChannelPresent(); });
}

int JP2KImageGetTransparencyChannelNum(IJP2KImage* image, int channel) {
  return GuardedQuery(image, __LINE__, kFailedCount, [&] { return image->GetTransparencyChannelNum(channel); });
}

int JP2KImageGetGlobalTransparencyChannelNum(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, kFailedCount, [&] { return image->GetGlobalTransparencyChannelNum(); });
}

int JP2KImageGetTransparencyType(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, kJP2KTransparencyOther, [&] { return image->GetTransparencyType(); });
}

JP2KChromaKey* JP2KImageGetChromaKey(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, nullptr, [&] { return image->GetChromaKey(); });
}

int JP2KImageResolutionInfoPresent(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, kFailedQuestion, [&] { return image->ResolutionInfoPresent(); });
}

int JP2KImageXMLPresent(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, kFailedQuestion, [&] { return image->XMLPresent(); });
}

int JP2KImageGetNumXMLBoxes(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, kFailedCount, [&] { return image->GetNumXMLBoxes(); });
}

JP2KXML* JP2KImageGetXMLBoxes(IJP2KImage* image) {
  // The pointer carries no length; the number of boxes comes from JP2KImageGetNumXMLBoxes.
  return GuardedQuery(image, __LINE__, nullptr, [&] { return image->GetXMLBoxes(); });
}

int JP2KImageUUIDPresent(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, kFailedQuestion, [&] { return image->UUIDPresent(); });
}

int JP2KImageGetNumUUIDBoxes(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, kFailedCount, [&] { return image->GetNumUUIDBoxes(); });
}

JP2KUUIDBox* JP2KImageGetUUIDBoxes(IJP2KImage* image) {
  // As with the XML boxes, the length is a separate query, JP2KImageGetNumUUIDBoxes.
  return GuardedQuery(image, __LINE__, nullptr, [&] { return image->GetUUIDBoxes(); });
}

int JP2KImageIsGMLDataPresent(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, kFailedQuestion, [&] { return image->IsGMLDataPresent(); });
}

JP2KGMLData* JP2KImageGetGMLData(IJP2KImage* image) {
  return GuardedQuery(image, __LINE__, nullptr, [&] { return image->GetGMLData(); });
}
