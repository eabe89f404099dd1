// Encoding and decoding through the C interface, as a host would. A call that fails throws its code as an
// IJP2KException, so that tests of the C interface and of the code behind it can share their helpers.
#pragma once

#include <functional>
#include <memory>

#include "jp2k/jp2k.h"
#include "support/host.h"
#include "support/pictures.h"

void ThrowUnlessOk(int result);

template <class T>
using Handle = std::unique_ptr<T, int (*)(T*)>;

// Takes the result of a Create entry, throwing kJP2KOutOfMemory for null.
template <class T>
Handle<T> Own(T* object, int (*destroy)(T*)) {
  ThrowUnlessOk(object != nullptr ? kJP2KOk : kJP2KOutOfMemory);
  return {object, destroy};
}

// The samples of an image-data object that holds `components` interleaved planes of `bits` bits.
Picture SamplesOf(const IJP2KImageData* data, int components, int bits);
// The output image of a tile-component; without samples if there is none.
Plane OutputPlane(IJP2KImage* image, int tile, int component, int bits);

// An encoder over a picture. It starts out lossless, without rate allocation, with three colour channels under the
// component transform if there are that many components and one otherwise. Edit the members, then call Init.
struct TestEncoder {
  // A tile size of 0 means one tile.
  explicit TestEncoder(Picture picture, int tileWidth = 0, int tileHeight = 0);

  int Init();
  int InitLegacy();
  // After Init: the two calling sequences. They return the first failure.
  int EncodeWhole();
  int EncodeTileByTile();

  Picture source;
  MemoryStream out;
  MemoryStream temporary;
  bool withTemporary = true;
  JP2KImageDataProcs sampleProcs;  // Starts with the component callback alone.
  JP2KClientProcs clientProcs;
  Fault fetch;  // A failing sample callback reports kFetchFailed.
  int reportedLength = 0;
  Handle<JP2KEncOpt> options;
  Handle<IJP2KImage> image;

  static constexpr int kFetchFailed = 77;
  static JP2KBufID_I* GetInterleavedTile(void* encoder, int tile, int* error);
  static JP2KBufID_I* GetComponentTile(void* encoder, int component, int tile, int* error);
};

using AdjustOptions = std::function<void(JP2KEncOpt&)>;
Bytes Encode(const Picture& source, const AdjustOptions& adjust = nullptr, int tileWidth = 0, int tileHeight = 0);

// A decoder over a file. Edit the members, then call Init or Open.
struct TestDecoder {
  explicit TestDecoder(Bytes file);

  int Init();
  int InitLegacy();
  // Init that throws; returns the image.
  IJP2KImage* Open();

  int levels() const { return JP2KImageGetMaxRes(image.get()); }
  int tiles() const { return JP2KImageGetNumTiles(image.get()); }
  int components() const { return JP2KImageGetNumComponents(image.get()); }
  // The tile's box at a level, counted from the image's corner at that level; upright.
  JP2KRect TileRect(int tile, int level) const;

  // All of these deliver `bits` bits over their full range.
  Picture DecodeTile(int tile, int level, int bits);
  Picture DecodeTileInterleaved(int tile, int level, int bits);
  Picture OutputPlanes(int tile, int bits) const;
  // Puts the upright planes that `decodeTile` gives for each tile together.
  Picture Assemble(int level, int bits, const std::function<Picture(int tile)>& decodeTile) const;
  Picture DecodeAll(int level, int bits);

  MemoryStream in;
  Handle<JP2KDecOpt> options;
  Handle<IJP2KImage> image;
};

// The largest value of `bits` bits that an int holds.
int FullRange(int bits);
// Every component of a file at its own depth, `reduce` levels below full size.
Picture Decode(const Bytes& file, int reduce = 0);
