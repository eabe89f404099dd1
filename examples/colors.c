#include "colors.h"

#include <string.h>

#include "pnm.h"

enum { kSignedColumn = 0x80 }; /* In a palette's depths. */

/* Where a channel comes from: a component, and perhaps a column of the palette that this indexes. */
typedef struct Route {
  int component;
  int componentDepth;
  const uint8_t* column; /* NULL for a component that is used as it is. */
  int numEntries;
  int depth; /* Of the column, or else of the component. */
  int isSigned;
} Route;

static int Min(int a, int b) { return a < b ? a : b; }
static int MaxValue(int depth) { return (1 << Min(depth, kWordBits)) - 1; }

unsigned int ColorSpaceOf(IJP2KImage* image) {
  const JP2KColorSpecList* list = JP2KImageGetColorSpecList(image);
  return list != NULL && list->first != NULL ? list->first->colorSpace : 0;
}

/* A palette makes more channels than there are components, which only a channel definition tells the library. */
static int CountChannels(IJP2KImage* image, const JP2KPalette* palette) {
  int count = JP2KImageGetNumColorChannels(image);
  if (palette != NULL && !JP2KImageGetDecodeOptions(image)->parameters->hasChannelDefinition) {
    count = ColorSpaceOf(image) == kJP2KSpaceGreyscale ? 1 : (int)palette->numColumns;
  }
  return count >= 3 ? 3 : 1;
}

/* The channel of a colour, counted from 0, which a palette's mapping makes: the library names the component that makes
 * it, and the channel definition the channel itself. */
static int ChannelOf(IJP2KImage* image, int color) {
  const JP2KEncOpt* file = JP2KImageGetDecodeOptions(image)->parameters;
  const JP2KChannelDefinition* definition = file->hasChannelDefinition ? file->channelDefinition : NULL;
  if (definition == NULL) return color;
  return color < JP2KImageGetNumColorChannels(image) ? (int)definition->orderMap[color] : -1;
}

/* Every number here comes from the file, so each is checked before it is used as an index. Returns 0 for a bad one. */
static int FindRoute(IJP2KImage* image, const JP2KPalette* palette, int color, Route* route) {
  const int channel = palette != NULL ? ChannelOf(image, color) : JP2KImageGetChannelIndex(image, color + 1);
  *route = (Route){.component = channel};
  if (palette != NULL) {
    if (channel < 0 || channel >= (int)palette->numColumns || palette->numEntries == 0) return 0;
    route->component = palette->components != NULL ? (int)palette->components[channel] : 0;
    route->column = palette->values[channel];
    route->numEntries = (int)palette->numEntries;
  }
  if (route->component < 0 || route->component >= JP2KImageGetNumComponents(image)) return 0;
  route->depth = route->componentDepth = JP2KImageGetBitDepths(image)[route->component];

  if (route->column != NULL) {
    const uint32_t depth = palette->depths[palette->mappedColumns != NULL ? palette->mappedColumns[channel] : channel];
    route->depth = (int)(depth & ~kSignedColumn) + 1;
    route->isSigned = (depth & kSignedColumn) != 0;
  }
  return 1;
}

/* The leading 16 bits of an entry, moved up to start at 0 if it is signed. */
static int PaletteValue(const Route* route, int index) {
  const int size = (route->depth + 7) / 8;
  const int leadingBytes = Min(size, 3);
  const uint8_t* entry = route->column + Min(index, route->numEntries - 1) * size;
  int value = 0;
  for (int i = 0; i < leadingBytes; ++i) value = value << 8 | entry[i];

  const int bitsRead = route->depth - 8 * (size - leadingBytes);
  const int max = MaxValue(route->depth);
  value = (value >> (bitsRead - Min(bitsRead, kWordBits))) & max;
  return route->isSigned ? value ^ (max / 2 + 1) : value;
}

/* A sample lies at the top of its word. Upsampling and the conversion of sYCC leave a fraction below it. */
static int SampleInWord(int word, int depth) {
  const int shift = kWordBits - Min(depth, kWordBits);
  return Min((word + (1 << shift) / 2) >> shift, MaxValue(depth));
}

/* Shallower channels are stretched to `fullValue`, that of the deepest. */
static void FillTable(Channel* channel, const Route* route, int fullValue, int maxval) {
  const int max = MaxValue(route->depth);
  channel->component = route->component;
  for (int word = 0; word <= kMaxWord; ++word) {
    int value = SampleInWord(word, route->componentDepth);
    if (route->column != NULL) value = PaletteValue(route, value);
    channel->sampleOf[word] = (uint16_t)Min((int)(((int64_t)value * fullValue + max / 2) / max), maxval);
  }
}

/* The maxval that jp2k-encode has recorded, if it has. */
static int FindMaxval(IJP2KImage* image, int fullValue) {
  char text[32] = "";
  const JP2KXML* box = JP2KImageGetNumXMLBoxes(image) > 0 ? JP2KImageGetXMLBoxes(image) : NULL;
  if (box != NULL && box->length > 0 && box->length < sizeof text) memcpy(text, box->data, box->length);
  int maxval = 0;
  const int isRecorded = sscanf(text, MAXVAL_XML_SCAN, &maxval) == 1 && maxval > fullValue / 2 && maxval < fullValue;
  return isRecorded ? maxval : fullValue;
}

const char* PlanColors(IJP2KImage* image, Colors* colors) {
  const JP2KPalette* palette = JP2KImageGetPalette(image);
  colors->numChannels = CountChannels(image, palette);

  /* The library upsamples and converts sYCC, but only when it is asked to, and it never sees a palette's colours. */
  if (ColorSpaceOf(image) == kJP2KSpaceSYCC && colors->numChannels == 3) {
    if (palette != NULL) return "a palette of sYCC colours is not supported";
    JP2KImageGetDecodeOptions(image)->convertYCbCr = 1;
  }

  Route routes[3];
  int fullValue = 0;
  for (int i = 0; i < colors->numChannels; ++i) {
    if (!FindRoute(image, palette, i, &routes[i])) return "the file's channels or palette do not fit its components";
    if (MaxValue(routes[i].depth) > fullValue) fullValue = MaxValue(routes[i].depth);
  }
  colors->maxval = FindMaxval(image, fullValue);
  for (int i = 0; i < colors->numChannels; ++i) FillTable(&colors->channels[i], &routes[i], fullValue, colors->maxval);
  return NULL;
}
