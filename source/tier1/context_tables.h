// The significance and sign contexts of ISO/IEC 15444-1 Tables D.1 to D.3, for both directions of the block coder.
#pragma once

#include <array>

// The bits of an index into the significance tables: which samples of the 3 x 3 neighbourhood are significant.
enum Neighbour : unsigned int {
  kNeighbourSouthEast = 1U << 0,
  kNeighbourEast = 1U << 1,
  kNeighbourNorthEast = 1U << 2,
  kNeighbourSouth = 1U << 3,
  kNeighbourSelf = 1U << 4,  // Has no effect on the entry.
  kNeighbourNorth = 1U << 5,
  kNeighbourSouthWest = 1U << 6,
  kNeighbourWest = 1U << 7,
  kNeighbourNorthWest = 1U << 8,
};

// An index into the sign table keeps these four bits of the significance index. The bit below each tells whether that
// neighbour is negative, and counts only if it is significant.
inline constexpr unsigned int kSignNeighbours = kNeighbourWest | kNeighbourNorth | kNeighbourSouth | kNeighbourEast;

using SignificanceTable = std::array<unsigned int, 512>;
using SignTable = std::array<unsigned int, 256>;

// Contexts 0 to 8. LH bands use the LL table.
extern const SignificanceTable SignificanceContext_LL;
extern const SignificanceTable SignificanceContext_HL;
extern const SignificanceTable SignificanceContext_HH;

// Context (9 to 13) * 2 + the bit by which the sign is XORed.
extern const SignTable SignContext;

// The table of a band: 0 LL, 1 HL, 2 LH, 3 HH.
const unsigned int* SignificanceTableFor(int orientation);
