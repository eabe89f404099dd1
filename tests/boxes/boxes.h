// Boxes spelled out by hand, and a file-format record read from them.
#pragma once

#include "boxes/box_reader.h"
#include "boxes/file_format.h"
#include "support/byte_io.h"

namespace boxes {

// Writes the length as given, even where it does not match the contents.
inline Bytes BoxOfLength(uint32_t length, const char* type, const Bytes& contents = {}) {
  return U32(length) + Ascii(type) + contents;
}
// The 8 covers the length and type fields: "<a/>" makes a box of 12.
inline Bytes Box(const char* type, const Bytes& contents = {}) {
  return BoxOfLength(contents.size() + 8, type, contents);
}

// 20 wide and 10 high.
inline Bytes Ihdr(int numComponents = 3, uint8_t depth = 7) {
  // Height goes before width, and `depth` is the number of bits less one, so 7 means 8 bits.
  return Box("ihdr", U32(10) + U32(20) + U16(numComponents) + Bytes{depth, 7, 1, 0});
}
inline Bytes Colr(uint32_t space, const Bytes& parameters = {}) {
  return Box("colr", Bytes{1, 0, 0} + U32(space) + parameters);
}
inline Bytes Labeled(const char* label, const char* xml) {
  return Box("asoc", Box("lbl ", Ascii(label)) + Box("xml ", Ascii(xml)));
}
inline Bytes Gml(const Bytes& further = {}) {
  return Box("asoc", Box("lbl ", Ascii("gml.data")) + Labeled("gml.root-instance", "<root/>") + further);
}
// A length of 0 means that the box reaches to the end of the file.
inline Bytes Codestream() { return BoxOfLength(0, "jp2c"); }

struct Format : JP2KFileFormat {
  Format() : JP2KFileFormat{} {}
  // The record owns what was read into it, and a copy would release the same memory twice.
  Format(const Format&) = delete;
  ~Format() { FreeFileFormatAsRead(this); }

  int Read(JP2KCStmCache* cache) {
    // Sets up the record that ReadFileFormat then fills.
    InitJP2KFileFormat(this);
    return ReadFileFormat(this, cache, nullptr);
  }
  // As a decoder reads: without seeking.
  int Read(const Bytes& bytes) {
    CachedInput input(bytes);
    input.cache.ResetSeekableFlag();
    return Read(&input.cache);
  }
};

template <class Block>
Bytes Contents(const Block& block) {
  return BytesAt(block.data, block.length);
}

}  // namespace boxes
