// The roads through the decoder, each of which gives the planes of every tile.
#pragma once

#include <vector>

#include "support/codec.h"
#include "support/fixture.h"
#include "support/stream_builder.h"

using Tiles = std::vector<Picture>;

inline constexpr Division kDivisions[] = {Division::kNone, Division::kByLevel, Division::kByLayer,
                                          Division::kByComponent, Division::kEveryFifthPacket};

inline void MakePipe(TestDecoder& decoder) {
  decoder.in.seekable = false;
  decoder.in.readLimit = 61;
}

inline Tiles EachTile(TestDecoder& decoder, int level, int bits = 8) {
  Tiles tiles;
  for (int tile = 0; tile < decoder.tiles(); ++tile) tiles.push_back(decoder.DecodeTile(tile, level, bits));
  return tiles;
}

inline Tiles WholeImage(TestDecoder& decoder, int bits = 8) {
  ThrowUnlessOk(JP2KImageDecodeImageWithoutSeeking(decoder.image.get(), bits, FullRange(bits), 0));
  Tiles tiles;
  for (int tile = 0; tile < decoder.tiles(); ++tile) tiles.push_back(decoder.OutputPlanes(tile, bits));
  return tiles;
}

// The plain decode, with which all others must agree.
inline Tiles Plainly(const Bytes& file, int reduce = 0, int bits = 8) {
  TestDecoder decoder(file);
  decoder.Open();
  return EachTile(decoder, decoder.levels() - reduce, bits);
}

inline Tiles FromPipe(const Bytes& file) {
  TestDecoder decoder(file);
  MakePipe(decoder);
  decoder.Open();
  return WholeImage(decoder);
}

// Four tiles off the origin, sub-sampled chroma, small precincts and three layers.
inline StreamSpec AwkwardSpec() {
  StreamSpec spec;
  spec.image = {5, 3, 30, 22};
  spec.firstTile = {2, 1, 19, 14};
  spec.components = {{1, 1}, {2, 1}, {3, 2}};
  spec.coding.xcb = spec.coding.ycb = 2;
  spec.coding.ppx = 3;
  spec.coding.ppy = 2;
  spec.layers = 3;
  return spec;
}
