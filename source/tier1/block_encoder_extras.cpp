/*
 * Offers separate helpers around the coding passes: restarting and joining the output of three
 * encoders, measuring distortion sample by sample, and building table indices for a single sample.
 * The context helpers build on one another, as a sign index is made from a significance index and
 * a second index of the same layout taken over the signs. The rest share no state.
 */
#include "tier1/block_encoder_extras.h"

#include <cmath>
#include <initializer_list>

#include "base/scope_guards.h"
#include "stream/bit_writer.h"
#include "tier1/block_distortion.h"
#include "tier1/column_contexts.h"
#include "tier1/context_tables.h"
#include "tier1/mq_encoder.h"

namespace {

constexpr int kWindowRows = 3;

// Rows row - 1, row and row + 1 of a column word, the upper one highest.
unsigned int Window(unsigned int column, int row) {
  // Working in 64 bits keeps the top row when the word moves up, and rows outside the column read
  // as 0. With rows 0 and 1 set, row 0 gives binary 011 and row 1 gives 110.
  return static_cast<unsigned int>(uint64_t{column} << 1 >> (kColumnRows - 1 - row)) & ((1U << kWindowRows) - 1);
}

}  // namespace

void ReInitEncoders(JP2KArithEncoder* first, JP2KArithEncoder* second, JP2KArithEncoder* third) {
  for (JP2KArithEncoder* mq : {first, second, third}) {
    mq->ResetContexts();
    mq->InitArithEncoder();
  }
}

int concatenateEncodedStreams(const JP2KArithEncoder* first, const JP2KArithEncoder* second,
                              const JP2KArithEncoder* third, JP2KEncDataMgr* sink) {
  // Gathers the bytes apart from the sink, which may belong to one of the encoders. If it is the
  // first one's and holds A, it must end as A B C A; appending directly would read A back after B
  // and C had joined it.
  Scoped<JP2KEncDataMgr> joined;
  for (const JP2KArithEncoder* mq : {second, third, first}) {
    joined.SendBuffer(mq->GetDataMgr()->GetDataBuffer(), CheckedSize(mq->GetDataMgr()->GetBytesEncoded()));
  }
  return sink->SendBuffer(joined.GetDataBuffer(), CheckedSize(joined.GetBytesEncoded()));
}

void computeDistortionIteratively(const uint32_t* const* magnitudes, float* const* values,
                                  const __jp2ksigplane32__* /*visited*/, int plane, int width, int height,
                                  float* distortion, float weight, float step) {
  const float bit = std::ldexp(1.0F, plane);
  double change = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if ((magnitudes[y][x] >> plane & 1) == 0) continue;
      // This is (v - bit)^2 - v^2 for the whole part v of the value. For 13.4 in plane 3 it is 8 *
      // (8 - 26) = -144, the same as 25 - 169. The value then drops to 5.4, so planes have to be
      // taken from the top down.
      change += bit * (bit - 2.0 * std::trunc(values[y][x]));
      values[y][x] -= bit;
    }
  }
  *distortion += static_cast<float>(DistortionScale(weight, step) * change);
}

void computeDistortionForPass(const uint32_t* const* magnitudes, const __jp2ksigplane32__* visited, unsigned int plane,
                              unsigned int /*topPlane*/, unsigned int width, unsigned int height, double* distortion,
                              double* /*previous*/, float weight, float step, float offset, char pass) {
  double sum = 0;
  for (unsigned int y = 0; y < height; ++y) {
    for (unsigned int x = 0; x < width; ++x) {
      const bool hasBit = pass == 'C' || (visited->data[x + 1] & kTopRow >> y) != 0;
      // A sample that has its bit lacks only the planes below, any other lacks this plane too. The
      // 64-bit shift keeps plane 31 valid.
      const uint64_t lostBits = (uint64_t{1} << (hasBit ? plane : plane + 1)) - 1;
      const uint32_t magnitude = magnitudes[y][x];
      auto error = static_cast<double>(magnitude & lostBits);
      // Only a sample with a bit above the lost ones is significant to the decoder and gets the
      // offset. Magnitude 13 in plane 2 with offset 0.5 leaves 1 - 1.5 = -0.5 with its bit and 5 -
      // 3.5 = 1.5 without; magnitude 3 decodes to 0 and leaves 3.
      if (magnitude > lostBits) error -= offset * static_cast<double>(lostBits);
      sum += error * error;
    }
  }
  *distortion = DistortionScale(weight, step) * sum;
}

void createSignificanceContext(unsigned int west, unsigned int own, unsigned int east, int row, int /*column*/,
                               unsigned int* index) {
  *index = Window(west, row) << 2 * kWindowRows | Window(own, row) << kWindowRows | Window(east, row);
}

void createSignContext(unsigned int west, unsigned int own, unsigned int east, unsigned int significanceIndex, int row,
                       int column, unsigned int* index) {
  unsigned int negative = 0;
  // Puts the signs into the same layout as the significance. There the straight neighbours lie at
  // bits 7 (west), 5 (north), 3 (south) and 1 (east), so signs moved down by one fall on the even
  // bits between them.
  createSignificanceContext(west, own, east, row, column, &negative);
  *index = (significanceIndex & kSignNeighbours) | (negative & kSignNeighbours) >> 1;
}

void createSignContext(const __jp2ksigplane32__* significantSigns, unsigned int significanceIndex, int row, int column,
                       unsigned int* index) {
  // The word ahead of column 0 and the one after the last column are read as neighbours, so the
  // plane needs both.
  const uint32_t* own = significantSigns->data + column + 1;
  createSignContext(own[-1], own[0], own[1], significanceIndex, row, column, index);
}
