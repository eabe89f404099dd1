// Takes a file of the encoder apart into its marker segments and tile-parts, without the library's reader.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "markers/markers.h"
#include "support/host.h"

inline uint32_t BigEndianAt(const Bytes& bytes, size_t position, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes.at(position + i);
  return value;
}

// Where the first box of this type begins.
inline size_t BoxPosition(const Bytes& file, const std::string& type) {
  return std::search(file.begin(), file.end(), type.begin(), type.end()) - file.begin() - 4;
}

// What follows the header of the first box of this type.
inline Bytes BoxContents(const Bytes& file, const std::string& type) {
  const size_t position = BoxPosition(file, type);
  const size_t end = position + BigEndianAt(file, position, 4);
  return Bytes(&file.at(position + 8), &file.at(end - 1) + 1);
}

struct HeaderLayout {
  // Reads segments up to SOT or SOD, and returns where that marker stands.
  size_t Read(const Bytes& file, size_t position) {
    for (;;) {
      const uint32_t marker = BigEndianAt(file, position, 2);
      if (marker == kMarkerSOT || marker == kMarkerSOD) return position;
      const size_t end = position + kMarkerSize + BigEndianAt(file, position + kMarkerSize, 2);
      segments.emplace_back(marker, Bytes(&file.at(position + 4), &file.at(end)));
      position = end;
    }
  }

  // The parameters of each segment of a kind.
  std::vector<Bytes> All(uint32_t marker) const {
    std::vector<Bytes> found;
    for (const auto& [code, parameters] : segments) {
      if (code == marker) found.push_back(parameters);
    }
    return found;
  }
  Bytes Only(uint32_t marker) const { return All(marker).at(0); }
  // One byte of each.
  std::vector<int> Column(uint32_t marker, size_t offset) const {
    std::vector<int> values;
    for (const Bytes& parameters : All(marker)) values.push_back(parameters.at(offset));
    return values;
  }

  std::vector<std::pair<uint32_t, Bytes>> segments;
};

struct TilePartLayout : HeaderLayout {
  // No packet holds a marker code, so every FF 91 begins a segment.
  std::vector<int> SopNumbers() const {
    std::vector<int> numbers;
    for (size_t i = 0; i + kSopSegmentSize <= body.size(); ++i) {
      if (BigEndianAt(body, i, 2) != kMarkerSOP) continue;
      numbers.push_back(static_cast<int>(BigEndianAt(body, i + 4, 2)));
      i += kSopSegmentSize - 1;
    }
    return numbers;
  }

  int tile;
  int index;
  int count;
  Bytes body;
};

// Throws unless the tile-part lengths lead exactly to an EOC at the end of the file.
struct FileLayout {
  explicit FileLayout(const Bytes& file) {
    const size_t box = BoxPosition(file, "jp2c");
    boxLength = BigEndianAt(file, box, 4);
    bytesInBox = file.size() - box;
    size_t position = main.Read(file, box + 8 + kMarkerSize);
    while (position + kMarkerSize != file.size() || BigEndianAt(file, position, 2) != kMarkerEOC) {
      TilePartLayout& part = tileParts.emplace_back();
      part.tile = static_cast<int>(BigEndianAt(file, position + kIsotOffset, 2));
      part.index = file.at(position + kTPsotOffset);
      part.count = file.at(position + kTPsotOffset + 1);
      const size_t bodyStart = part.Read(file, position + kSotSegmentSize) + kMarkerSize;
      position += BigEndianAt(file, position + kPsotOffset, 4);
      part.body.assign(&file.at(bodyStart), &file.at(position));
    }
  }

  size_t boxLength;
  size_t bytesInBox;
  HeaderLayout main;
  std::vector<TilePartLayout> tileParts;
};
