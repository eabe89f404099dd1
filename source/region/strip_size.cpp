// The memory that a tile-component needs for a strip, and the largest strip that a budget allows.
#include "region/strip_size.h"

#include <algorithm>

#include "decoder/block_grid.h"
#include "decoder/decode_params.h"
#include "image/image.h"
#include "region/band_mapping.h"

namespace {

// The memory model, in bytes. It decides the strip sizes that hosts see, so it does not follow the sizes of the
// records, and errs on the high side.
constexpr int kBytesPerComponent = 304;
constexpr int kBytesPerLevel = 704;
constexpr int kBytesPerPrecinct = 268;
constexpr int kBytesPerPrecinctLayer = 8;
constexpr int kBytesPerTagTreeNode = 24;
constexpr int kBytesPerCodeBlk = 156;
constexpr int kBytesPerCodeBlkLayer = 20;
constexpr int kBytesPerCodeBlkBitPlane = 12;
constexpr int kBytesPerActiveCodeBlk = 140;
constexpr int kCachesPerComponent = 2;
// A coefficient lies in its slot, in the plane that is synthesised, and in the scratch of that.
constexpr int kBytesPerCoefficient = 3 * sizeof(float);
constexpr int kSharedStatePlanes = 2;
constexpr int kStatePlanesPerCodeBlk = 3;

// A strip that is thinner than a code-block by more than this would decode little but its margins.
constexpr int kLargestShortfall = 5;

// One bit for each sample, in words of 32 rows, with three spare columns.
int StatePlaneBytes(const __codingparams__& coding) {
  constexpr int kRowsPerWord = 32;
  constexpr int kSpareColumns = 3;
  const int words = CeilDiv(1 << coding.codeBlockHeightExp, kRowsPerWord);
  return words * ((1 << coding.codeBlockWidthExp) + kSpareColumns) * static_cast<int>(sizeof(uint32_t));
}

JP2KImageDims SmallestPrecinctSize(const __codingparams__& coding) {
  JP2KImageDims smallest = PrecinctSizeOfBand(coding, 0);
  for (int level = 1; level <= coding.levels; ++level) {
    const JP2KImageDims size = PrecinctSizeOfBand(coding, FirstBandOf(level));
    smallest = {std::min(smallest.width, size.width), std::min(smallest.height, size.height)};
  }
  return smallest;
}

int64_t CountTagTreeNodes(int numPrecincts, int numCodeBlks) {
  if (numPrecincts == 0) return 0;
  int64_t nodes = 0;
  for (int count = CeilDiv(numCodeBlks, numPrecincts); count > 0; count /= 2) nodes += count;
  return nodes * numPrecincts;
}

// Sums over the bands.
struct BlockCount {
  int64_t columns;
  int64_t rows;
  int64_t blocks;

  void Add(int across, int down) {
    columns += across;
    rows += down;
    blocks += int64_t{across} * down;
  }
};

// The code-blocks of a tile-component up to a resolution level, with x and y exchanged if asked for.
class BlockCounter {
 public:
  BlockCounter(const JP2KRect& box, const __codingparams__& coding, int level, bool swapsAxes)
      : mCoding(coding),
        mBox(swapsAxes ? JP2KRect{box.y0, box.x0, box.y1, box.x1} : box),
        mNumBands(NumBands(std::min(level, coding.levels))),
        mSwapsAxes(swapsAxes) {
    SetBandRects(mBox, coding.levels, mBands);
  }

  const JP2KRect& Box() const { return mBox; }
  int NumBandsUsed() const { return mNumBands; }

  JP2KImageDims BlockSize(int band) const {
    const JP2KImageDims size = CodeBlkSizeOfBand(mCoding, band);
    return mSwapsAxes ? JP2KImageDims{size.height, size.width} : size;
  }

  // As if every band began at the corner of a code-block.
  BlockCount CountAligned() const {
    BlockCount count{};
    for (int band = 0; band < mNumBands; ++band) {
      const JP2KRect rect = RectOfBand(mBands[band]);
      count.Add(CeilDiv(Width(rect), BlockSize(band).width), CeilDiv(Height(rect), BlockSize(band).height));
    }
    return count;
  }

  BlockCount CountTouched(const JP2KRect& strip) const {
    JP2KRect regions[kMaxBands];
    MapImageCoordsToSubBandCoords(mCoding.levels, &strip, regions, mBands);
    BlockCount count{};
    for (int band = 0; band < mNumBands; ++band) {
      const JP2KRect rect = RectOfBand(mBands[band]);
      const JP2KImageDims size = BlockSize(band);
      JP2KRect range;
      FindBlksForRectDecode(&regions[band], size.width, size.height, 0, 0, &rect, &range);
      count.Add(Width(range), Height(range));
    }
    return count;
  }

 private:
  const __codingparams__& mCoding;
  JP2KRect mBox;
  int mNumBands;
  bool mSwapsAxes;
  tag_SubBand mBands[kMaxBands];
};

enum class Axis { kAcross, kDown };
enum class Piece { kFirst, kMiddle };

// Cuts a box into two, three, four ... equal pieces until one of them touches few enough code-blocks.
class StripSearch {
 public:
  StripSearch(const BlockCounter& counter, int64_t maxBlocks)
      : mCounter(counter), mMaxBlocks(maxBlocks), mStrip(counter.Box()), mSize{Width(mStrip), Height(mStrip)} {}

  bool Run() {
    const BlockCount all = mCounter.CountAligned();
    const int numBands = mCounter.NumBandsUsed();
    if (numBands >= (mMaxBlocks + 1) / 2 && all.blocks > numBands) return false;

    const auto fits = [&](const BlockCount& count) { return count.blocks <= mMaxBlocks; };
    // A row or a column of code-blocks through all the bands should leave room for a second one.
    const int64_t longestLine = std::max<int64_t>(mMaxBlocks / 2, numBands);
    if (all.columns <= longestLine) return fits(Touched()) || Divide(Axis::kDown, Piece::kFirst, fits);

    const auto isLow = [&](const BlockCount& count) { return count.rows <= longestLine; };
    if (!isLow(all) && !Divide(Axis::kDown, Piece::kMiddle, isLow)) return false;
    return fits(Touched()) || Divide(Axis::kAcross, Piece::kMiddle, fits);
  }

  JP2KImageDims Size() const { return mSize; }

 private:
  BlockCount Touched() const { return mCounter.CountTouched(mStrip); }

  template <class Accept>
  bool Divide(Axis axis, Piece piece, Accept accept) {
    const bool across = axis == Axis::kAcross;
    int& start = across ? mStrip.x0 : mStrip.y0;
    int& end = across ? mStrip.x1 : mStrip.y1;
    int& size = across ? mSize.width : mSize.height;
    const int thinnest = (across ? mCounter.BlockSize(0).width : mCounter.BlockSize(0).height) - kLargestShortfall;
    const int origin = start;
    const int length = size;

    for (int pieces = 2; pieces <= length; ++pieces) {
      size = CeilDiv(length, pieces);
      if (size < thinnest) return false;
      start = origin + (piece == Piece::kMiddle ? pieces / 2 * size : 0);
      end = std::min(start + size, origin + length);
      if (accept(Touched())) return true;
    }
    return false;
  }

  const BlockCounter& mCounter;
  int64_t mMaxBlocks;
  JP2KRect mStrip;  // The piece that stands for all of them.
  JP2KImageDims mSize;
};

}  // namespace

int64_t IJP2KTileComponent::EstimateConstMem(const StripPlanning& planning) const {
  const __codingparams__& coding = planning.coding;
  const JP2KImageDims precinct = SmallestPrecinctSize(coding);
  int64_t numPrecincts = 0;
  int64_t numCodeBlks = 0;
  int64_t numNodes = 0;
  for (int band = 0; band < NumBands(coding.levels); ++band) {
    const auto [x0, y0, x1, y1] = BandRect(mTileGeometry->box, coding.levels, band);
    const int precincts = CountNumSubBlks(x0, x1, y0, y1, precinct.width, precinct.height);
    const int blocks = CountNumSubBlks(x0, x1, y0, y1, 1 << coding.codeBlockWidthExp, 1 << coding.codeBlockHeightExp);
    numPrecincts += precincts;
    numCodeBlks += blocks;
    numNodes += CountTagTreeNodes(precincts, blocks);
  }

  const int perPrecinct = kBytesPerPrecinct + kBytesPerPrecinctLayer * coding.layers;
  const int perCodeBlk =
      kBytesPerCodeBlk + kBytesPerCodeBlkLayer * coding.layers + kBytesPerCodeBlkBitPlane * mTileGeometry->bitDepth;
  const int fixed = kBytesPerComponent + kBytesPerLevel * coding.levels + kCachesPerComponent * planning.cacheSize +
                    kSharedStatePlanes * StatePlaneBytes(coding);
  return fixed + numPrecincts * perPrecinct + std::max(numPrecincts, numCodeBlks) * perCodeBlk +
         numNodes * kBytesPerTagTreeNode;
}

// The largest of three stages: synthesis, the coding passes, and upsampling.
int IJP2KTileComponent::EstimateMemPerCodeBlk(const StripPlanning& planning) const {
  const int samples = SlotSizeOf(planning.coding);
  const int whileDecoding = samples * static_cast<int>(sizeof(float)) + kBytesPerActiveCodeBlk +
                            kStatePlanesPerCodeBlk * StatePlaneBytes(planning.coding);
  return std::max(
      {samples * kBytesPerCoefficient, whileDecoding, samples * mTileGeometry->XRsiz * mTileGeometry->YRsiz});
}

JP2KRect IJP2KTileComponent::EstimateSizeofRegionToDecode(const StripPlanning& planning, unsigned int budget,
                                                          int memPerCodeBlk) const {
  const BlockCounter counter(mTileGeometry->box, planning.coding, planning.level, planning.swapsAxes);
  StripSearch search(counter, budget / memPerCodeBlk);
  if (!search.Run()) return {};
  // A tile can be so small that a sub-sampled component has no sample in it.
  return {0, 0, mTileGeometry->XRsiz * std::max(search.Size().width, 1),
          mTileGeometry->YRsiz * std::max(search.Size().height, 1)};
}

int IJP2KTileComponent::FindNumCBlksForRegionDecode(const JP2KRect* rect, int level) const {
  const BlockCounter counter(mTileGeometry->box, MainHeaderCoding(), level, /*swapsAxes=*/false);
  const JP2KRect samples = mTileGeometry->MapStripToComponentRect(rect, level, mParentImage->GetMaxRes());
  return static_cast<int>(counter.CountTouched(samples).blocks);
}

const __codingparams__& IJP2KTileComponent::MainHeaderCoding() const {
  return *mParentImage->mComponentDecodeParams[mTileGeometry->component].coding;
}
