// usage: make_seeds DECODER_FOLDER ENCODER_FOLDER [FILE...]
// Writes the inputs that the fuzzers start from: our encoder's files, hand-built ones with what it never writes, and
// the beginning of each FILE.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string_view>

#include "fuzz/harnesses.h"
#include "support/codec.h"
#include "support/stream_builder.h"

namespace {

using Files = std::vector<Bytes>;

// Applies before the choice bytes are added, so that a cut file still ends in a full set of them.
constexpr size_t kMaxFileSize = 4000;
// With the plain all-zero choices, each file makes 13 seeds.
constexpr int kRandomChoicesPerFile = 12;
constexpr int kEncoderSeeds = 500;
constexpr size_t kEncoderSeedSize = 300;

// The code-block styles of ISO/IEC 15444-1 Table A.19.
enum { kBypass = 1, kReset = 2, kTerminateEachPass = 4, kCausal = 8, kPredictable = 16, kSegmentationSymbols = 32 };

// Big-endian fields of one size.
Bytes Fields(int size, std::initializer_list<uint32_t> values) {
  // Each value takes `size` bytes: with size 2, the values 0xFF64, 6 and 1 give FF 64 00 06 00 01.
  Bytes bytes;
  for (const uint32_t value : values) bytes = bytes + Field(value, size);
  return bytes;
}

// ---- From the encoder ----

void AddEncodedFiles(Files& files) {
  files.push_back(Encode(MakeScene(24, 18)));
  files.push_back(Encode(MakeScene(19, 23, 1, 16), nullptr, 12, 16));
  files.push_back(Encode(MakeScene(96, 80), [](JP2KEncOpt& options) {
    options.irreversible = 1;
    // The file size counts only in this rate mode, so the two are set together.
    options.rateMode = kJP2KRateFileSize;
    options.fileSize = 1200;
  }));
  files.push_back(Encode(MakeScene(14, 11, 5, 5), [](JP2KEncOpt& options) {
    options.hasTransparency = options.useSOP = options.useEPH = options.segmentationSymbols = 1;
    options.transparencyComponent = 3;
    options.progressionOrder = kJP2KOrderCPRL;
  }));
}

// ---- Codestreams ----

// Four tiles off the origin, sub-sampled chroma, small precincts and two layers.
StreamSpec Awkward() {
  StreamSpec spec;
  spec.image = {5, 3, 22, 17};
  spec.firstTile = {2, 1, 15, 12};
  spec.components = {{1, 1}, {2, 1}, {3, 2}};
  // Code blocks of 4 by 4 samples in precincts of 8 by 8, so that even this small image has many
  // of both.
  spec.coding.xcb = spec.coding.ycb = 2;
  spec.coding.ppx = spec.coding.ppy = 3;
  spec.layers = 2;
  return spec;
}

StreamSpec Small(int components) {
  StreamSpec spec;
  spec.image = {0, 0, 9, 7};
  spec.components.resize(components);
  spec.coding.levels = 1;
  return spec;
}

void AddProgressions(Files& files) {
  StreamSpec spec = Awkward();
  // The loop counts in the spec itself and needs the five orders to have consecutive numbers. Odd
  // ones get the markers and the irreversible path, even ones neither.
  for (spec.order = kJP2KOrderLRCP; spec.order <= kJP2KOrderCPRL; ++spec.order) {
    spec.markers = spec.coding.irreversible = spec.order % 2 != 0;
    // The order's number also serves as the Division, so each order comes with its own way to cut
    // tile-parts.
    files.push_back(Codestream(spec, static_cast<Division>(spec.order), /*interleaved=*/spec.order > kJP2KOrderRPCL));
  }
  // Starts afresh, since the loop leaves an order one past the last.
  spec = Awkward();
  // The first progression covers one layer and some of the components. The second reaches both
  // layers and all three components, and so takes up the packets that are left.
  spec.progressions = {{0, 0, 1, 2, 2, kJP2KOrderPCRL}, {0, 0, 2, 3, 3, kJP2KOrderRLCP}};
  files.push_back(Codestream(spec));
}

void AddCodingStyles(Files& files) {
  // The plus turns the enumerator into an int; without it the list would mix two types and its
  // element type could not be deduced.
  for (const int style : {0, +kBypass, kBypass | kTerminateEachPass, kCausal | kReset,
                          kTerminateEachPass | kPredictable | kSegmentationSymbols, kBypass | kCausal}) {
    // Six styles at three heights make 18 files.
    for (const int heightExp : {2, 5, 6}) {
      StreamSpec spec;
      spec.image = {0, 1, 9, 70};
      spec.coding = {heightExp == 2 ? 2 : 0, 3, heightExp, style, heightExp == 5};
      // Bypass starts after the first four significant bit-planes, so 7 leave some to be coded
      // raw.
      spec.bitPlanes = 7;
      spec.layers = 2;
      spec.roiShift = style == kBypass ? 3 : 0;
      files.push_back(Codestream(spec));
    }
  }
}

// Every segment that a tile-part header may hold, over a main header that says something else.
Bytes TilePartOverrides() {
  // Describes how the tile-parts are really coded. The main header comes from a plain Awkward(),
  // so a decoder that ignores the tile-part headers reads the packets wrongly.
  StreamSpec spec = Awkward();
  spec.ownCoding[1] = {2, 3, 2, kCausal};
  spec.roiShift = 2;
  spec.progressions = {{0, 0, 1, 3, 3, kJP2KOrderLRCP}, {0, 0, 2, 3, 3, kJP2KOrderCPRL}};
  std::vector<TilePart> parts = AllTileParts(spec, Division::kByLayer);
  for (TilePart& part : parts) {
    if (part.index == 0) part.header = CodSegment(spec) + QcdSegment(spec) + RgnSegment(0, spec.roiShift);
    // There are two progressions, one for each of a tile's first two parts, so this test also
    // keeps the index within the list.
    if (part.index <= 1) {
      part.header =
          part.header + CocSegment(spec, 1) + QccSegment(spec, 1) + PocSegment({spec.progressions[part.index]});
    }
  }
  // The length of 6 counts itself, the two bytes after it and the two letters, but not the marker.
  const Bytes comment = Fields(2, {0xFF64, 6, 1}) + Ascii("hi");
  // The main header's QCC for component 2 must yield to the QCD of the tile-part headers, which
  // ranks above it.
  return Codestream(MainHeader(Awkward()) + QccSegment(spec, 2) + comment, parts);
}

// A TLM segment that lists every tile-part (A.7.1).
Bytes WithTilePartLengths() {
  const std::vector<TilePart> parts = AllTileParts(Awkward(), Division::kByLayer);
  // The second byte announces the entry format used below: one byte for the tile and four for the
  // length.
  Bytes entries{0, 0x50};
  // The 14 bytes are the SOT segment of 12 and the SOD marker of 2, which the body leaves out.
  for (const TilePart& part : parts) entries = entries + Field(part.tile, 1) + Field(part.body.size() + 14, 4);
  // The segment length counts its own two bytes but not the marker. Eight tile-parts would make 2
  // + 8 * 5 + 2 = 44.
  return Codestream(MainHeader(Awkward()) + Field(0xFF55, 2) + Field(entries.size() + 2, 2) + entries, parts);
}

// Large enough to be cut into strips both ways.
void AddRegionStreams(Files& files) {
  StreamSpec spec;
  spec.image = {5, 3, 76, 60};
  spec.bitPlanes = 3;
  files.push_back(Codestream(spec));
  // The component transform works on the first three components, hence the resize before this
  // second stream is built.
  spec.coding.irreversible = spec.componentTransform = true;
  spec.components.resize(3);
  files.push_back(Codestream(spec));
}

// ---- Boxes ----

Bytes Labeled(std::string_view label, const Bytes& contents) {
  return Box("asoc", Box("lbl ", Ascii(label)) + contents);
}

// A JP2 file with more boxes in front of its codestream box.
Bytes WithBoxes(const StreamSpec& spec, const Bytes& boxes) {
  const Bytes codestream = Box("jp2c", Codestream(spec));
  Bytes file = Jp2File(spec, kJP2KSpaceSRGB);
  // Cuts off the codestream box, which must be the file's last and as long as the one built above,
  // so that the new boxes can go in front of it.
  file.resize(file.size() - codestream.size());
  return file + boxes + codestream;
}

void AddHeaderBoxes(Files& files) {
  // Two entries of three columns with depths of 8, 12 and signed 8 bits. The middle column takes
  // two bytes, so each entry has four.
  const Bytes palette = Box("pclr", {0, 2, 3, 7, 11, 0x87, 1, 0, 2, 3, 4, 0, 5, 6});
  // Three mappings of component 0: through column 2, through column 0, and direct.
  const Bytes mapping = Box("cmap", {0, 0, 1, 2, 0, 0, 1, 0, 0, 0, 0, 0});
  files.push_back(Jp2File(Small(1), kJP2KSpaceSRGB, palette + mapping));

  // Five entries: channels 0 to 2 hold colours 3, 2 and 1 in reverse, channel 3 is opacity for the
  // whole image, and channel 4 is unspecified.
  const Bytes channels = Box("cdef", Fields(2, {5, 0, 0, 3, 1, 0, 2, 2, 0, 1, 3, 1, 0, 4, 65535, 65535}));
  const Bytes resolution = Box("res ", Box("resc", Fields(2, {72, 1, 300, 2}) + Bytes{2, 0xFF}));
  files.push_back(Jp2File(Small(5), kJP2KSpaceSYCC, Box("bpcc", Bytes(5, 7)) + channels + resolution));
  files.push_back(Jp2File(Small(3), kJP2KSpaceCIEJab, Box("colr", Bytes{kJP2KMethodRestrictedICC, 1, 0} + Bytes(20))));
  files.push_back(Jp2File(Awkward(), kJP2KSpaceSYCC));
}

void AddJpxBoxes(Files& files) {
  const Bytes requirements = Box("rreq", Bytes{1, 0x80, 0x80, 0, 1, 0, 5, 0x80, 0, 1} + Bytes(17));
  const Bytes lab = Bytes{kJP2KMethodEnumerated, 0, 0} + Fields(4, {kJP2KSpaceCIELab, 100, 0, 170, 128, 200, 96});
  const Bytes colors = Box("cgrp", Box("colr", lab + Ascii("CT") + Field(6500, 2)) +
                                       Box("colr", Bytes{kJP2KMethodAnyICC, 2, 1} + Bytes(12)) +
                                       Box("colr", Bytes{kJP2KMethodVendor, 0, 0} + Bytes(20)));
  const Bytes chromaKey = Box("opct", {kJP2KTransparencyChromaKey, 3, 1, 2, 3});
  const Bytes fragmentList = Box("flst", Field(1, 2) + Fields(4, {0, 200, 50}) + Field(0, 2));
  const Bytes fragments = Box("ftbl", fragmentList) + Box("cref", Ascii("xml ") + fragmentList);
  files.push_back(WithBoxes(Small(3), requirements + Box("jpch", {}) + Box("jplh", colors + chromaKey) + fragments));
  files.push_back(WithBoxes(Small(4), Box("jplh", Box("opct", {kJP2KTransparencyPremultiplied}) + Box("res ", {}))));
  // The colour is in channel 1, and channel 0 is its premultiplied opacity, so the colour does not
  // come first.
  files.push_back(WithBoxes(Small(2), Box("jplh", Box("cdef", Fields(2, {2, 1, 0, 1, 0, 2, 1})))));

  const Bytes xml = Box("xml ", Ascii("<a/>"));
  const Bytes gml = Labeled("gml.data", Labeled("gml.root-instance", xml) + Labeled("more", xml));
  // A length of 1 says that the real one follows the type in eight bytes: 4 + 4 + 8 + 4 = 20.
  const Bytes longForm = Field(1, 4) + Ascii("xml ") + Fields(4, {0, 20}) + Ascii("<b/>");
  files.push_back(WithBoxes(Small(1), xml + Box("uuid", Bytes(20, 7)) + gml + longForm));
}

// ---- Writing ----

class SeedWriter {
 public:
  void WriteDecoderSeeds(const std::string& folder, Bytes file) {
    // Only shortens: a file below the limit keeps its size.
    file.resize(std::min(file.size(), kMaxFileSize));
    Write(folder, file + Bytes(kDecoderChoiceBytes));
    for (int i = 0; i < kRandomChoicesPerFile; ++i) Write(folder, file + RandomBytes(kDecoderChoiceBytes));
  }

  void WriteEncoderSeeds(const std::string& folder) {
    for (int i = 0; i < kEncoderSeeds; ++i) Write(folder, RandomBytes(kEncoderSeedSize));
  }

 private:
  Bytes RandomBytes(size_t count) {
    Bytes bytes(count);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(mRandom());
    return bytes;
  }

  void Write(const std::string& folder, const Bytes& seed) {
    std::filesystem::create_directories(folder);
    // The count runs on across both folders, so no seed overwrites another of the same run, even
    // if the folders are one.
    WriteFile(folder + "/" + std::to_string(mCount++), seed);
  }

  // Has the default seed, so the same files in the same order give the same seeds on each run.
  std::mt19937 mRandom;
  int mCount = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: make_seeds DECODER_FOLDER ENCODER_FOLDER [FILE...]\n", stderr);
    return 2;
  }
  // Comes before any file is built, because AddEncodedFiles runs the encoder.
  InstallTestHost();
  Files files{TilePartOverrides(), WithTilePartLengths()};
  for (const auto add :
       {AddEncodedFiles, AddProgressions, AddCodingStyles, AddRegionStreams, AddHeaderBoxes, AddJpxBoxes}) {
    add(files);
  }
  for (int i = 3; i < argc; ++i) files.push_back(ReadFile(argv[i]));

  SeedWriter writer;
  for (const Bytes& file : files) writer.WriteDecoderSeeds(argv[1], file);
  writer.WriteEncoderSeeds(argv[2]);
}
