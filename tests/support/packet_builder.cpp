// The packets of a built stream, in the order of the loops of ISO/IEC 15444-1 B.12.1 as they are written there.
#include <algorithm>
#include <random>
#include <tuple>

#include "base/numeric.h"
#include "geometry/image_geometry.h"
#include "markers/markers.h"
#include "support/stream_builder.h"
#include "transform/band_table.h"

namespace {

// Fills bytes from the top bit down. After a 0xFF byte the next one carries seven bits below a
// zero, so the header cannot imitate a marker.
class HeaderBits {
 public:
  void Put(uint32_t value, int count = 1) {
    while (count-- > 0) {
      if (mFree == 0) {
        // Putting eight ones and then a single 1 gives FF 40: the new byte starts at bit 6.
        mFree = !mBytes.empty() && mBytes.back() == 0xFF ? 7 : 8;
        mBytes.push_back(0);
      }
      mBytes.back() |= (value >> count & 1) << --mFree;
    }
  }
  // Needs at least one earlier Put, as back() is undefined on an empty vector. A header may not
  // end in 0xFF, hence the extra zero byte.
  Bytes Finish() const { return mBytes.back() == 0xFF ? mBytes + Bytes{0} : mBytes; }

 private:
  Bytes mBytes;
  int mFree = 0;
};

// Each node holds the least value of the leaves below it. All Set calls must come before the first
// Write, which sends these minima.
class TagTree {
 public:
  void Set(int x, int y, int value) {
    mTop = std::max(mTop, LeftMostOne(std::max(x, y)));
    // Fills levels beyond the present mTop too, because a later leaf may still raise it.
    for (int level = 0; level < 16; ++level) {
      int& least = mNodes[{level, x >> level, y >> level}].value;
      least = std::min(least, value);
    }
  }
  // Tells the leaf's value if it lies below `limit`, else that it does not.
  void Write(HeaderBits& bits, int x, int y, int limit) {
    // Goes from the root to the leaf and carries the bound down, since no child lies below its
    // parent's minimum. Nodes remember what was told, so a later call with a higher limit just
    // continues. A lone leaf of value 2 yields 0, 0 and 1 for the limits 1, 2 and 3.
    for (int level = mTop, bound = 0; level >= 0; --level) {
      Node& node = mNodes[{level, x >> level, y >> level}];
      node.bound = std::max(node.bound, bound);
      while (!node.told && node.bound < limit) {
        node.told = node.bound == node.value;
        bits.Put(node.told);
        node.bound += !node.told;
      }
      bound = node.bound;
    }
  }

 private:
  struct Node {
    int value = INT32_MAX;
    int bound = 0;
    bool told = false;
  };
  std::map<std::tuple<int, int, int>, Node> mNodes;
  int mTop = 0;
};

// sent and lblock carry over from one packet to the next, so a block's layers have to be written
// in order.
struct Block {
  int x;
  int y;
  std::vector<Bytes> passes;
  std::vector<int> layerEnds;  // The passes up to the end of each layer.
  int sent = 0;
  int lblock = 3;
};

struct BandPart {
  std::vector<Block> blocks;
  TagTree inclusion;
  TagTree zeroPlanes;
};

struct Precinct {
  std::vector<BandPart> parts;
  int nextLayer = 0;
};

// Passes get far too few bytes as well as too many, so that no layer's end can be trusted.
void AddBlock(BandPart& part, const StreamSpec& spec, int planes, int x, int y, int area, unsigned seed) {
  std::minstd_rand random(seed);
  // The first outputs of this generator follow the seed closely, and neighbouring blocks can have
  // similar seeds.
  random.discard(3);
  const int zeroPlanes = random() % 2;
  // The first coded plane has one pass and each further one three. With 8 planes and 1 of them
  // zero, that is 3 * 7 - 2 = 19 passes, less up to 2. planes must be at least 3 to keep the count
  // positive.
  Block block{x, y, std::vector<Bytes>(3 * (planes - zeroPlanes) - 2 - random() % 3), {}};
  for (Bytes& pass : block.passes) {
    pass.resize(random() % 4 == 0 ? 0 : random() % (area / spec.samplesPerByte + 2));
    // Yields 0 to 0xFE, so the body holds no 0xFF that could begin a marker.
    for (uint8_t& byte : pass) byte = random() % 0xFF;
  }
  const int count = static_cast<int>(block.passes.size());
  for (int layer = 1; layer < spec.layers; ++layer)
    block.layerEnds.push_back(std::min<int>(random() % (count + 2), count));
  // The largest end, so it stays last after sorting. The extra passes are empty.
  block.layerEnds.push_back(count + spec.extraPasses);
  block.passes.resize(count + spec.extraPasses);
  std::sort(block.layerEnds.begin(), block.layerEnds.end());
  // Repeating the previous end makes these layers add nothing. filledLayers must be at least 1, as
  // the entry before it is read.
  for (int layer = spec.filledLayers; layer < spec.layers; ++layer) block.layerEnds[layer] = block.layerEnds[layer - 1];
  if (spec.mergeLayers) block.layerEnds = {block.layerEnds.back()};

  // The number of layers that end at 0 is the index of the first that includes the block: ends of
  // 0, 0 and 5 give 2.
  part.inclusion.Set(x, y, std::count(block.layerEnds.begin(), block.layerEnds.end(), 0));
  part.zeroPlanes.Set(x, y, zeroPlanes);
  part.blocks.push_back(std::move(block));
}

// With bypass alone, passes 0 to 9 form one segment, 10 and 11 the next, 12 one of its own, then
// 13 and 14 together.
bool StartsSegment(int style, int pass) {
  return (style & kBlockStyleTerminateEachPass) || ((style & kBlockStyleBypass) && pass >= 10 && pass % 3 != 2);
}

// Takes 1 to 164 passes. Each code stops short of the all-ones suffix that leads into the next
// longer one: 5 is 1110, while 6 is 1111 00000.
void WriteNumPasses(HeaderBits& bits, int count) {
  if (count <= 2) return count == 1 ? bits.Put(0) : bits.Put(2, 2);
  if (count <= 5) return bits.Put(0xC | (count - 3), 4);
  return count <= 36 ? bits.Put(0x1E0 | (count - 6), 9) : bits.Put(0xFF80 | (count - 37), 16);
}

void WriteContribution(HeaderBits& bits, Bytes& body, Block& block, int end, int style) {
  WriteNumPasses(bits, end - block.sent);
  std::vector<std::pair<int, int>> pieces;  // Passes and bytes.
  for (int pass = block.sent; pass < end; ++pass) {
    if (pass == block.sent || StartsSegment(style, pass)) pieces.emplace_back();
    pieces.back() = {pieces.back().first + 1, pieces.back().second + block.passes[pass].size()};
    body = std::move(body) + block.passes[pass];
  }
  // One run of ones serves all pieces, so lblock must suit the most demanding before any length is
  // written. With lblock 3, a piece of 3 passes and 40 bytes has 3 + 2 - 1 = 4 bits but needs 6:
  // two ones go out and lblock becomes 5.
  for (const auto& [passes, length] : pieces) {
    for (; block.lblock + LeftMostOne(passes) - 1 < LeftMostOne(length); ++block.lblock) bits.Put(1);
  }
  bits.Put(0);
  for (const auto& [passes, length] : pieces) bits.Put(length, block.lblock + LeftMostOne(passes) - 1);
  block.sent = end;
}

// One writer must run all progressions of a tile, because mPrecincts remembers which layers are
// out. It keeps a reference to the spec, which has to outlive it.
class TileWriter {
 public:
  TileWriter(const StreamSpec& spec, int tile) : mSpec(spec) {
    const JP2KRect& first = spec.firstTile;
    // For an image ending at 250 and tiles of 100 from 0, across is 3, so tile 4 lies in column 1,
    // row 1.
    const int across = CeilDiv(spec.image.x1 - first.x0, Width(first));
    const int x = first.x0 + tile % across * Width(first);
    const int y = first.y0 + tile / across * Height(first);
    mBox = Intersection(spec.image, {x, y, x + Width(first), y + Height(first)});
  }

  void Run(ProgressionSpec range) {
    range.layerEnd = std::min(range.layerEnd, mSpec.mergeLayers ? 1 : mSpec.layers);
    range.levelEnd = std::min(range.levelEnd, mSpec.coding.levels + 1);
    range.componentEnd = std::min<int>(range.componentEnd, mSpec.components.size());
    // Indexed by the progression order, outermost loop first; a position is the two loops y and x.
    static constexpr const char* kLoops[] = {"lrcyx", "rlcyx", "ryxcl", "yxcrl", "cyxrl"};
    Loop(kLoops[range.order], range);
  }

  std::vector<CodedPacket> packets;

 private:
  // Each depth takes one letter and loops over a member variable, which Visit reads once the
  // letters run out.
  void Loop(const char* loops, const ProgressionSpec& range) {
    if (*loops == 0) return Visit();
    const auto over = [&](int& variable, int first, int end) {
      for (variable = first; variable < end; ++variable) Loop(loops + 1, range);
    };
    if (*loops == 'l') over(mLayer, 0, range.layerEnd);
    if (*loops == 'r') over(mLevel, range.firstLevel, range.levelEnd);
    if (*loops == 'c') over(mComponent, range.firstComponent, range.componentEnd);
    if (*loops == 'y') over(mY, mBox.y0, mBox.y1);
    if (*loops == 'x') over(mX, mBox.x0, mBox.x1);
  }

  JP2KRect ComponentBox() const {
    return SubSampled(mBox, mSpec.components[mComponent].dx, mSpec.components[mComponent].dy);
  }

  void Visit() {
    const ComponentSpec& component = mSpec.components[mComponent];
    const CodingSpec& coding = mSpec.CodingOf(mComponent);
    const int reduction = coding.levels - mLevel;
    // Visit sees every point of the tile, so this cheaply drops those that are neither on a
    // precinct's grid line nor on the tile's edge.
    if (mX % (component.dx << (coding.ppx + reduction)) != 0 && mX != mBox.x0) return;
    if (mY % (component.dy << (coding.ppy + reduction)) != 0 && mY != mBox.y0) return;
    const JP2KRect box = Reduced(ComponentBox(), reduction);
    const auto starts = [&](int at, int step, int exponent, int edge) {
      // The second case is a tile edge that cuts into a precinct. With an edge at 1021, a
      // reduction of 2 and exponent 8, box.x0 is 256, a precinct boundary, so the packet waits for
      // 1024.
      return at % (step << (exponent + reduction)) == 0 || (edge % (1 << exponent) != 0);
    };
    if (IsEmpty(box) || !starts(mX, component.dx, coding.ppx, box.x0) ||
        !starts(mY, component.dy, coding.ppy, box.y0)) {
      return;
    }
    const int column = CeilDiv(mX, component.dx << reduction) >> coding.ppx;
    const int row = CeilDiv(mY, component.dy << reduction) >> coding.ppy;
    Precinct& precinct = mPrecincts[{mComponent, mLevel, column, row}];
    // Lets each packet out once and in layer order, even where progressions overlap.
    if (precinct.nextLayer != mLayer) return;
    if (mLayer == 0) Fill(precinct, column, row);
    packets.push_back({mComponent, mLevel, mLayer, WritePacket(precinct)});
  }

  void Fill(Precinct& precinct, int column, int row) const {
    const CodingSpec& coding = mSpec.CodingOf(mComponent);
    const int planes = mSpec.bitPlanes + (mComponent == 0 ? mSpec.roiShift : 0);
    for (int band = FirstBandOf(mLevel); band < NumBands(mLevel); ++band) {
      // Bands other than 0 have half the resolution's size, so their precinct exponents are one
      // less: 7 gives 128 samples for band 0 and 64 for the others.
      const JP2KRect rect = CellRect(BandRect(ComponentBox(), coding.levels, band), column, row,
                                     coding.ppx - (band > 0), coding.ppy - (band > 0));
      if (IsEmpty(rect)) continue;
      BandPart& part = precinct.parts.emplace_back();
      const JP2KRect cells = CellsTouched(rect, coding.xcb, coding.ycb);
      for (int y = cells.y0; y < cells.y1; ++y) {
        for (int x = cells.x0; x < cells.x1; ++x) {
          const JP2KRect cell = CellRect(rect, x, y, coding.xcb, coding.ycb);
          // Depends on place, band and component but not on the order of visits, so reordering the
          // progression leaves the block data unchanged.
          const unsigned seed = 1 + ((cell.y0 * 1009U + cell.x0) * 101 + band) * 7919 + mComponent * 104729;
          AddBlock(part, mSpec, planes, x - cells.x0, y - cells.y0, static_cast<int>(Area(cell)), seed);
        }
      }
    }
  }

  Bytes WritePacket(Precinct& precinct) const {
    const int layer = precinct.nextLayer++;
    const bool isEmpty = layer >= mSpec.filledLayers;
    HeaderBits bits;
    Bytes body;
    bits.Put(!isEmpty);
    for (BandPart& part : precinct.parts) {
      for (Block& block : part.blocks) {
        if (isEmpty) break;
        const int end = block.layerEnds[layer];
        // Until its first contribution a block is announced through the tag tree; after that a
        // single bit suffices.
        block.sent == 0 ? part.inclusion.Write(bits, block.x, block.y, layer + 1) : bits.Put(end > block.sent);
        if (end == block.sent) continue;
        if (block.sent == 0) part.zeroPlanes.Write(bits, block.x, block.y, INT32_MAX);
        WriteContribution(bits, body, block, end, mSpec.CodingOf(mComponent).style);
      }
    }
    if (!mSpec.markers) return bits.Finish() + body;
    // packets does not hold this packet yet, so its size is the packet's index within the tile.
    return Field(kMarkerSOP, 2) + Field(4, 2) + Field(packets.size(), 2) + bits.Finish() + Field(kMarkerEPH, 2) + body;
  }

  const StreamSpec& mSpec;
  JP2KRect mBox;
  std::map<std::tuple<int, int, int, int>, Precinct> mPrecincts;
  int mLayer = 0;
  int mLevel = 0;
  int mComponent = 0;
  int mY = 0;
  int mX = 0;
};

}  // namespace

std::vector<CodedPacket> TilePackets(const StreamSpec& spec, int tile) {
  TileWriter writer(spec, tile);
  if (spec.progressions.empty()) writer.Run({0, 0, kMaxLayers, kMaxResolutions, INT32_MAX, spec.order});
  for (const ProgressionSpec& progression : spec.progressions) writer.Run(progression);
  // The move is needed because a member of a local object would otherwise be copied.
  return std::move(writer.packets);
}
