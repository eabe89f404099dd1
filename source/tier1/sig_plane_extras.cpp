/*
 * Reads and sets single samples or stripe columns of a state plane, and builds context indices
 * from the units of three neighbouring columns. Find turns a row and a column into a unit and a
 * shift by way of the plane's layout, and the accessors differ only in the layout that they pass.
 * The context functions share Neighbourhood, whose result SignIndex combines with the signs.
 * Coordinates are not checked against the plane's size.
 */
#include "tier1/sig_plane_extras.h"

#include <algorithm>

#include "tier1/context_tables.h"
#include "tier1/plane_layouts.h"

namespace {

// The unit that holds a sample, and the sample's bit in it.
template <class Unit>
struct SamplePlace {
  Unit& unit;
  int shift;

  unsigned int Bit() const { return unit >> shift & 1; }
  // Only right for the top row of a stripe, as the shift goes down three more bits. Row 4 of a
  // 32-bit unit has shift 27, and 27 - 3 = 24 brings rows 4 to 7 to the bottom.
  unsigned int FourBits() const { return unit >> (shift - (kPatchRows - 1)) & kStripeRowsMask; }
  // The one has the unit's own type, since a plain int could not reach the upper rows of a 64-bit
  // unit.
  void Set() const { unit |= Unit{1} << shift; }
};

// Row 5 is in stripe 1. With 32-bit column units its shift is 24 + 2 = 26, and with a byte for
// each stripe it is 3 + 2 = 5 in the second byte.
template <class Layout, class Unit>
SamplePlace<Unit> Find(Layout layout, Unit* data, int y, int x) {
  const StripePlace stripe = Layout::template Locate<Unit>(y / kPatchRows);
  return {data[(x + 1) * layout.unitsPerColumn + stripe.unit], stripe.shift + (kPatchRows - 1 - y % kPatchRows)};
}

// The 3 x 3 bits around a row, which is counted from the top bit of the units.
template <class Unit>
unsigned int Neighbourhood(Unit west, Unit centre, Unit east, int row) {
  // Puts the row below the wanted one in bit 0. It is -1 for the last row of a unit, which has no
  // bit below it.
  const int shift = 8 * static_cast<int>(sizeof(Unit)) - 2 - row;
  unsigned int index = 0;
  for (const uint64_t column : {west, centre, east}) {
    // Widening to 64 bits makes the row above the top one read as zero. In the last row, the left
    // shift supplies a zero for the row below. West ends up in bits 8 to 6, the centre in 5 to 3
    // and east in 2 to 0, so the sample itself is bit 4.
    index = index << 3 | ((shift < 0 ? column << 1 : column >> shift) & 0b111);
  }
  return index;
}

// Each sign goes one bit below the significance of the same neighbour. Both indices must therefore
// belong to the same sample.
unsigned int SignIndex(unsigned int significant, unsigned int negative) {
  return (significant & kSignNeighbours) | (negative & kSignNeighbours) >> 1;
}

// The top bit of a stripe's byte is the row above the stripe.
constexpr int kRowsAboveStripe = 1;

}  // namespace

unsigned int GetBit(const __jp2ksigplane32__* plane, int y, int x) { return GetBit(plane, y, x, 1); }
unsigned int Get4Bit(const __jp2ksigplane32__* plane, int y, int x) { return Get4Bit(plane, y, x, 1); }
void SetBit(__jp2ksigplane32__* plane, int y, int x) { SetBit(plane, y, x, 1); }

void SetBit(__jp2ksigplane32__* plane, int y, int x, bool value) {
  if (value) SetBit(plane, y, x);
}

// Unlike the result of Get4Bit, `bits` is aligned to the top of the word: 0xF0000000 with y = 4
// sets 0x0F000000. Nothing masks it to four rows.
void Set4Bit(__jp2ksigplane32__* plane, unsigned int bits, int y, int x) { plane->data[x + 1] |= bits >> y; }

unsigned int GetBit(const __jp2ksigplane32__* plane, int y, int x, int units) {
  return Find(ColumnLayout{units}, plane->data, y, x).Bit();
}

unsigned int Get4Bit(const __jp2ksigplane32__* plane, int y, int x, int units) {
  return Find(ColumnLayout{units}, plane->data, y, x).FourBits();
}

void SetBit(__jp2ksigplane32__* plane, int y, int x, int units) { Find(ColumnLayout{units}, plane->data, y, x).Set(); }

unsigned int GetBit(const __jp2ksigplane64__* plane, int y, int x) {
  return Find(ColumnLayout{1}, plane->data, y, x).Bit();
}

unsigned int Get4Bit(const __jp2ksigplane64__* plane, int y, int x) {
  return Find(ColumnLayout{1}, plane->data, y, x).FourBits();
}

void SetBit(__jp2ksigplane64__* plane, int y, int x) { Find(ColumnLayout{1}, plane->data, y, x).Set(); }

// These three expect a byte for each stripe, with row 0 in bit 6. A plane packed by ColumnLayout
// has row 0 in bit 7 and would be misread.
unsigned int GetBit(const __jp2ksigplane8__* plane, int y, int x, int units) {
  return Find(StripeByteLayout{units}, plane->data, y, x).Bit();
}

unsigned int Get4Bit(const __jp2ksigplane8__* plane, int y, int x, int units) {
  return Find(StripeByteLayout{units}, plane->data, y, x).FourBits();
}

void SetBit(__jp2ksigplane8__* plane, int y, int x, int units) {
  Find(StripeByteLayout{units}, plane->data, y, x).Set();
}

void UpdateSignificanceState(signed char* values, int width, int height) {
  for (int i = 0; i < width * height; ++i) values[i] = std::clamp<signed char>(values[i], -1, 1);
}

void createSignificanceContext8(uint8_t west, uint8_t centre, uint8_t east, int row, unsigned int* index) {
  *index = Neighbourhood(west, centre, east, row);
}

// `row` counts within the stripe, 0 to 3. Row 3 becomes 4, and the bit below it is outside the
// stripe's rows, so the next stripe has no influence.
void createSignificanceContextCausal(uint8_t west, uint8_t centre, uint8_t east, int row, unsigned int* index) {
  createSignificanceContext8(west, centre, east, row + kRowsAboveStripe, index);
}

void createSignificanceContext64(uint64_t west, uint64_t centre, uint64_t east, uint64_t /*unused*/, int row,
                                 unsigned int* index) {
  *index = Neighbourhood(west, centre, east, row);
}

void createSignContext8(uint8_t west, uint8_t centre, uint8_t east, unsigned int significanceIndex, int row,
                        unsigned int* index) {
  *index = SignIndex(significanceIndex, Neighbourhood(west, centre, east, row));
}

// Takes three consecutive bytes as three columns, which holds only with one unit for each column.
// As column x starts at unit x + 1, its west neighbour is unit x.
void createSignContext8(const __jp2ksigplane8__* signs, int westUnit, unsigned int significanceIndex, int row,
                        unsigned int* index) {
  const uint8_t* west = signs->data + westUnit;
  createSignContext8(west[0], west[1], west[2], significanceIndex, row, index);
}

void createSignContextCausal(uint8_t west, uint8_t centre, uint8_t east, unsigned int significanceIndex, int row,
                             unsigned int* index) {
  createSignContext8(west, centre, east, significanceIndex, row + kRowsAboveStripe, index);
}

void createSignContext64(uint64_t west, uint64_t centre, uint64_t east, unsigned int significanceIndex,
                         uint64_t /*unused*/, int row, unsigned int* index) {
  *index = SignIndex(significanceIndex, Neighbourhood(west, centre, east, row));
}
