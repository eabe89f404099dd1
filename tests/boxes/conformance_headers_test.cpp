/*
 * Runs the box and header readers over a folder of conformance streams, first as they are and then
 * with random damage. Both tests go through ReadAllHeaders, which reads the boxes, the main header
 * and each tile-part header in file order, skipping the packet data between them. Without the
 * folder both tests are skipped.
 */
#include <filesystem>
#include <random>

#include "boxes/boxes.h"
#include "markers/segments.h"
#include "markers/tile_part_locator.h"
#include "support/fixture.h"

namespace {

using ConformanceHeaders = HostTest;

bool IsStream(const std::filesystem::path& path) {
  const auto extension = path.extension();
  return extension == ".jp2" || extension == ".j2k" || extension == ".j2c";
}

// Reads the boxes and all headers, and returns the first failure. The index must know every tile-part on the way,
// unless the stream is damaged.
int ReadAllHeaders(JP2KCStmCache* cache, bool hasBoxes, bool isDamaged = false) {
  // The record, the headers and the locator are all locals, so each early return below also
  // releases what was read so far.
  boxes::Format format;
  if (hasBoxes) {
    if (const int result = format.Read(cache); result != kJP2KAtCodestream) return result;
  }
  segments::Header main;
  if (const int result = main.ReadMain(cache)) return result;
  // The cache stands just behind the main header here, where the first tile-part begins; the
  // position is marked before the locator is set up on the same cache.
  cache->MarkFirstSOTPos();
  Scoped<JP2KTPLoc> locator;
  if (const int result = locator.InitJP2KTPLoc(kMaxTiles, cache, nullptr)) return result;

  while (!ReachedEOC(cache)) {
    // The tile-part length counts from this position, so it has to be taken before the header is
    // read.
    const int64_t start = cache->GetCurPos();
    segments::Header header;
    if (const int result = header.ReadTilePart(cache, main)) return result;
    int64_t offset = 0;
    locator.GetTPOffset(header.tileIndex, header.tilePartIndex, &offset);
    if (!isDamaged) {
      EXPECT_EQ(offset, start);
    }
    // A length of 0 means that the tile-part runs to the end of the stream, so none can follow.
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
    if (!IsStream(path)) continue;
    const bool hasBoxes = path.extension() == ".jp2";
    SCOPED_TRACE(path.filename().string());
    // These two streams are expected to be refused, and any other result for them fails the test.
    const bool isPacked = path.stem() == "p1_06" || path.stem() == "g1_colr";
    CachedInput input(ReadFile(path));
    EXPECT_EQ(ReadAllHeaders(&input.cache, hasBoxes), isPacked ? kJP2KNotSupported : kJP2KOk);
    ++numStreams;
  }
  // Keeps a folder without streams from passing as a success.
  EXPECT_GT(numStreams, 0);
}

// Bytes of the boxes and headers overwritten with values that make lengths and counts extreme, and files cut short.
TEST_F(ConformanceHeaders, DamagedHeadersNeitherOverrunNorLeak) {
  if (ConformanceFolder().empty()) GTEST_SKIP() << "JP2K_CONFORMANCE_DIR is not set";
  // The fixed seed repeats the same random sequence in each run over the same files.
  std::mt19937 random(2026);
  for (const auto& entry : std::filesystem::directory_iterator(ConformanceFolder())) {
    const std::filesystem::path& path = entry.path();
    if (!IsStream(path)) continue;
    const bool hasBoxes = path.extension() == ".jp2";
    const Bytes original = ReadFile(path);
    // Damage stays near the start, where the headers are; a file with boxes gets a longer span.
    const size_t span = std::min<size_t>(original.size(), hasBoxes ? 4000 : 600);
    for (int i = 0; i < 100; ++i) {
      Bytes bytes = original;
      for (int n = 1 + random() % 4; n > 0; --n) {
        const uint8_t values[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, static_cast<uint8_t>(random())};
        bytes[random() % span] = values[random() % std::size(values)];
      }
      if (random() % 3 == 0) bytes.resize(1 + random() % bytes.size());
      {
        CachedInput input(bytes);
        // Result and exception are both dropped, since a damaged file may fail in any way as long
        // as nothing is left behind.
        Thrown([&] { ReadAllHeaders(&input.cache, hasBoxes, /*isDamaged=*/true); });
      }
      ASSERT_EQ(Leftovers(), "") << path.filename() << ", damage " << i;
    }
  }
}

}  // namespace
