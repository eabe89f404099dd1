/*
 * Turns a StreamSpec into the bytes of a codestream or a JP2 file by joining byte strings, from
 * single fields upwards. MainHeader writes the marker segments, AllTileParts divides the packets
 * of each tile into tile-parts, and Codestream joins the two, computing each SOT from the finished
 * part. A caller can also change the header or the parts in between and pass them to the first
 * form of Codestream.
 */
#include "support/stream_builder.h"

#include <algorithm>

#include "base/safe_math.h"
#include "geometry/rect.h"
#include "markers/markers.h"

namespace {

Bytes Segment(unsigned int marker, const Bytes& contents) {
  // The length counts its own two bytes but not the marker: contents of 3 bytes declare 5.
  return Field(marker, 2) + Field(contents.size() + 2, 2) + contents;
}

bool HasPrecincts(const CodingSpec& coding) { return coding.ppx != 15 || coding.ppy != 15; }

// Precinct sizes take one byte for each of the levels + 1 resolutions and are left out when both
// exponents are 15, so the segment around these fields must carry HasPrecincts as a flag. A ppx of
// 7 and a ppy of 8 give 0x87.
Bytes CodingFields(const CodingSpec& coding) {
  return Field(coding.levels, 1) + Field(coding.xcb - 2, 1) + Field(coding.ycb - 2, 1) + Field(coding.style, 1) +
         Field(!coding.irreversible, 1) +
         Bytes(HasPrecincts(coding) ? coding.levels + 1 : 0, coding.ppy << 4 | coding.ppx);
}

// No guard bits, so Mb is the exponent less 1.
Bytes QuantizationFields(const StreamSpec& spec, const CodingSpec& coding) {
  Bytes fields = Field(kQuantizationExpounded, 1);
  // The exponent fills the top 5 of the 16 bits and the mantissa is 0: 4 bit-planes give 5 << 11,
  // or 0x2800.
  for (int band = 0; band < NumBands(coding.levels); ++band) fields = fields + Field((spec.bitPlanes + 1) << 11, 2);
  return fields;
}

bool StartsTilePart(Division division, const CodedPacket& previous, const CodedPacket& packet, size_t index) {
  switch (division) {
    case Division::kByLevel: return packet.level != previous.level;
    case Division::kByLayer: return packet.layer != previous.layer;
    case Division::kByComponent: return packet.component != previous.component;
    case Division::kEveryFifthPacket: return index % 5 == 0;
    default: return false;
  }
}

}  // namespace

// Higher bytes are dropped, so Field(0x12345, 2) gives 0x23, 0x45. The size must not exceed 4, or
// the shift reaches the width of the value.
Bytes Field(uint32_t value, int size) {
  Bytes bytes;
  while (size-- > 0) bytes.push_back(value >> (8 * size));
  return bytes;
}

// Counts from the first tile's corner, not the image's: 16 x 16 tiles from (0, 0) over an image
// that ends at (37, 29) make 3 * 2 = 6.
int StreamSpec::NumTiles() const {
  return CeilDiv(image.x1 - firstTile.x0, Width(firstTile)) * CeilDiv(image.y1 - firstTile.y0, Height(firstTile));
}

const CodingSpec& StreamSpec::CodingOf(int component) const {
  return ownCoding.count(component) != 0 ? ownCoding.at(component) : coding;
}

Bytes SizSegment(const StreamSpec& spec) {
  Bytes fields = Field(0, 2);
  for (const int value : {spec.image.x1, spec.image.y1, spec.image.x0, spec.image.y0, Width(spec.firstTile),
                          Height(spec.firstTile), spec.firstTile.x0, spec.firstTile.y0}) {
    fields = fields + Field(value, 4);
  }
  fields = fields + Field(spec.components.size(), 2);
  // Depth is stored less 1, so 8 bits without subsampling give 0x070101.
  for (const ComponentSpec& c : spec.components) fields = fields + Field((c.depth - 1) << 16 | c.dx << 8 | c.dy, 3);
  return Segment(kMarkerSIZ, fields);
}

Bytes CodSegment(const StreamSpec& spec) {
  const int flags = HasPrecincts(spec.coding) | (spec.markers ? kCodingStyleSOP | kCodingStyleEPH : 0);
  return Segment(kMarkerCOD, Field(flags, 1) + Field(spec.order, 1) + Field(spec.mergeLayers ? 1 : spec.layers, 2) +
                                 Field(spec.componentTransform, 1) + CodingFields(spec.coding));
}

Bytes CocSegment(const StreamSpec& spec, int component) {
  const CodingSpec& coding = spec.CodingOf(component);
  return Segment(kMarkerCOC, Field(component, 1) + Field(HasPrecincts(coding), 1) + CodingFields(coding));
}

Bytes QcdSegment(const StreamSpec& spec) { return Segment(kMarkerQCD, QuantizationFields(spec, spec.coding)); }

Bytes QccSegment(const StreamSpec& spec, int component) {
  return Segment(kMarkerQCC, Field(component, 1) + QuantizationFields(spec, spec.CodingOf(component)));
}

Bytes RgnSegment(int component, int shift) { return Segment(kMarkerRGN, Field(component << 16 | shift, 3)); }

Bytes PocSegment(const std::vector<ProgressionSpec>& progressions) {
  Bytes fields;
  for (const ProgressionSpec& p : progressions) {
    fields = fields + Field(p.firstLevel, 1) + Field(p.firstComponent, 1) + Field(p.layerEnd, 2) +
             Field(p.levelEnd, 1) + Field(p.componentEnd, 1) + Field(p.order, 1);
  }
  return Segment(kMarkerPOC, fields);
}

Bytes MainHeader(const StreamSpec& spec) {
  Bytes header = Field(kMarkerSOC, 2) + SizSegment(spec) + CodSegment(spec) + QcdSegment(spec);
  for (const auto& own : spec.ownCoding) header = header + CocSegment(spec, own.first);
  if (spec.roiShift != 0) header = header + RgnSegment(0, spec.roiShift);
  if (!spec.progressions.empty()) header = header + PocSegment(spec.progressions);
  return header;
}

std::vector<TilePart> TileParts(const StreamSpec& spec, int tile, Division division) {
  const std::vector<CodedPacket> packets = TilePackets(spec, tile);
  // One part exists from the start, so a tile without packets still gets a tile-part.
  std::vector<TilePart> parts{{tile, 0, 0, {}, {}}};
  for (size_t i = 0; i < packets.size(); ++i) {
    const int count = static_cast<int>(parts.size());
    // The first packet never starts a part, as that would leave an empty one before it. Once there
    // are kMaxTileParts, the remaining packets all join the last. Twelve packets divided at every
    // fifth make parts of 5, 5 and 2.
    if (i > 0 && count < kMaxTileParts && StartsTilePart(division, packets[i - 1], packets[i], i)) {
      parts.push_back({tile, count, 0, {}, {}});
    }
    parts.back().body = std::move(parts.back().body) + packets[i].bytes;
  }
  for (TilePart& part : parts) part.count = static_cast<int>(parts.size());
  return parts;
}

std::vector<TilePart> AllTileParts(const StreamSpec& spec, Division division, bool interleaved) {
  std::vector<TilePart> all;
  for (int tile = 0; tile < spec.NumTiles(); ++tile) {
    for (TilePart& part : TileParts(spec, tile, division)) all.push_back(std::move(part));
  }
  // The sort must be stable to keep the tiles in order within each index.
  if (interleaved) std::stable_sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.index < b.index; });
  return all;
}

size_t TilePartLength(const TilePart& part) {
  return kSotSegmentSize + part.header.size() + kMarkerSize + part.body.size();
}

Bytes Codestream(const Bytes& mainHeader, const std::vector<TilePart>& parts) {
  Bytes stream = mainHeader;
  for (const TilePart& part : parts) {
    // Added in 64 bits so that the error can be negative: a length of 100 with an error of -101
    // declares 0xFFFFFFFF. The bytes that follow don't change.
    const auto psot = static_cast<uint32_t>(static_cast<int64_t>(TilePartLength(part)) + part.psotError);
    const Bytes sot = Field(part.tile, 2) + Field(psot, 4) + Field(part.index, 1) + Field(part.count, 1);
    stream = std::move(stream) + Segment(kMarkerSOT, sot) + part.header + Field(kMarkerSOD, 2) + part.body;
  }
  return stream + Field(kMarkerEOC, 2);
}

Bytes Codestream(const StreamSpec& spec, Division division, bool interleaved) {
  return Codestream(MainHeader(spec), AllTileParts(spec, division, interleaved));
}

Bytes Box(const char* type, const Bytes& contents) {
  // The length includes the 8 bytes of length and type, so 12 bytes of contents declare 20.
  return Field(contents.size() + 8, 4) + Bytes(type, type + 4) + contents;
}

Bytes Jp2File(const StreamSpec& spec, int colorSpace, const Bytes& moreBoxes) {
  const Bytes brand{'j', 'p', '2', ' '};
  // Height comes before width here, unlike in SIZ. The depth is taken from component 0, so the
  // spec needs at least one component.
  const Bytes imageHeader = Field(Height(spec.image), 4) + Field(Width(spec.image), 4) +
                            Field(spec.components.size(), 2) + Field(spec.components[0].depth - 1, 1) + Bytes{7, 0, 0};
  const Bytes color = Bytes{kJP2KMethodEnumerated, 0, 0} + Field(colorSpace, 4);
  return Box("jP  ", {0x0D, 0x0A, 0x87, 0x0A}) + Box("ftyp", brand + Field(0, 4) + brand) +
         Box("jp2h", Box("ihdr", imageHeader) + Box("colr", color) + moreBoxes) + Box("jp2c", Codestream(spec));
}
