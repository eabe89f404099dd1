/*
 * Implements the encoder and decoder that the tests use to go through the C interface. On the
 * encoding side, the library calls back for samples, and DeliverTile crops the tile out of the
 * source picture and packs it into a buffer. On the decoding side, tiles are decoded one by one
 * and pasted into whole planes at positions taken from the image geometry. Setup has an order: the
 * constructor fills in defaults, the caller edits the options, and only then does Init hand them
 * to the library. Most helpers throw a failing code, while the Init and encoding methods return
 * it.
 */
#include "support/codec.h"

#include <algorithm>
#include <map>

namespace {

// Level counts up towards full size, which is reached when level equals levels; DeliverTile gets
// the full-size box with 0 and 0. The library call takes both x edges before the y edges, unlike
// JP2KRect's own order.
JP2KRect TileBox(const IJP2KImageGeometry* geometry, int tile, int level, int levels) {
  JP2KRect box;
  JP2KImageGeometryGetTileResolutionBoundingBox(geometry, JP2KImageGeometryGetXIndex(geometry, tile),
                                                JP2KImageGeometryGetYIndex(geometry, tile), level, levels, &box.x0,
                                                &box.x1, &box.y0, &box.y1);
  return box;
}

JP2KBufID_I* DeliverTile(TestEncoder& encoder, int first, int count, int tile, int* error) {
  // The fault is asked first, so a failing callback gives a null buffer together with its own
  // code. A successful one leaves the error untouched.
  if (encoder.fetch.Strikes()) {
    *error = TestEncoder::kFetchFailed;
    return nullptr;
  }
  Picture planes;
  const JP2KRect box = TileBox(encoder.options->geometry, tile, 0, 0);
  for (int c = first; c < first + count; ++c) planes.push_back(Crop(encoder.source.at(c), box));
  return MakeBuffer(Pack(planes));
}

void InitOptions(JP2KEncOpt* options, const Picture& source, int tileWidth, int tileHeight) {
  std::vector<int> depths;
  for (const Plane& plane : source) depths.push_back(plane.depth);
  // One array serves both directions, as no component is subsampled. It and depths must live until
  // JP2KImageGeometryInit has run, since values only points to them.
  std::vector<int> ones(source.size(), 1);
  JP2KGeometryInitRec values{};
  values.numComponents = static_cast<int>(source.size());
  values.bitDepths = depths.data();
  values.XRsiz = values.YRsiz = ones.data();
  // The first plane stands for the size of all, so the picture needs at least one plane and the
  // planes must be equal in size.
  values.Xsiz = source.front().width;
  values.Ysiz = source.front().height;
  values.XTsiz = tileWidth != 0 ? tileWidth : values.Xsiz;
  values.YTsiz = tileHeight != 0 ? tileHeight : values.Ysiz;

  const auto geometry = Own(JP2KImageGeometryCreate(), JP2KImageGeometryDestroy);
  ThrowUnlessOk(JP2KImageGeometryInit(geometry.get(), &values));
  ThrowUnlessOk(JP2KEncOptInitToDefaultsUsingImageGeometry(options, geometry.get()));
  // Two components count as one colour channel without the transform, and four as three colour
  // channels and one extra.
  options->numColorChannels = source.size() >= 3 ? 3 : 1;
  options->componentTransform = source.size() >= 3;
  options->irreversible = 0;
  options->rateMode = kJP2KRateNone;
  options->quality = 100;
}

}  // namespace

void ThrowUnlessOk(int result) {
  // Line and file are those of this helper and not of the failing call, so the code is what tells
  // failures apart.
  if (result != kJP2KOk) throw IJP2KException{result, __LINE__, __FILE__, kJP2KSeverityFatal};
}

// For 8 bits the shift is 23 and the result 255. From 31 bits on it stays at INT32_MAX, because a
// larger count would make the shift negative.
int FullRange(int bits) { return INT32_MAX >> (31 - std::min(bits, 31)); }

Picture SamplesOf(const IJP2KImageData* data, int components, int bits) {
  JP2KBufID_I* buffer = JP2KImageDataGetImageBuffer(data);
  // Without a buffer the caller still gets the expected number of planes, each of size 0 by 0, and
  // can index them.
  if (buffer == nullptr) return Picture(components, Plane(0, 0, bits));
  return Unpack(BufferContents(buffer), JP2KImageDataGetWidth(data), JP2KImageDataGetHeight(data), components, bits);
}

Plane OutputPlane(IJP2KImage* image, int tile, int component, int bits) {
  IJP2KTileComponent* tileComponent = JP2KImageGetTileComponent(image, tile, component);
  return SamplesOf(tileComponent != nullptr ? JP2KTileComponentGetOutputImage(tileComponent) : nullptr, 1, bits)[0];
}

// ---- Encoding ----

TestEncoder::TestEncoder(Picture picture, int tileWidth, int tileHeight)
    : source(std::move(picture)),
      sampleProcs{this, nullptr, GetComponentTile},
      clientProcs{nullptr, &sampleProcs},
      options(Own(JP2KEncOptCreate(), JP2KEncOptDestroy)),
      image(Own(JP2KImageCreate(), JP2KImageDestroy)) {
  // Uses source because picture has been moved from. The procedure tables hold the addresses of
  // this object and of its sampleProcs, so an encoder must stay where it was built.
  InitOptions(options.get(), source, tileWidth, tileHeight);
}

JP2KBufID_I* TestEncoder::GetInterleavedTile(void* encoder, int tile, int* error) {
  auto& self = *static_cast<TestEncoder*>(encoder);
  // A colour count above the components means all of them.
  const int count = std::min(self.options->numColorChannels, static_cast<int>(self.source.size()));
  return DeliverTile(self, 0, count, tile, error);
}

JP2KBufID_I* TestEncoder::GetComponentTile(void* encoder, int component, int tile, int* error) {
  return DeliverTile(*static_cast<TestEncoder*>(encoder), component, 1, tile, error);
}

int TestEncoder::Init() {
  // The options and withTemporary are read at this call, which is why edits have to come before
  // it.
  return JP2KImageInitEncoderEx(image.get(), options.get(), &out, withTemporary ? &temporary : nullptr, &gStreamProcs,
                                &clientProcs);
}

int TestEncoder::InitLegacy() {
  return JP2KImageInitEncoder(image.get(), options.get(), &out, withTemporary ? &temporary : nullptr,
                              &gLegacyStreamProcs, &clientProcs);
}

int TestEncoder::EncodeWhole() {
  // Relies on kJP2KOk being 0: a nonzero result counts as a failure and ends the sequence.
  if (const int result = JP2KImageCompressImage(image.get())) return result;
  float psnr = 0;
  return JP2KImageEncodeImage(image.get(), options->quality, &reportedLength, &psnr);
}

int TestEncoder::EncodeTileByTile() {
  unsigned int length = 0;
  // The headers come first in the output and the tiles follow in index order. Each call overwrites
  // length, so the total is added up here.
  if (const int result = JP2KImageWriteJPXHeaders(image.get(), &length)) return result;
  reportedLength = static_cast<int>(length);
  for (int tile = 0; tile < JP2KImageGetNumTiles(image.get()); ++tile) {
    if (const int result = JP2KImageCompressAndWriteTile(image.get(), tile, &length)) return result;
    reportedLength += static_cast<int>(length);
  }
  return kJP2KOk;
}

Bytes Encode(const Picture& source, const AdjustOptions& adjust, int tileWidth, int tileHeight) {
  TestEncoder encoder(source, tileWidth, tileHeight);
  // Runs after the defaults and before Init, so a test changes just the options it cares about.
  if (adjust) adjust(*encoder.options);
  ThrowUnlessOk(encoder.Init());
  ThrowUnlessOk(encoder.EncodeWhole());
  // A member of a local object is not moved implicitly on return, hence the explicit move.
  return std::move(encoder.out.data);
}

// ---- Decoding ----

TestDecoder::TestDecoder(Bytes file)
    : in(std::move(file)),
      options(Own(JP2KDecOptCreate(), JP2KDecOptDestroy)),
      image(Own(JP2KImageCreate(), JP2KImageDestroy)) {
  ThrowUnlessOk(JP2KDecOptInitToDefaults(options.get()));
}

int TestDecoder::Init() { return JP2KImageInitDecoderEx(image.get(), &in, &gStreamProcs, options.get(), nullptr); }

int TestDecoder::InitLegacy() {
  return JP2KImageInitDecoder(image.get(), &in, &gLegacyStreamProcs, options.get(), nullptr);
}

IJP2KImage* TestDecoder::Open() {
  ThrowUnlessOk(Init());
  // The decoder keeps ownership, so the pointer is good only while the decoder lives.
  return image.get();
}

JP2KRect TestDecoder::TileRect(int tile, int level) const {
  const IJP2KImageGeometry* geometry = JP2KImageGetGeometryParams(image.get());
  // Tile 0 supplies the origin. If it starts at (5, 3), a tile from (64, 3) to (128, 64) becomes
  // (59, 0) to (123, 61).
  const JP2KRect first = TileBox(geometry, 0, level, levels());
  const JP2KRect box = TileBox(geometry, tile, level, levels());
  return {box.x0 - first.x0, box.y0 - first.y0, box.x1 - first.x0, box.y1 - first.y0};
}

Picture TestDecoder::DecodeTile(int tile, int level, int bits) {
  ThrowUnlessOk(JP2KImageDecodeTilePlanar(image.get(), tile, level, bits, FullRange(bits), 0));
  return OutputPlanes(tile, bits);
}

Picture TestDecoder::DecodeTileInterleaved(int tile, int level, int bits) {
  const auto pixels = Own(JP2KImageDataCreate(), JP2KImageDataDestroy);
  ThrowUnlessOk(JP2KImageDecodeTileInterleaved(image.get(), tile, level, bits, FullRange(bits), 0, pixels.get()));
  // The interleaved output holds colour channels only, so a file with four components and three
  // colour channels gives three planes here.
  return SamplesOf(pixels.get(), std::min(components(), JP2KImageGetNumColorChannels(image.get())), bits);
}

Picture TestDecoder::OutputPlanes(int tile, int bits) const {
  Picture planes;
  for (int c = 0; c < components(); ++c) planes.push_back(OutputPlane(image.get(), tile, c, bits));
  return planes;
}

Picture TestDecoder::Assemble(int level, int bits, const std::function<Picture(int)>& decodeTile) const {
  // The last tile is the bottom right one, so its far corner is the size of the whole picture at
  // this level.
  const JP2KRect last = TileRect(tiles() - 1, level);
  Picture whole;
  for (int tile = 0; tile < tiles(); ++tile) {
    const Picture planes = decodeTile(tile);
    const JP2KRect rect = TileRect(tile, level);
    // The number of planes is known only once a tile has been decoded, so the full-size planes are
    // made then.
    if (whole.size() < planes.size()) whole.resize(planes.size(), Plane(last.x1, last.y1, bits));
    for (size_t c = 0; c < planes.size(); ++c) Paste(planes[c], rect.x0, rect.y0, whole[c]);
  }
  return whole;
}

Picture TestDecoder::DecodeAll(int level, int bits) {
  return Assemble(level, bits, [&](int tile) { return DecodeTile(tile, level, bits); });
}

Picture Decode(const Bytes& file, int reduce) {
  TestDecoder decoder(file);
  const int* depths = JP2KImageGetBitDepths(decoder.Open());
  std::map<int, Picture> decodedAt;
  Picture picture;
  for (int c = 0; c < decoder.components(); ++c) {
    // Components of equal depth share one decoding: depths of 8, 8 and 10 decode the file twice,
    // not three times.
    Picture& decoded = decodedAt[depths[c]];
    if (decoded.empty()) decoded = decoder.DecodeAll(decoder.levels() - reduce, depths[c]);
    // Each index is taken once, so the plane can be moved out. The picture keeps its number of
    // planes and is not mistaken for an empty one later.
    picture.push_back(std::move(decoded[c]));
  }
  return picture;
}
