// A small file and a host's sequence of calls for each road through the decoder.
#pragma once

#include <numeric>

#include "api/failure_sweep.h"
#include "support/stream_builder.h"

namespace decode_scenarios {

// ---- Files ----

// Two tiles off the origin, with two layers, and more bytes than are read ahead with the main header.
inline StreamSpec SmallSpec(std::vector<ComponentSpec> components, bool irreversible) {
  StreamSpec spec;
  // The tile edge at column 16 splits columns 3 to 31 into tiles of 13 and 15 samples, each 15
  // rows high.
  spec.image = {3, 1, 31, 16};
  spec.firstTile = {0, 0, 16, 16};
  spec.bitPlanes = 7;
  spec.samplesPerByte = 1;
  spec.components = std::move(components);
  spec.coding.irreversible = irreversible;
  spec.layers = 2;
  return spec;
}

// As a template argument the choice of wavelet leaves a function without parameters, which is what
// Scenario::makeFile can point to.
template <bool irreversible>
Bytes ColorFile() {
  StreamSpec spec = SmallSpec({{}, {}, {}}, irreversible);
  spec.componentTransform = spec.markers = true;
  return Codestream(spec, Division::kByLayer, /*interleaved=*/true);
}

inline Bytes SubSampledFile() {
  StreamSpec spec = SmallSpec({{1, 1}, {2, 1}, {2, 2}}, /*irreversible=*/false);
  spec.order = kJP2KOrderPCRL;
  // These are exponents: precincts are 2^3 = 8 samples a side, so that a tile has several
  // positions for the position-led order to step through.
  spec.coding.ppx = spec.coding.ppy = 3;
  return Jp2File(spec, kJP2KSpaceSYCC);
}

// A tile-part for each resolution, with headers that override the main one.
inline Bytes LeveledFile() {
  StreamSpec spec = SmallSpec({{1, 1, 12}}, /*irreversible=*/true);
  spec.order = kJP2KOrderRLCP;
  spec.progressions = {{0, 0, 2, 3, 1, kJP2KOrderRLCP}};
  spec.roiShift = 3;
  std::vector<TilePart> parts = AllTileParts(spec, Division::kByLevel);
  // The standard allows COD, COC, QCD, QCC and RGN segments in a tile's first tile-part only,
  // hence parts[0]. They are built from the same spec as the main header.
  parts[0].header = CodSegment(spec) + CocSegment(spec, 0) + QcdSegment(spec) + QccSegment(spec, 0) +
                    RgnSegment(0, spec.roiShift) + PocSegment(spec.progressions);
  return Codestream(MainHeader(spec), parts);
}

// Its tile-part exceeds the read cache, so that packets are skipped by seeking.
inline Bytes LongFile() {
  StreamSpec spec;
  spec.image = {0, 0, 512, 512};
  spec.coding = {4, 6, 6};
  spec.bitPlanes = 12;
  spec.layers = 4;
  return Codestream(spec);
}

// Its second tile takes several strips, which share code-blocks.
inline Bytes WideFile() {
  StreamSpec spec = SmallSpec({{}}, /*irreversible=*/true);
  // The tile edge at column 40 leaves 10 columns to the first tile and 40 to the second, over 19
  // rows.
  spec.image = {30, 1, 80, 20};
  spec.firstTile = {0, 0, 40, 40};
  spec.coding.levels = 1;
  return Codestream(spec, Division::kByLayer, /*interleaved=*/true);
}

inline Bytes AnnotatedFile() {
  const StreamSpec spec = SmallSpec({{}, {}}, /*irreversible=*/false);
  const auto labeled = [](const char* label) {
    return Box("asoc", Box("lbl ", Ascii(label)) + Box("xml ", Ascii("<gml/>")));
  };
  // The profile is 1500 filler bytes, since it is only read back, not applied. The cdef entries
  // are (1, 0, 1) and (0, 1, 0): channel 1 is the first colour, and channel 0 is opacity for the
  // whole image. The capture resolution is 3/1 x 10^3 samples a metre down and 4/1 x 10^3 across.
  const Bytes inHeader = Box("colr", Bytes{kJP2KMethodRestrictedICC, 0, 0} + Bytes(1500, 7)) +
                         Box("cdef", U16(2) + U16(1) + U16(0) + U16(1) + U16(0) + U16(1) + U16(0)) +
                         Box("res ", Box("resc", U16(3) + U16(1) + U16(4) + U16(1) + Bytes{3, 3}));
  // The free box lies between two XML boxes, so a reader has to step over it to find the second.
  // The last box nests two labelled associations in one that is labelled gml.data, the layout of
  // GML in JP2.
  const Bytes afterHeader =
      Box("xml ", Ascii("<first/>")) + Box("free", Bytes(300)) + Box("xml ", Bytes(150, ' ')) +
      Box("uuid", Bytes(40, 9)) +
      Box("asoc", Box("lbl ", Ascii("gml.data")) + labeled("gml.root-instance") + labeled("schema.xsd"));
  Bytes file = Jp2File(spec, kJP2KSpaceGreyscale, inHeader);
  // The codestream box comes last in the file, so its length counted back from the end gives the
  // place where the other boxes go in. The cast keeps that subtraction signed.
  const auto codestreamBox = static_cast<long>(Box("jp2c", Codestream(spec)).size());
  file.insert(file.end() - codestreamBox, afterHeader.begin(), afterHeader.end());
  return file;
}

inline Bytes PaletteFile() {
  // Four entries of three 8-bit columns (a depth is stored less one, hence 7), so 4 x 3 = 12 bytes
  // of values. The component's 2 bits give indices 0 to 3, which stay within the entries.
  const Bytes palette = Box("pclr", U16(4) + Bytes{3, 7, 7, 7} + Repeated({10, 20, 30}, 4));
  // Three channels of four bytes: component 0 in two bytes, 1 for use of the palette, then the
  // column. One component thus yields columns 0, 1 and 2.
  const Bytes mapping = Box("cmap", Bytes{0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 2});
  return Jp2File(SmallSpec({{1, 1, 2}}, /*irreversible=*/false), kJP2KSpaceSRGB, palette + mapping);
}

// ---- Steps ----

inline bool Open(TestDecoder& decoder, CallLog& log) {
  // Every road starts here or with InitLegacy, and stops if it fails, as there is then no image to
  // work on.
  return log.Do("initialisation", [&] { return decoder.Init(); });
}

inline Handle<IJP2KImageData> NewPixels() { return Own(JP2KImageDataCreate(), JP2KImageDataDestroy); }

inline Bytes ContentsOf(const Handle<IJP2KImageData>& pixels) {
  return BufferContents(JP2KImageDataGetImageBuffer(pixels.get()));
}

// Names identify answers when logs are compared. The level belongs in the name because Incremental
// asks for the same tile once at each level, with a different result each time.
inline std::string TileName(int tile, int level) {
  return "tile " + std::to_string(tile) + " at level " + std::to_string(level);
}

// From the last to the first where the stream allows it, which takes the most seeking.
inline std::vector<int> TileOrder(const TestDecoder& decoder) {
  std::vector<int> tiles(decoder.tiles());
  std::iota(tiles.begin(), tiles.end(), 0);
  if (decoder.in.seekable) std::reverse(tiles.begin(), tiles.end());
  return tiles;
}

// A tile that fails does not end the loop, so the log also shows what the tiles after the failure
// give.
inline void DecodePlanes(TestDecoder& decoder, CallLog& log, int level, int bits) {
  for (const int tile : TileOrder(decoder)) {
    log.Ask(TileName(tile, level), [&] { return Flatten(decoder.DecodeTile(tile, level, bits)); });
  }
}

inline void DecodePixels(TestDecoder& decoder, CallLog& log, int tile, int level, int bits) {
  log.Ask(TileName(tile, level), [&] {
    // Created within the question, so that a failed allocation counts as a failure of this answer,
    // and released before the next tile.
    const auto pixels = NewPixels();
    ThrowUnlessOk(
        JP2KImageDecodeTileInterleaved(decoder.image.get(), tile, level, bits, FullRange(bits), 0, pixels.get()));
    return ContentsOf(pixels);
  });
}

// With about the smallest budget that yields strips. Repeating a strip that failed brings the next one.
inline void DecodeStrips(TestDecoder& decoder, CallLog& log, int level, const JP2KRect& region) {
  IJP2KImage* image = decoder.image.get();
  // The budget grows by a 400th at a time, for one component from 400000 to 401000 to 402002,
  // until the estimate yields a strip that is not empty. Small steps keep it close to the least
  // that works. The estimate is also the only call here that is given the region; the decoding
  // calls below take none.
  unsigned int budget = 400000 * decoder.components();
  while (JP2KImageEstimateSizeofRegionToDecode(image, level, budget, region).width == 0) budget += budget / 400;
  const auto nextStrip = [&] {
    // The loop has just made this test, so it matters when the question is repeated after a
    // failure: the strip that failed may have been the last, and then there is no next one to
    // decode.
    ThrowUnlessOk(JP2KImageCompletedDecoding(image) == 0 ? kJP2KOk : kJP2KInvalidArgument);
    const auto pixels = NewPixels();
    JP2KRect strip;
    ThrowUnlessOk(JP2KImageDecodeImageRegion(image, level, 8, 255, 0, pixels.get(), &strip));
    // The rectangle goes in front of the pixels, so that a strip with the right samples in the
    // wrong place still counts as different.
    return U32(strip.x0) + U32(strip.y0) + U32(strip.x1) + U32(strip.y1) + ContentsOf(pixels);
  };
  while (JP2KImageCompletedDecoding(image) == 0) {
    // Without an answer there may be no progress either, and the loop could go on for ever.
    if (!log.Ask("strip", nextStrip)) return;
  }
}

// Strings everything together into one answer, so that a single comparison covers it all. What the
// file lacks adds nothing: an absent profile, GML block or palette is skipped, and a count of zero
// makes no step.
inline Bytes Metadata(IJP2KImage* image) {
  Bytes all = U32(JP2KImageGetGlobalTransparencyChannelNum(image)) + U32(JP2KImageResolutionInfoPresent(image));
  const auto add = [&](const auto& block) { all = std::move(all) + BytesAt(block.data, block.length); };
  if (const JP2KICCProfile* profile = JP2KImageGetICCProfile(image)) add(*profile);
  std::for_each_n(JP2KImageGetXMLBoxes(image), JP2KImageGetNumXMLBoxes(image), add);
  std::for_each_n(JP2KImageGetUUIDBoxes(image), JP2KImageGetNumUUIDBoxes(image), add);
  if (const JP2KGMLData* gml = JP2KImageGetGMLData(image)) {
    // The root is held in the GML data itself, so the walk starts at its address and follows
    // `next` until null.
    for (const JP2KGMLNode* node = &gml->root; node != nullptr; node = node->next) add(node->contents.xml);
  }
  // Of the palette only the first column is taken, one value for each entry: for PaletteFile that
  // is 10, four times.
  const JP2KPalette* palette = JP2KImageGetPalette(image);
  return palette != nullptr ? all + BytesAt(palette->values[0], palette->numEntries) : all;
}

// ---- Roads ----

template <int bits>
void Planar(TestDecoder& decoder, CallLog& log) {
  if (Open(decoder, log)) DecodePlanes(decoder, log, decoder.levels(), bits);
}

inline void Interleaved(TestDecoder& decoder, CallLog& log) {
  if (!Open(decoder, log)) return;
  for (const int tile : TileOrder(decoder)) DecodePixels(decoder, log, tile, decoder.levels(), 8);
}

inline void Incremental(TestDecoder& decoder, CallLog& log) {
  if (!Open(decoder, log)) return;
  // Announced before the first tile, since the loop then comes back to each tile at every level,
  // from 0 up to the full resolution.
  JP2KImageIncrementalDecodingIsRequired(decoder.image.get());
  for (const int tile : TileOrder(decoder)) {
    for (int level = 0; level <= decoder.levels(); ++level) DecodePixels(decoder, log, tile, level, 16);
  }
}

inline void Reduced(TestDecoder& decoder, CallLog& log) {
  if (Open(decoder, log)) DecodePlanes(decoder, log, 1, 8);
}

inline void TurnedAndConverted(TestDecoder& decoder, CallLog& log) {
  // The option must be set before Open, which initialises the decoder with it; the orientation is
  // set on the image, which exists only afterwards.
  decoder.options->convertYCbCr = 1;
  if (!Open(decoder, log)) return;
  JP2KImageSetOrientationForDecode(decoder.image.get(), kJP2KTurn90);
  DecodePlanes(decoder, log, decoder.levels(), 8);
}

inline void WithoutSeeking(TestDecoder& decoder, CallLog& log) {
  if (!Open(decoder, log)) return;
  // This one call decodes the whole image. The questions below only fetch the tiles from it, so
  // they are pointless if it fails.
  if (!log.Do("image", [&] { return JP2KImageDecodeImageWithoutSeeking(decoder.image.get(), 8, 255, 0); })) return;
  for (const int tile : TileOrder(decoder)) {
    log.Ask(TileName(tile, decoder.levels()), [&] {
      const auto pixels = NewPixels();
      ThrowUnlessOk(JP2KImageGetInterleavedColorData(decoder.image.get(), 8, tile, pixels.get()));
      return ContentsOf(pixels);
    });
  }
}

template <JP2KImageOrientation orientation>
void Region(TestDecoder& decoder, CallLog& log) {
  if (!Open(decoder, log)) return;
  JP2KImageSetOrientationForDecode(decoder.image.get(), orientation);
  // The rectangle is 43 by 17, larger than the 28 by 15 image of SubSampledFile, so there it
  // reaches past the edge.
  DecodeStrips(decoder, log, decoder.levels(), {2, 1, 45, 18});
}

inline void ReducedRegion(TestDecoder& decoder, CallLog& log) {
  if (Open(decoder, log)) DecodeStrips(decoder, log, 1, {100, 100, 200, 200});
}

inline void Legacy(TestDecoder& decoder, CallLog& log) {
  if (log.Do("initialisation", [&] { return decoder.InitLegacy(); })) DecodePlanes(decoder, log, decoder.levels(), 5);
}

inline void WithMetadata(TestDecoder& decoder, CallLog& log) {
  if (!Open(decoder, log)) return;
  log.Ask("metadata", [&] { return Metadata(decoder.image.get()); });
  DecodePixels(decoder, log, 0, decoder.levels(), 8);
}

// One row of the sweep: a file, the kind of stream it comes through, and the calls made on it.
// Plain function pointers keep the table constexpr and let a test single out a road by comparing
// `run`.
struct Scenario {
  enum Stream { kFile, kPipe };

  // Its reads are so short that the library must come back to the stream all through the file.
  std::unique_ptr<TestDecoder> MakeDecoder(const Bytes& file) const {
    auto decoder = std::make_unique<TestDecoder>(file);
    decoder->in.seekable = stream == kFile;
    // The limit follows the length: a file of 3000 bytes is read at most 100 at a time, which
    // takes 30 reads or more.
    decoder->in.readLimit = file.size() / 30;
    return decoder;
  }

  const char* name;
  Bytes (*makeFile)();
  Stream stream;
  void (*run)(TestDecoder&, CallLog&);
};

// Several files appear both as a file and as a pipe. From a pipe TileOrder runs forwards, and the
// test leaves out the failures of seek.
inline constexpr Scenario kScenarios[] = {
    {"Planar", ColorFile<false>, Scenario::kFile, Planar<12>},
    {"Interleaved", ColorFile<true>, Scenario::kFile, Interleaved},
    {"Incremental", LeveledFile, Scenario::kFile, Incremental},
    {"IncrementalOverLayers", WideFile, Scenario::kFile, Incremental},
    {"IncrementalFromPipe", LeveledFile, Scenario::kPipe, Incremental},
    {"Reduced", LongFile, Scenario::kFile, Reduced},
    {"Turned", SubSampledFile, Scenario::kFile, TurnedAndConverted},
    {"WithoutSeeking", LeveledFile, Scenario::kFile, WithoutSeeking},
    {"WholeFromPipe", ColorFile<true>, Scenario::kPipe, WithoutSeeking},
    {"TilesFromPipe", SubSampledFile, Scenario::kPipe, Planar<16>},
    {"Region", WideFile, Scenario::kFile, Region<kJP2KUpright>},
    {"TurnedRegion", SubSampledFile, Scenario::kFile, Region<kJP2KTurn180>},
    {"ReducedRegion", LongFile, Scenario::kFile, ReducedRegion},
    {"LegacyProcedures", LeveledFile, Scenario::kFile, Legacy},
    {"Annotations", AnnotatedFile, Scenario::kFile, WithMetadata},
    {"PaletteFromPipe", PaletteFile, Scenario::kPipe, WithMetadata},
};

}  // namespace decode_scenarios
