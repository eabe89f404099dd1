/*
 * Assembles a main or tile-part header from the encoder's options and one coding record, and sends
 * lone SOP and EPH markers to the output. For a header, the per-component values are first
 * narrowed to bytes with the mask component left out, then gathered in a HeaderContents that
 * BuildHeader turns into bytes. The contents only point at those local arrays and at the coding
 * record, so both must outlive the BuildHeader call.
 */
#include "markers/marker_extras.h"

#include "base/scope_guards.h"
#include "geometry/image_geometry.h"
#include "markers/header_builder.h"
#include "stream/bit_writer.h"

namespace {

// One value for each component but `omitted`.
ScratchArray<uint8_t> ComponentBytes(const int* values, int count, int omitted) {
  // Has room for all components, so one entry stays unused after an omission. With three
  // components and `omitted` 1, values 0 and 2 land in entries 0 and 1; with -1 nothing is left
  // out.
  ScratchArray<uint8_t> bytes(count);
  for (int c = 0, kept = 0; c < count; ++c) {
    if (c != omitted) bytes[kept++] = static_cast<uint8_t>(values[c]);
  }
  return bytes;
}

// Leaves XRsiz and YRsiz null; the caller must point them at its own arrays.
__sizparams__ CanvasOf(const JP2KGeometryInitRec& geometry) {
  __sizparams__ siz{};
  siz.Xsiz = geometry.Xsiz;
  siz.Ysiz = geometry.Ysiz;
  siz.XOsiz = geometry.XOsiz;
  siz.YOsiz = geometry.YOsiz;
  siz.XTsiz = geometry.XTsiz;
  siz.YTsiz = geometry.YTsiz;
  siz.XTOsiz = geometry.XTOsiz;
  siz.YTOsiz = geometry.YTOsiz;
  return siz;
}

HeaderContents CodingOf(const JP2KEncOpt& options, const __codingparams__& coding) {
  HeaderContents contents{};
  contents.levels = options.levels;
  contents.layers = options.layers;
  contents.progressionOrder = options.progressionOrder;
  contents.componentTransform = options.componentTransform != 0;
  contents.irreversible = options.irreversible != 0;
  contents.coding = &coding;
  contents.exponents = coding.exponents;
  contents.mantissas = coding.mantissas;
  contents.guardBits = coding.guardBits;
  // Set for the max-shift method alone, while CreateTileHeader drops the mask component for
  // whatever method is chosen.
  contents.hasROI = options.hasROI != 0 && options.roiMethod == kJP2KROIMaxShift;
  contents.roiShift = coding.roiShift;
  return contents;
}

}  // namespace

void WriteSOPMarkerSegment(JP2KEncDataMgr* out, unsigned int packetNumber) {
  out->SendBytes(kMarkerSOP, kMarkerSize);
  // The length counts itself and the packet number but not the marker: 6 - 2 = 4.
  out->SendBytes(kSopSegmentSize - kMarkerSize, kSegmentLengthSize);
  out->SendBytes(packetNumber, 2);
}

void WriteEPHMarker(JP2KEncDataMgr* out) { out->SendBytes(kMarkerEPH, kMarkerSize); }

uint8_t* CreateTileHeader(const __JP2KTileComponentHdr__* /*header*/, bool isMain, int tileIndex, int tilePartIndex,
                          int numTileParts, const JP2KEncOpt* options, const __codingparams__* coding,
                          const JP2KClientData* comment, int bodyLength, int* length) {
  const JP2KGeometryInitRec& geometry = *options->geometry;
  const int mask = options->hasROI ? options->roiComponent : -1;
  const ScratchArray<uint8_t> depths = ComponentBytes(geometry.bitDepths, geometry.numComponents, mask);
  const ScratchArray<uint8_t> xFactors = ComponentBytes(geometry.XRsiz, geometry.numComponents, mask);
  const ScratchArray<uint8_t> yFactors = ComponentBytes(geometry.YRsiz, geometry.numComponents, mask);

  HeaderContents contents = CodingOf(*options, *coding);
  contents.isMain = isMain;
  contents.tileIndex = tileIndex;
  contents.tilePartIndex = tilePartIndex;
  contents.numTileParts = numTileParts;
  contents.bodyLength = bodyLength;
  contents.siz = CanvasOf(geometry);
  contents.siz.XRsiz = xFactors.data();
  contents.siz.YRsiz = yFactors.data();
  // Must agree with the arrays above, which hold one value fewer when there is a mask.
  contents.numComponents = geometry.numComponents - (options->hasROI ? 1 : 0);
  contents.bitDepths = depths.data();
  contents.comment = comment;
  return BuildHeader(contents, length);
}
