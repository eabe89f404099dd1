// Moves the state of a code-block between its planes, of any layout, and the patches on which the passes work.
#pragma once

#include <algorithm>
#include <cstdint>

#include "tier1/patch_grid.h"
#include "tier1/sig_plane.h"

// Where a column keeps the four rows of a stripe, top row highest.
struct StripePlace {
  int unit;
  int shift;
};

// Stripes packed into bytes or words, from the top bit down.
struct ColumnLayout {
  static constexpr bool kIsCausal = false;
  int unitsPerColumn;

  template <class Unit>
  static constexpr StripePlace Locate(int stripe) {
    constexpr int kStripesPerUnit = 8 * sizeof(Unit) / kPatchRows;
    return {stripe / kStripesPerUnit, (kStripesPerUnit - 1 - stripe % kStripesPerUnit) * kPatchRows};
  }
};

// A byte for each stripe, with its rows in bits 6 to 3. In the significance and sign planes bit 7 repeats the row
// above.
struct StripeByteLayout {
  static constexpr bool kIsCausal = true;
  static constexpr int kRowAboveShift = 7;
  int unitsPerColumn;

  template <class Unit>
  static constexpr StripePlace Locate(int stripe) {
    return {stripe, kRowAboveShift - kPatchRows};
  }
};

// A plane has the top row of a stripe in its highest bit, and a patch in its lowest.
inline constexpr uint8_t kReversedRows[] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
inline constexpr unsigned int kStripeRowsMask = (1 << kPatchRows) - 1;

// Calls visit(patch, first unit of the patch, its number of columns, shift of the stripe within a unit).
template <class Layout, class Unit, class Visit>
void VisitPatchesOfPlane(Layout layout, Unit* data, PatchGrid& grid, Visit visit) {
  for (int stripe = 0; stripe < grid.Stripes(); ++stripe) {
    const StripePlace place = Layout::template Locate<Unit>(stripe);
    Patch* patch = grid.Stripe(stripe);
    for (int x = 0; x < grid.Width(); x += kPatchColumns) {
      visit(patch++, data + (x + 1) * layout.unitsPerColumn + place.unit, std::min(kPatchColumns, grid.Width() - x),
            place.shift);
    }
  }
}

constexpr bool HasFrame(PatchWord word) { return word == &Patch::significant || word == &Patch::negative; }

// Adds the bits of a plane to one word of every patch.
template <class Layout, class Plane>
void LoadPlane(Layout layout, const Plane& plane, PatchGrid& grid, PatchWord word) {
  VisitPatchesOfPlane(layout, plane.data, grid, [&](Patch* patch, const auto* units, int columns, int shift) {
    uint64_t samples = 0;
    for (int column = 0; column < columns; ++column) {
      const uint64_t rows = kReversedRows[units[column * layout.unitsPerColumn] >> shift & kStripeRowsMask];
      samples |= rows << SampleBit(column, 0);
    }
    if (HasFrame(word)) {
      grid.Publish(patch, word, samples);
    } else {
      patch->*word |= samples;
    }
  });
}

// Adds one word of every patch to the bits of a plane.
template <class Layout, class Plane>
void StorePlane(Layout layout, Plane& plane, PatchGrid& grid, PatchWord word) {
  VisitPatchesOfPlane(layout, plane.data, grid, [&](const Patch* patch, auto* units, int columns, int shift) {
    const uint64_t samples = patch->*word;
    for (int column = 0; samples != 0 && column < columns; ++column) {
      uint64_t rows = kReversedRows[samples >> SampleBit(column, 0) & kStripeRowsMask];
      if (Layout::kIsCausal) rows |= (samples >> SampleBit(column, -1) & 1) << kPatchRows;
      units[column * layout.unitsPerColumn] |= rows << shift;
    }
  });
}
