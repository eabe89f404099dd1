// Operations of a decoder that the library itself never calls.
#include <algorithm>

#include "decoder/decode_tree.h"
#include "image/image.h"
#include "image/tile_component.h"

// The precinct of a resolution that holds a point of the canvas.
int IJP2KTileComponent::FindNextPrecinctIndex(int x, int y, int level) const {
  // A point is passed as a rectangle whose two corners coincide; only the first corner is used
  // below.
  const JP2KRect point{x, y, x, y};
  const JP2KRect place =
      mTileGeometry->MapCanvasCoordRectToLowerResComponentRect(&point, mDecodeParams->coding->levels, level);
  const JP2KBlk& grid = mResolutions[level].mGrid;
  // The shifts give the precinct's row and column on a grid that starts at 0, from which the
  // resolution's first ones are taken. With exponents 7, place (600, 300), firstRow 1, firstColumn
  // 2 and numX 4: row 2 - 1 = 1, column 4 - 2 = 2, index 6. Nothing checks the range here, so the
  // point must lie inside the resolution.
  return ((place.y0 >> grid.yExp) - grid.firstRow) * grid.numX + (place.x0 >> grid.xExp) - grid.firstColumn;
}

// About the bytes that the decode tree takes up to a resolution.
int IJP2KTileComponent::FindStateMemoryRequiredForDecode(int level) {
  // Each of the two tag trees has fewer inner nodes than leaves.
  constexpr int64_t kBytesPerCodeBlk = sizeof(__codeblkdecinfo__) + 4 * sizeof(TagTreeNode);
  const __codingparams__& coding = *mDecodeParams->coding;
  // More than a query: the call also makes this the target resolution.
  mTargetResLevel = level;

  int64_t bytes = 0;
  for (int current = 0; current <= level; ++current) {
    JP2KResolution resolution{};
    // Set up without bands, just to learn the number of precincts.
    resolution.InitJP2KResolution(current, mTileGeometry->box, nullptr, mDecodeParams);
    const int64_t numPrecincts = resolution.GetNumPrecincts();
    bytes += sizeof(JP2KResolution) + numPrecincts * sizeof(JP2KPrecinct);
    for (int band = FirstBandOf(current); band < NumBands(current); ++band) {
      const JP2KRect rect = BandRect(mTileGeometry->box, coding.levels, band);
      const int64_t numCells = Area(CellsTouched(rect, coding.codeBlockWidthExp, coding.codeBlockHeightExp));
      bytes += sizeof(tag_SubBand) + sizeof(JP2KSb) + numPrecincts * sizeof(JP2KSbPrecinct);
      // Each precinct has code-blocks of its own, so where precincts are smaller than code-blocks
      // their number is the better estimate: 6 cells and 8 precincts count as 8.
      bytes += std::max(numCells, numPrecincts) * kBytesPerCodeBlk;
    }
  }
  // The sum is limited while still 64 bits wide, before it is narrowed to int.
  return static_cast<int>(std::min(bytes, kMaxAllocation));
}

// ---- Ranges of samples ----

namespace {

// Levels run from 0 to mMaxRes inclusive, so each array needs mMaxRes + 1 entries.
bool HoldsRange(const IJP2KTileComponent& tileComponent, int level) {
  return tileComponent.mDynRangeMin != nullptr && tileComponent.mDynRangeMax != nullptr && level >= 0 &&
         level <= tileComponent.mParentImage->mMaxRes;
}

}  // namespace

int IJP2KTileComponent::SaveDynRange(int level, float min, float max) {
  if (!HoldsRange(*this, level)) return kJP2KInvalidArgument;
  mDynRangeMin[level] = min;
  mDynRangeMax[level] = max;
  return kJP2KOk;
}

int IJP2KTileComponent::GetDynRange(int level, float* min, float* max) const {
  // On failure neither output is written.
  if (!HoldsRange(*this, level) || min == nullptr || max == nullptr) return kJP2KInvalidArgument;
  *min = mDynRangeMin[level];
  *max = mDynRangeMax[level];
  return kJP2KOk;
}

int IJP2KImage::GetDynRange(int tile, int component, int level, float* min, float* max) const {
  const IJP2KTileComponent* tileComponent = GetTileComponent(tile, component);
  return tileComponent != nullptr ? tileComponent->GetDynRange(level, min, max) : kJP2KInvalidArgument;
}

// ---- Reading the packet index ----

const int64_t* JP2KPktHdrLengthInfoAtTileCompLevel::GetPktOffsets(int level, int precinct) const {
  // The result points into the log, so it is valid no longer than the log's array.
  const PacketLog* log = GetPacketLog(level, precinct);
  return log != nullptr ? log->offsets : nullptr;
}

const int64_t* JP2KPktHdrLengthInfoAtTileCompLevel::GetPktOffsets(int level, int x, int y) const {
  return GetPktOffsets(level, RasterIndex(level, x, y));
}

const int* JP2KPktHdrLengthInfoAtTileCompLevel::GetPktHeaderLengths(int level, int precinct) const {
  const PacketLog* log = GetPacketLog(level, precinct);
  return log != nullptr ? log->headerLengths : nullptr;
}

const int* JP2KPktHdrLengthInfoAtTileCompLevel::GetPktHeaderLengths(int level, int x, int y) const {
  return GetPktHeaderLengths(level, RasterIndex(level, x, y));
}

int64_t JP2KPktHdrLengthInfoAtTileCompLevel::GetPktOffset(int level, int precinct, int layer) const {
  const PacketLog* log = GetPacketLog(level, precinct);
  // 0 is the answer for an unknown precinct or layer. A valid layer whose packet has not been met
  // gives what Offset returns, which is kPacketNotMet.
  return log != nullptr && HasLayer(layer) ? log->Offset(layer) : 0;
}

int64_t JP2KPktHdrLengthInfoAtTileCompLevel::GetPktOffset(int level, int x, int y, int layer) const {
  return GetPktOffset(level, RasterIndex(level, x, y), layer);
}

int JP2KPktHdrLengthInfoAtTileCompLevel::GetPktHdrLength(int level, int precinct, int layer) const {
  const PacketLog* log = GetPacketLog(level, precinct);
  // Here, too, an unknown precinct or layer gives 0.
  return log != nullptr && HasLayer(layer) ? log->HeaderLength(layer) : 0;
}

int JP2KPktHdrLengthInfoAtTileCompLevel::GetPktHdrLength(int level, int x, int y, int layer) const {
  return GetPktHdrLength(level, RasterIndex(level, x, y), layer);
}
