#include <filesystem>

#include "boxes/boxes.h"
#include "markers/segments.h"
#include "markers/tile_part_locator.h"
#include "support/fixture.h"

namespace {

using ConformanceHeaders = HostTest;

// Reads the boxes and all headers, and returns the first failure. The index must know every tile-part on the way.
int ReadAllHeaders(JP2KCStmCache* cache, bool hasBoxes) {
  boxes::Format format;
  if (hasBoxes) {
    if (const int result = format.Read(cache); result != kJP2KAtCodestream) return result;
  }
  segments::Header main;
  if (const int result = main.ReadMain(cache)) return result;
  cache->MarkFirstSOTPos();
  Scoped<JP2KTPLoc> locator;
  if (const int result = locator.InitJP2KTPLoc(kMaxTiles, cache, nullptr)) return result;

  while (!ReachedEOC(cache)) {
    const int64_t start = cache->GetCurPos();
    segments::Header header;
    if (const int result = header.ReadTilePart(cache, main)) return result;
    int64_t offset = 0;
    locator.GetTPOffset(header.tileIndex, header.tilePartIndex, &offset);
    EXPECT_EQ(offset, start);
    if (header.tilePartLength == 0) break;
    cache->seek(kJP2KSeekStart, start + header.tilePartLength);
  }
  return kJP2KOk;
}

TEST_F(ConformanceHeaders, AllParseUnlessPacketHeadersArePacked) {
  if (ConformanceFolder().empty()) GTEST_SKIP() << "JP2K_CONFORMANCE_DIR is not set";
  int numStreams = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ConformanceFolder())) {
    const std::filesystem::path& path = entry.path();
    const bool hasBoxes = path.extension() == ".jp2";
    if (!hasBoxes && path.extension() != ".j2k" && path.extension() != ".j2c") continue;
    SCOPED_TRACE(path.filename().string());
    const bool isPacked = path.stem() == "p1_06" || path.stem() == "g1_colr";
    CachedInput input(ReadFile(path));
    EXPECT_EQ(ReadAllHeaders(&input.cache, hasBoxes), isPacked ? kJP2KNotSupported : kJP2KOk);
    ++numStreams;
  }
  EXPECT_GT(numStreams, 0);
}

}  // namespace
