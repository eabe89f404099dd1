/*
 * Checks how FindTilePart walks from SOT to SOT through a codestream and what the locator
 * remembers of it. Each case lays out small tile-parts of known size, so that an expected position
 * is a multiple of kLength. The cases cover order, false lengths, senseless SOTs, pipes and a host
 * that fails midway.
 */
#include "markers/tile_part_locator.h"

#include "markers/segments.h"
#include "support/fixture.h"

using namespace segments;

namespace {

using TilePartLocator = HostTest;

// 12 bytes of SOT segment, 2 of SOD and 6 of data.
constexpr int kLength = 20;

// The declared length may differ from the real 20 bytes. The data holds an SOP marker and ends in
// 0xFF, right before the 0xFF of a following SOT, so a search for markers must not pair those two
// bytes.
Bytes TilePart(int tile, uint8_t index, uint32_t declaredLength = kLength) {
  return Sot(tile, index, declaredLength) + U16(kMarkerSOD) + Bytes{0xFF, 0x91, 1, 2, 3, 0xFF};
}

// The tile-parts of two tiles.
struct TileParts : CachedInput {
  explicit TileParts(const Bytes& bytes, Kind kind = kFile) : CachedInput(bytes, kind) {
    // The bytes begin with an SOT, so the mark has to be set before anything is read.
    cache.MarkFirstSOTPos();
    cache.SetTileInfo(2, 1);
  }
  ~TileParts() {
    // Null for a pipe, which gets no locator.
    JP2KTPLoc* locator = cache.GetTPLoc();
    Destroy(locator);
  }

  // Where a tile-part is found; -1 if it is not.
  int64_t Find(int tile, int index) { return FindTilePart(tile, index, &cache) ? cache.GetCurPos() : -1; }
  uint32_t Length(int tile, int index) const {
    // Stays 0 if the locator gives no length, so 0 can also stand for a tile-part without a known
    // end.
    uint32_t length = 0;
    cache.GetTPLoc()->GetTPLen(tile, index, &length);
    return length;
  }
};

TEST_F(TilePartLocator, FindsTilePartsInAnyOrder) {
  // Tile-part 0 of tile 0 comes twice, at 0 and at 60, and the first one counts. The last declares
  // length 0 and is still found, at 4 * 20 = 80.
  TileParts parts(TilePart(0, 0) + TilePart(1, 1) + TilePart(1, 0) + TilePart(0, 0) + TilePart(0, 1, 0) +
                  U16(kMarkerEOC));
  EXPECT_EQ(parts.Find(0, 1), 4 * kLength);
  EXPECT_EQ(parts.Find(1, 0), 2 * kLength);
  EXPECT_EQ(parts.Find(1, 1), kLength);
  EXPECT_EQ(parts.Find(0, 0), 0);
  EXPECT_EQ(parts.Find(0, 2), -1);
  EXPECT_EQ(parts.Find(2, 0), -1);
  EXPECT_EQ(parts.Length(1, 0), kLength);
  EXPECT_EQ(parts.Length(0, 1), 0);
}

// Psot has 32 bits without a sign: a length with its top bit set leads nowhere like any other.
TEST_F(TilePartLocator, CorrectsAWrongLength) {
  // The lengths end inside the SOT segment, one byte early, inside the next tile-part or far
  // beyond the data. The first is corrected to 20 by the SOT that follows; the last has none after
  // it and gets 0.
  for (const uint32_t wrong :
       {1U, kLength - 1U, kLength + 10U, 0xFF90U, 0x7FFFFFFFU, 0x80000000U, 0xFFFFFFF0U, 0xFFFFFFFFU}) {
    TileParts parts(TilePart(0, 0, wrong) + TilePart(1, 0, wrong));
    EXPECT_EQ(parts.Find(1, 0), kLength) << wrong;
    EXPECT_EQ(parts.Length(0, 0), kLength) << wrong;
    EXPECT_EQ(parts.Length(1, 0), 0) << wrong;
  }
}

TEST_F(TilePartLocator, StopsAtAnSOTThatMakesNoSense) {
  // With two tiles, tile 2 is out of range. The walk ends there, so the valid tile-part behind it
  // stays unfound.
  TileParts parts(TilePart(0, 0) + TilePart(1, 0) + TilePart(2, 0) + TilePart(1, 1));
  EXPECT_EQ(parts.Find(1, 0), kLength);
  EXPECT_EQ(parts.Find(1, 1), -1);
}

TEST_F(TilePartLocator, FindsInAPipeOnlyWhatComesNext) {
  TileParts parts(TilePart(0, 0) + TilePart(1, 0), CachedInput::kPipe);
  // The failed search must leave the pipe where it was, or the next line could not find tile-part
  // 0 at position 0.
  EXPECT_EQ(parts.Find(1, 0), -1);
  EXPECT_EQ(parts.Find(0, 0), 0);
  EXPECT_EQ(parts.cache.GetTPLoc(), nullptr);
}

TEST_F(TilePartLocator, NeverTakesAFailingHostForAMissingTilePart) {
  // The first tile-part is twice the size of the cache, so the second lies outside what one
  // filling can hold.
  const int large = 2 * kCacheMaxSize;
  const Bytes bytes = Sot(0, 0, large) + Bytes(large - kSotSegmentSize) + TilePart(1, 0) + U16(kMarkerEOC);
  for (const bool failSeek : {false, true}) {
    for (long call = 1; call <= 4; ++call) {
      TileParts parts(bytes);
      (failSeek ? parts.stream.seek : gHost.allocation).FailAt(call);
      // With a failing call the search may throw or still succeed, but it must not return -1.
      Thrown([&] { EXPECT_EQ(parts.Find(1, 0), large); });
      gHost.allocation.Disarm();
      parts.stream.seek.Disarm();
      // The same locator has to work once the host does, so the failure must not leave a wrong
      // entry behind.
      EXPECT_EQ(parts.Find(1, 0), large);
    }
  }
}

}  // namespace
