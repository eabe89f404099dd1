/*
 * Rebuilds the samples of one resolution level from the full plane of coefficients. RebuildBands
 * takes the level's bands in turn, pairs each code-block with its record, cuts the bit-planes that
 * the layers do not reach and writes the result into a smaller plane, on which the inverse
 * transform then runs. One running index links blocks to records, so the loops must follow the
 * order in which the records were stored.
 */
#include "encoder/partial_image.h"

#include <algorithm>
#include <type_traits>

#include "base/numeric.h"
#include "encoder/code_block_encoder.h"
#include "encoder/pcrd_info.h"
#include "jp2k/result.h"
#include "transform/wavelet53.h"
#include "transform/wavelet97.h"

namespace {

// The low bit-planes of a code-block of which no pass is written. One pass counts for its whole bit-plane.
int DroppedPlanes(const __codeblkencinfo__& record, int layers) {
  // Seven passes reach 1 + CeilDiv(6, 3) = 3 planes, and so do five, as a plane that is begun
  // counts whole. Of 8 planes, 5 are then dropped. With no pass at all, all 8 are.
  constexpr int kPassesPerPlane = 3;
  int passes = 0;
  for (int layer = 0; layer < layers; ++layer) passes += record.layers[layer].numPasses;
  // The first bit-plane has one pass.
  const int reached = passes == 0 ? 0 : 1 + CeilDiv(passes - 1, kPassesPerPlane);
  return record.numPlanes - reached;
}

// What is known of a coefficient's magnitude: its value, with so many low bits missing.
struct KnownMagnitude {
  int64_t value;
  int missingBits;
};

KnownMagnitude Truncate(int coded, int dropped, const MaxShiftScaling& scaling) {
  // In 64 bits the smallest int has a magnitude too, and the shift up further down has room.
  const int64_t magnitude = std::abs(int64_t{coded});
  const int64_t kept = magnitude >> dropped << dropped;
  // A magnitude that reaches above the shift belongs to the region. The uncut value is tested, so
  // that dropping planes cannot turn it into background. With regionUp 4 and 6 planes dropped, 180
  // is cut to 128 and gives 8 with 2 bits missing.
  if (magnitude >> scaling.regionUp != 0) return {kept >> scaling.regionUp, std::max(0, dropped - scaling.regionUp)};
  return {kept << scaling.backgroundDown, scaling.backgroundDown > 0 ? 0 : dropped};
}

// The sign is put back after the cut, so both signs go towards zero: without scaling and with 2
// planes dropped, -13 becomes -12, where shifting the negative number would give -16.
int Rebuild(int coefficient, int dropped, const MaxShiftScaling& scaling) {
  const auto magnitude = static_cast<int>(Truncate(coefficient, dropped, scaling).value);
  return coefficient < 0 ? -magnitude : magnitude;
}

// An irreversible coefficient goes to the middle of the values that its missing bits allow.
float Rebuild(float coefficient, int dropped, const MaxShiftScaling& scaling) {
  const KnownMagnitude known = Truncate(RoundToInt(coefficient), dropped, scaling);
  if (known.value == 0) return 0;
  // With 3 missing bits the range is 7, so a kept value of 40 becomes 43.5.
  const float range = static_cast<float>((int64_t{1} << known.missingBits) - 1);
  return std::copysign(static_cast<float>(known.value) + range / 2, coefficient);
}

// One band, in the plane of the coefficients and in the smaller one of the level.
template <class Sample>
struct BandCopy {
  void RebuildArea(const JP2KRect& area, int dropped, const MaxShiftScaling& scaling) const {
    for (ptrdiff_t y = area.y0 - rect.y0; y < area.y1 - rect.y0; ++y) {
      for (int x = area.x0 - rect.x0; x < area.x1 - rect.x0; ++x) {
        to[y * toStride + x] = Rebuild(from[y * fromStride + x], dropped, scaling);
      }
    }
  }

  JP2KRect rect;
  const Sample* from;
  int fromStride;
  Sample* to;
  int toStride;
};

template <class Sample>
void RebuildCodeBlocks(const BandCopy<Sample>& band, const JP2KRect& grid, const __codeblkencinfo__* record,
                       const PartialImageJob& job) {
  for (int row = grid.y0; row < grid.y1; ++row) {
    for (int column = grid.x0; column < grid.x1; ++column, ++record) {
      const JP2KRect block = CellRect(band.rect, column, row, job.codeBlockWidthExp, job.codeBlockHeightExp);
      band.RebuildArea(block, DroppedPlanes(*record, job.result->numLayerTotals), job.scaling);
    }
  }
}

template <class Sample>
void RebuildBands(const WaveletPlane<Sample>& out, const Sample* coefficients, const PartialImageJob& job) {
  const LockedBuffer<const __codeblkencinfo__> records(job.result != nullptr ? job.result->records : nullptr);
  int firstRecord = 0;
  for (int band = 0; band < NumBands(job.level); ++band) {
    const JP2KRect rect = BandRect(job.box, job.levels, band);
    const JP2KRect grid = CellsTouched(rect, job.codeBlockWidthExp, job.codeBlockHeightExp);
    if (IsEmpty(grid)) {
      // At least one side is 0, so the sum is the other side: a grid 3 wide and 0 high skips 3
      // records. The product would skip none, and later bands would read the wrong records.
      firstRecord += Width(grid) + Height(grid);  // Blank records for the direction that is not empty.
      continue;
    }
    // The band has the same size in both planes but its own offset and stride in each, since one
    // plane is laid out for all levels and the other for `level` of them.
    const BandCopy<Sample> copy{rect, coefficients + BandOffset(job.box, job.levels, band, Width(job.box)),
                                Width(job.box), out.data + BandOffset(out.box, out.levels, band, out.stride),
                                out.stride};
    if (job.result != nullptr) {
      RebuildCodeBlocks(copy, grid, &records[firstRecord], job);
    } else {
      copy.RebuildArea(rect, 0, job.scaling);
    }
    firstRecord += Width(grid) * Height(grid);
  }
}

template <class Sample>
int GeneratePartialImage(Sample* out, const Sample* coefficients, Sample* scratch, const PartialImageJob& job) {
  // With 5 levels and level 3 wanted, the box is halved twice and three inverse steps remain.
  const JP2KRect box = Reduced(job.box, job.levels - job.level);
  const WaveletPlane<Sample> plane{out, scratch, box, Width(box), job.level};
  RebuildBands(plane, coefficients, job);
  if constexpr (std::is_floating_point_v<Sample>) {
    InverseTransform97(plane, job.quantization);
  } else {
    InverseTransform53(plane);
  }
  return kJP2KOk;
}

}  // namespace

MaxShiftScaling::MaxShiftScaling(const IJP2KPCRDInfo& result, int levels) {
  if (!result.UsesMaxShift()) return;
  regionUp = result.roiShift;
  // With 12 bit-planes at most and a shift of 10, the background has gone down by 2.
  backgroundDown = std::max(0, FindMaxMb(result.exponents, result.guardBits, levels) - result.roiShift);
}

int GeneratePartialImage_53(int* out, const int* coefficients, int* scratch, const PartialImageJob& job) {
  return GeneratePartialImage(out, coefficients, scratch, job);
}

int GeneratePartialImage_97(float* out, const float* coefficients, float* scratch, const PartialImageJob& job) {
  return GeneratePartialImage(out, coefficients, scratch, job);
}
