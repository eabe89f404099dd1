// Builds codestreams of any shape, straight from the rules of ISO/IEC 15444-1 Annexes A and B.
//
// The code-blocks hold random bytes, which decode like any others. A code-block's passes and bytes depend only on where
// it lies, so streams that differ in layers, progression or tile-parts must give the same samples.
#pragma once

#include <map>
#include <vector>

#include "jp2k/jp2k.h"
#include "support/byte_io.h"
#include "support/host.h"

// A big-endian field.
Bytes Field(uint32_t value, int size);

struct ComponentSpec {
  int dx = 1;
  int dy = 1;
  int depth = 8;
};

struct CodingSpec {
  int levels = 2;
  int xcb = 3;
  int ycb = 3;
  int style = 0;
  bool irreversible = false;
  int ppx = 15;  // At every resolution.
  int ppy = 15;
};

struct ProgressionSpec {
  int firstLevel;
  int firstComponent;
  int layerEnd;
  int levelEnd;
  int componentEnd;
  int order;
};

struct StreamSpec {
  JP2KRect image{0, 0, 37, 29};
  JP2KRect firstTile{0, 0, 1000, 1000};
  std::vector<ComponentSpec> components{1};
  CodingSpec coding;
  std::map<int, CodingSpec> ownCoding;
  int order = kJP2KOrderLRCP;
  std::vector<ProgressionSpec> progressions;
  bool componentTransform = false;
  bool markers = false;    // SOP and EPH.
  int bitPlanes = 4;       // Mb of every band.
  int samplesPerByte = 5;  // In the longest passes. From about 15 on, a codeword runs out of bytes.
  int roiShift = 0;        // Of component 0.

  int layers = 1;
  int filledLayers = 65535;  // The later ones are empty.
  bool mergeLayers = false;  // What the layers hold is sent as one.
  int extraPasses = 0;       // More than the bit-planes allow, in the last layer.

  int NumTiles() const;
  const CodingSpec& CodingOf(int component) const;
};

Bytes SizSegment(const StreamSpec& spec);
Bytes CodSegment(const StreamSpec& spec);
Bytes CocSegment(const StreamSpec& spec, int component);
Bytes QcdSegment(const StreamSpec& spec);
Bytes QccSegment(const StreamSpec& spec, int component);
Bytes RgnSegment(int component, int shift);
Bytes PocSegment(const std::vector<ProgressionSpec>& progressions);
// From SOC on, with every segment that the stream needs.
Bytes MainHeader(const StreamSpec& spec);

struct CodedPacket {
  int component;
  int level;
  int layer;
  Bytes bytes;
};
std::vector<CodedPacket> TilePackets(const StreamSpec& spec, int tile);

struct TilePart {
  int tile;
  int index;
  int count;
  Bytes header;  // The segments between SOT and SOD.
  Bytes body;
  int64_t psotError = 0;  // Is added to the length that Psot declares, which keeps its low 32 bits.
};
// The length of a tile-part, from its SOT to the end of its body.
size_t TilePartLength(const TilePart& part);

enum class Division { kNone, kByLevel, kByLayer, kByComponent, kEveryFifthPacket };
std::vector<TilePart> TileParts(const StreamSpec& spec, int tile, Division division = Division::kNone);
// Of all tiles: tile after tile, or the first of every tile, then the second, and so on.
std::vector<TilePart> AllTileParts(const StreamSpec& spec, Division division, bool interleaved = false);

Bytes Codestream(const Bytes& mainHeader, const std::vector<TilePart>& parts);
Bytes Codestream(const StreamSpec& spec, Division division = Division::kNone, bool interleaved = false);

Bytes Box(const char* type, const Bytes& contents);
// A JP2 file with an enumerated colour space, and `moreBoxes` in its header box.
Bytes Jp2File(const StreamSpec& spec, int colorSpace, const Bytes& moreBoxes = {});
