// What the byte budgets and the size estimates share: the parts of a file besides the coded data of its colour
// channels.
#pragma once

#include <cstdint>

struct IJP2KImage;

inline constexpr int kTilePartHeaderBytes = 14;  // SOT and SOD.
inline constexpr int kNominalFixedBytes = 167;   // The boxes, the main header and EOC of a plain file.
inline constexpr int kNoByteBudget = -1;
inline constexpr int kSizeUnknown = -1;
inline constexpr int kFullQuality = 100;
inline constexpr float kUnknownPSNR = -1;

// The least that a byte budget gives the colour channels: a hundredth of their data, or a few bytes for each tile.
int MinimumColorBytes(const IJP2KImage& image);
// `bytes` as a rounded percentage of all data of the colour channels; 100 if they have none.
int PercentOfColorData(const IJP2KImage& image, int64_t bytes);

// The coded data of the extra channels that are written.
int WrittenExtraDataBytes(const IJP2KImage& image);
// The same with their packet headers and tile-parts, as far as the size queries know them.
int WrittenExtraStreamBytes(IJP2KImage& image);

// The boxes, the main header, the segments in the first tile-part of each tile, and EOC, as they will be written.
int64_t MeasureFixedBytes(IJP2KImage& image);
// SOT and SOD of all tile-parts, and SOP and EPH of all packets.
int64_t MarkerBytes(const IJP2KImage& image);
