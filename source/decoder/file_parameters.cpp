/*
 * Turns parsed boxes and the main header into two canvases and a parameter record. The coded
 * canvas must be built first, because the host's canvas is derived from it: its axes and
 * sub-sampling steps are copied, divided by a shared factor where that is allowed, and handed to
 * the new geometry. The parameters are filled in layers: defaults, then boxes, then coding style.
 * Box records are passed on by pointer, so the file format must outlive the parameters.
 */
#include "decoder/file_parameters.h"

#include <algorithm>
#include <numeric>

#include "base/scope_guards.h"
#include "options/options.h"

namespace {

constexpr float kMetresPerInch = 0.0254F;

// One direction of a canvas.
struct Axis {
  int end;
  int start;
  int tileSize;
  int tileStart;

  // Tiles are counted from the tile origin, not from the image start.
  int NumTiles() const { return CeilDiv(end - tileStart, tileSize); }
  int TileEdge(int index) const { return tileStart + index * tileSize; }
  Axis DividedBy(int factor) const {
    return {CeilDiv(end, factor), CeilDiv(start, factor), CeilDiv(tileSize, factor), CeilDiv(tileStart, factor)};
  }
};

// True if dividing by the factor leaves the same number of tiles, with each edge where rounding up
// the old one puts it. With factor 2, tiles of 3 from 0 become tiles of 2: an end of 5 passes, as
// the edge at 3 becomes 2, but an end of 9 fails, as the edge at 6 would have to be 3 and falls at
// 4.
bool KeepsEveryTile(const Axis& axis, int factor) {
  const Axis divided = axis.DividedBy(factor);
  if (divided.end <= divided.start || divided.NumTiles() != axis.NumTiles()) return false;
  for (int index = 1; index < axis.NumTiles(); ++index) {
    const int edge = divided.TileEdge(index);
    // An edge at or before the start would empty the first tile: with factor 4, a start of 3 and
    // an edge at 4 both become 1.
    if (edge <= divided.start || edge != CeilDiv(axis.TileEdge(index), factor)) return false;
  }
  return true;
}

// Folding starts at 0 because gcd(0, n) is n; steps of 2 and 4 give 2.
int CommonFactor(const ScratchArray<int>& steps) {
  return std::accumulate(steps.begin(), steps.end(), 0, [](int a, int b) { return std::gcd(a, b); });
}

// A sub-sampling that all components share is taken off the canvas only where that leaves its shape: on both axes by
// one factor, and with every tile keeping samples. Otherwise the components are interpolated to the whole canvas.
void DivideOutCommonFactor(Axis* x, Axis* y, const ScratchArray<int>& xSteps, const ScratchArray<int>& ySteps) {
  const int factor = CommonFactor(xSteps);
  // Both axes are tested before either is changed, so a refusal leaves the canvas and the steps as
  // they were.
  if (factor != CommonFactor(ySteps) || !KeepsEveryTile(*x, factor) || !KeepsEveryTile(*y, factor)) return;
  *x = x->DividedBy(factor);
  *y = y->DividedBy(factor);
  // The arrays are const but their elements are not: this writes into the caller's steps.
  for (int& step : xSteps) step /= factor;
  for (int& step : ySteps) step /= factor;
}

template <class Value>
ScratchArray<int> AsInts(const Value* values, int count) {
  ScratchArray<int> ints(count);
  std::copy_n(values, count, ints.data());
  return ints;
}

bool StatesImageSize(const JP2KFileFormat* format) {
  const JP2KImageHeader* header = format != nullptr ? format->imageHeader : nullptr;
  return header != nullptr && header->width != 0 && header->height != 0;
}

bool IsGreyscale(const JP2KColorSpecList* list) {
  for (const JP2KColorSpec* spec = list != nullptr ? list->first : nullptr; spec != nullptr; spec = spec->next) {
    if (spec->method == kJP2KMethodEnumerated && spec->colorSpace == kJP2KSpaceGreyscale) return true;
  }
  return false;
}

// The only channel of a greyscale image is its colour, even where the file leaves that unspecified.
void ClaimLoneGreyChannel(JP2KChannelDefinition* channels, const JP2KColorSpecList* colorSpecs) {
  if (channels->count != 1 || channels->types[0] != kJP2KChannelUnspecified || !IsGreyscale(colorSpecs)) return;
  channels->types[0] = kJP2KChannelColor;
  channels->associations[0] = 0;
}

void ReportBoxes(JP2KEncOpt* parameters, const JP2KFileFormat& format) {
  parameters->colorSpecs = format.colorSpecs;
  parameters->hasChannelDefinition = format.hasChannelDefinition;
  parameters->channelDefinition = format.channelDefinition;
  parameters->hasPalette = format.hasPalette;
  parameters->palette = format.palette;
  parameters->hasXML = format.hasXML;
  parameters->numXMLBoxes = static_cast<int>(format.numXMLBoxes);
  parameters->xmlBoxes = format.xmlBoxes;
  parameters->hasGML = format.hasGML;
  parameters->gml = format.gml;
  parameters->hasUUID = format.hasUUID;
  parameters->numUUIDBoxes = static_cast<int>(format.numUUIDBoxes);
  parameters->uuidBoxes = format.uuidBoxes;
  parameters->hasResolution = format.hasResolution;
  // From samples per metre to samples per inch: 11811 becomes about 300.
  parameters->resolutionX = format.resolutionX * kMetresPerInch;
  parameters->resolutionY = format.resolutionY * kMetresPerInch;
  parameters->rateMode = kJP2KRateTargetSize;
  // Lengths beyond the int range are capped: 3,000,000,000 becomes 2,147,483,647.
  parameters->targetSize = static_cast<int>(std::min<int64_t>(format.codestreamLength, INT32_MAX));
}

}  // namespace

void InitCodedGeometry(IJP2KImageGeometry* geometry, const __JP2KTileComponentHdr__& header) {
  const __sizparams__& siz = *header.siz;
  const int count = header.numComponents;
  // The temporary arrays last until the call returns, which keeps their pointers valid throughout
  // it.
  geometry->InitImageGeometry(siz.Xsiz, siz.Ysiz, siz.XOsiz, siz.YOsiz, siz.XTsiz, siz.YTsiz, siz.XTOsiz, siz.YTOsiz,
                              AsInts(siz.XRsiz, count).data(), AsInts(siz.YRsiz, count).data(), count,
                              AsInts(header.bitDepths, count).data());
}

void InitHostGeometry(IJP2KImageGeometry* geometry, const IJP2KImageGeometry& coded, const JP2KFileFormat* format) {
  Axis x{coded.Xsiz, coded.XOsiz, coded.XTsiz, coded.XTOsiz};
  Axis y{coded.Ysiz, coded.YOsiz, coded.YTsiz, coded.YTOsiz};
  const ScratchArray<int> xSteps = AsInts(coded.XRsiz, coded.numComponents);
  const ScratchArray<int> ySteps = AsInts(coded.YRsiz, coded.numComponents);
  // A single tile of 100 by 100 with all steps 2 becomes 50 by 50 with steps 1; a stated image
  // size keeps it at 100 by 100.
  if (!StatesImageSize(format)) DivideOutCommonFactor(&x, &y, xSteps, ySteps);
  geometry->InitImageGeometry(x.end, y.end, x.start, y.start, x.tileSize, y.tileSize, x.tileStart, y.tileStart,
                              xSteps.data(), ySteps.data(), coded.numComponents, coded.bitDepths);
}

void FillParameters(JP2KEncOpt* parameters, const IJP2KImageGeometry& geometry, const __JP2KTileComponentHdr__& header,
                    JP2KFileFormat* format) {
  // Ends the old contents before the assignment overwrites them, so `parameters` must already hold
  // a valid record.
  JP2KEncOptDie(parameters);
  *parameters = {};
  InitEncOptToDefaults(parameters, &geometry);
  if (format != nullptr) {
    // This edits the record of `format` itself, which ReportBoxes then shares with `parameters`.
    if (format->hasChannelDefinition) ClaimLoneGreyChannel(format->channelDefinition, format->colorSpecs);
    ReportBoxes(parameters, *format);
  }
  parameters->irreversible = header.cod->irreversible;
  parameters->layers = header.cod->layers;
  parameters->levels = header.cod->levels;
  parameters->progressionOrder = header.cod->progressionOrder;
  parameters->componentTransform = header.cod->componentTransform != 0;
  parameters->hasROI = header.hasRGN;
}
