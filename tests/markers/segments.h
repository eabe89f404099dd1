// Marker segments spelled out by hand, and a header read from them.
#pragma once

#include "markers/marker_reader.h"
#include "support/byte_io.h"

namespace segments {

// The length field counts its own two bytes but not the marker, so the parameters may have at most
// 65533 bytes.
inline Bytes Make(unsigned int marker, const Bytes& parameters) {
  return U16(marker) + U16(parameters.size() + 2) + parameters;
}

// Each value serves both axes. The size is measured from the origin of the reference grid, not
// from the offset: {90, 7, 32, 3} has samples at 7 to 89, which is 83 each way.
struct Canvas {
  uint32_t size = 64;
  uint32_t offset = 0;
  uint32_t tileSize = 64;
  uint32_t tileOffset = 0;
};

// A component is its depth less one, with the top bit for signed samples, and then its horizontal
// and vertical subsampling: 0x8B stands for 12 signed bits.
inline Bytes Siz(Canvas canvas = {}, int numComponents = 3, const Bytes& component = {7, 1, 1}) {
  return Make(kMarkerSIZ, U16(0) + Repeated(U32(canvas.size), 2) + Repeated(U32(canvas.offset), 2) +
                              Repeated(U32(canvas.tileSize), 2) + Repeated(U32(canvas.tileOffset), 2) +
                              U16(numComponents) + Repeated(component, numComponents));
}

// One layer in LRCP, 64 by 64 code-blocks, the 5/3 filter.
inline Bytes Cod(uint8_t levels = 2) { return Make(kMarkerCOD, {0, 0, 0, 1, 0, levels, 4, 4, 0, 1}); }
// The component index has one byte here, which suits headers of at most 256 components. The same
// holds for Qcc().
inline Bytes Coc(uint8_t component, uint8_t levels) { return Make(kMarkerCOC, {component, 0, levels, 4, 4, 0, 1}); }

// No quantisation; band b has the exponent b + 1.
inline Bytes Exponents(int levels) {
  // Two guard bits in the top three bits, and style 0. An exponent fills the top five bits of its
  // byte, so b + 1 must stay below 32, which allows ten levels.
  Bytes bytes{0x40};
  for (int band = 0; band < NumBands(levels); ++band) bytes.push_back((band + 1) << 3);
  return bytes;
}
inline Bytes Qcd(int levels = 2) { return Make(kMarkerQCD, Exponents(levels)); }
inline Bytes Qcc(uint8_t component, int levels) { return Make(kMarkerQCC, Bytes{component} + Exponents(levels)); }

// The segment has 12 bytes whatever the arguments. A length of 0 means that the tile-part runs to
// the EOC, and the last byte 0 leaves the number of tile-parts open.
inline Bytes Sot(int tile = 0, uint8_t tilePart = 0, uint32_t length = 0) {
  return Make(kMarkerSOT, U16(tile) + U32(length) + Bytes{tilePart, 0});
}

inline Bytes MainHeader(const Bytes& contents) { return U16(kMarkerSOC) + contents + Sot(); }
inline Bytes TilePartHeader(const Bytes& contents) { return Sot() + contents + U16(kMarkerSOD) + U16(kMarkerEOC); }

struct Header : __JP2KTileComponentHdr__ {
  // Zeroes the record, so that the destructor finds no stray pointers in a header that was never
  // read.
  Header() : __JP2KTileComponentHdr__{} {}
  // A copy would share the pointers, and both destructors would free them.
  Header(const Header&) = delete;
  ~Header() { FreeJP2KTileComponentHdr(this); }

  int ReadMain(JP2KCStmCache* cache) {
    InitializeJP2KTileComponentHdr(this, true);
    return ReadHeader(this, cache, &tilePartLength);
  }
  int ReadMain(const Bytes& bytes) {
    CachedInput input(bytes);
    return ReadMain(&input.cache);
  }

  // Starts from the records of the main header, as a tile does.
  int ReadTilePart(JP2KCStmCache* cache, const Header& main) {
    InitializeJP2KTileComponentHdr(this, false);
    // A tile-part has no SIZ, and the width of the component indices depends on this count.
    numComponents = main.numComponents;
    // Has to come before CloneQp, or it would release the clone instead.
    FreeQp(qcd);
    CloneCp(cod, main.cod);
    CloneQp(qcd, main.qcd);
    ClonePO(poc, main.poc);
    return ReadHeader(this, cache, &tilePartLength);
  }
  int ReadTilePart(const Bytes& bytes, const Header& main) {
    CachedInput input(bytes);
    return ReadTilePart(&input.cache, main);
  }

  uint32_t tilePartLength = 0;
};

}  // namespace segments
