/*
 * Checks how FindConvexHull reduces the distortions and added bytes of coding passes to the cuts
 * worth making, and how FindOptimalRate turns such a hull and a slope lambda into a length. Build
 * keeps vertices in the fixture's pool, until StartPaging has set up bMgr to hold them in pages.
 * The destructor closes bMgr, which outlives the fixture.
 */
#include "encoder/convex_hull.h"

#include "base/block_allocator.h"
#include "base/scope_guards.h"
#include "buffers/buffer_manager.h"
#include "support/fixture.h"

namespace {

using Vertices = std::vector<std::pair<int, float>>;

class ConvexHullTest : public HostTest {
 protected:
  ConvexHullTest() { pool.InitJP2KBlkAllocator(1024, 8); }
  ~ConvexHullTest() override { bMgr.Die(); }

  tag_hull Build(const std::vector<double>& distortions, const std::vector<int>& increments, bool isRegion = false) {
    tag_hull hull{};
    hull.pool = &pool;
    FindConvexHull(distortions.data(), increments.data(), increments.size(), 0, &hull, nullptr, &minSlope, &maxSlope, 0,
                   0, isRegion);
    return hull;
  }

  void StartPaging(int pageSize) {
    bMgr.InitJP2KBufMgr(pageSize, &temporary, &gStreamProcs);
    bMgr.AddNewBufferType(kHullBuffer, 0, pageSize);
  }

  Scoped<JP2KBlkAllocator> pool;
  MemoryStream temporary;
  float minSlope = 1e12F;
  float maxSlope = 0;
};

TEST_F(ConvexHullTest, KeepsOnlyTheCutsWorthMaking) {
  // Increments add up to lengths. In the third case the pass to 10 gains 1 per byte and the next
  // one 3, so the cut at 10 goes.
  const struct {
    std::vector<double> distortions;
    std::vector<int> increments;
    Vertices expected;
  } cases[] = {
      {{50, 10}, {0, 10}, {{0, 50}, {10, 10}}},
      {{100, 60, 50, 20}, {0, 5, 0, 7}, {{0, 100}, {5, 50}, {12, 20}}},
      {{100, 90, 60, 59}, {0, 10, 10, 10}, {{0, 100}, {20, 60}, {30, 59}}},
      {{30, 20, 10, 5}, {0, 1, 1, 0}, {{0, 30}, {2, 5}}},
      // A steep last pass hides all those before it.
      {{100, 95, 92, 90, 0}, {0, 1, 1, 1, 1}, {{0, 100}, {4, 0}}},
  };
  for (const auto& test : cases) {
    const tag_hull hull = Build(test.distortions, test.increments);
    Vertices vertices;
    for (int i = 0; i < hull.count; ++i) {
      vertices.emplace_back(hull.pooledVertices[i].length, hull.pooledVertices[i].distortion);
    }
    EXPECT_EQ(vertices, test.expected);
  }
  // The bounds gather over all five builds: (60 - 59) / 10 = 0.1 in the third, 100 / 4 = 25 in the
  // last.
  EXPECT_FLOAT_EQ(minSlope, 0.1F);
  EXPECT_FLOAT_EQ(maxSlope, 25);
}

TEST_F(ConvexHullTest, LookUpsTakeTheSegmentsSteeperThanLambda) {
  // The slopes are 80 / 10 = 8, 20 / 10 = 2 and 0 for the last 3 bytes. A slope equal to lambda
  // does not count.
  tag_hull plain = Build({100, 20, 0, 0}, {0, 10, 10, 3});
  EXPECT_EQ(FindOptimalRate(&plain, 8, 4, false), 0);
  EXPECT_EQ(FindOptimalRate(&plain, 7.9F, 4, false), 10);
  EXPECT_EQ(FindOptimalRate(&plain, 0, 4, false), 20);
  EXPECT_EQ(FindOptimalRate(&plain, 100, 4, true), 23);
  EXPECT_EQ(FindOptimalRate(nullptr, 0, 4, true), 0);

  tag_hull region = Build({100, 20, 0, 0}, {0, 10, 10, 3}, true);
  EXPECT_EQ(FindOptimalRate(&region, 7.9F, 4, false), 20);
}

TEST_F(ConvexHullTest, HullsOutliveTheirPagesAndAFullManager) {
  StartPaging(2 * sizeof(tag_hull_vertex));
  std::vector<tag_hull> hulls;
  for (int length = 1; length <= 300; ++length) hulls.push_back(Build({9, 1}, {0, length}));
  EXPECT_EQ(hulls.front().pooledVertices, nullptr);
  EXPECT_NE(hulls.back().pooledVertices, nullptr);
  for (int length = 1; length <= 300; ++length) EXPECT_EQ(FindOptimalRate(&hulls[length - 1], 0, 1, false), length);
}

TEST_F(ConvexHullTest, AFailedTemporaryStreamIsNotMistakenForLackOfRoom) {
  StartPaging(2 * sizeof(tag_hull_vertex));
  // Two vertices fill a page, so the second hull needs room that only a write to the temporary
  // stream can make.
  Build({9, 1}, {0, 1});
  temporary.write.FailAt(1);
  EXPECT_NE(ThrownCode([&] { Build({9, 1}, {0, 2}); }), kJP2KOk);
}

}  // namespace
