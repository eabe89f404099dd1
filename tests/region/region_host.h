// A host's side of region decoding, and the rule that it is held to: the strips cover the region once, with the samples
// of the whole-tile decode.
#pragma once

#include <functional>
#include <map>

#include "geometry/image_geometry.h"
#include "support/codec.h"
#include "support/fixture.h"
#include "support/stream_builder.h"

inline constexpr JP2KRect kEverything{0, 0, INT32_MAX, INT32_MAX};
inline constexpr JP2KImageOrientation kOrientations[] = {kJP2KUpright, kJP2KTurn90, kJP2KTurn180, kJP2KTurn270};

struct Strip {
  int result;
  JP2KRect rect;
  Picture samples;
};

class RegionHost : public TestDecoder {
 public:
  explicit RegionHost(const Bytes& file) : TestDecoder(file) { Open(); }

  const IJP2KImageGeometry& Geometry() const { return *JP2KImageGetGeometryParams(image.get()); }
  void SetOrientation(JP2KImageOrientation orientation) { JP2KImageSetOrientationForDecode(image.get(), orientation); }
  bool Completed() const { return JP2KImageCompletedDecoding(image.get()); }

  JP2KImageDims Estimate(int level, unsigned int budget, const JP2KRect& region = kEverything) {
    return JP2KImageEstimateSizeofRegionToDecode(image.get(), level, budget, region);
  }

  // Starts a region with about the smallest budget that yields strips, and `spare` bytes for each component besides.
  JP2KImageDims Start(int level, const JP2KRect& region = kEverything, unsigned int spare = 0) {
    unsigned int budget = 400000 * components();
    while (Estimate(level, budget + spare * components(), region).width == 0) {
      budget += budget / 400;
      ThrowUnlessOk(budget < INT32_MAX ? kJP2KOk : kJP2KOverflow);
    }
    return Estimate(level, budget + spare * components(), region);
  }

  Strip Next(int level) {
    const auto pixels = Own(JP2KImageDataCreate(), JP2KImageDataDestroy);
    Strip strip{};
    strip.result = JP2KImageDecodeImageRegion(image.get(), level, bits, FullRange(bits), 0,
                                              planar ? nullptr : pixels.get(), &strip.rect);
    if (IsEmpty(strip.rect)) return strip;
    strip.samples = planar ? OutputPlanes(TileOf(strip, level), bits)
                           : SamplesOf(pixels.get(), JP2KImageGetNumColorChannels(image.get()), bits);
    return strip;
  }

  // Where a strip lies in the upright picture of its level.
  JP2KRect Place(const Strip& strip, int level) const {
    const JP2KRect box = Geometry().ResolutionBox(level, levels());
    const JP2KRect rect = TurnedBack(strip.rect, {box.x1, box.y1}, JP2KImageGetOrientationForDecode(image.get()));
    return {rect.x0 - box.x0, rect.y0 - box.y0, rect.x1 - box.x0, rect.y1 - box.y0};
  }

  int TileOf(const Strip& strip, int level) const {
    const JP2KRect place = Place(strip, level);
    int tile = 0;
    while (tile + 1 < tiles() && Intersection(TileRect(tile, level), place) != place) ++tile;
    return tile;
  }

  void ExpectRightSamples(const Strip& strip, int level) {
    if (IsEmpty(strip.rect)) return;
    Picture expected = Turn(Crop(Whole(level), Place(strip, level)), JP2KImageGetOrientationForDecode(image.get()));
    Picture actual = strip.samples;
    expected.resize(std::min(actual.size(), comparedComponents));
    actual.resize(expected.size());
    EXPECT_LE(PeakError(actual, expected), tolerance) << "the strip at " << strip.rect.x0 << ", " << strip.rect.y0;
  }

  // Decodes a region that has just been started, and returns the number of calls. between(call) runs before each.
  int ExpectRegion(int level, const JP2KRect& region = kEverything, const std::function<void(int)>& between = nullptr) {
    Plane visits(Whole(level)[0].width, Whole(level)[0].height, 8);
    int calls = 0;
    for (; !Completed() && !testing::Test::HasFailure(); ++calls) {
      if (between) between(calls);
      const Strip strip = Next(level);
      EXPECT_EQ(strip.result, kJP2KOk);
      ExpectRightSamples(strip, level);
      if (!IsEmpty(strip.rect)) Mark(Place(strip, level), visits);
    }
    Plane once(visits.width, visits.height, 8);
    Mark(PlaceOfRegion(region, level), once);
    EXPECT_EQ(PeakError(visits, once), 0) << "the strips do not cover the region once";
    return calls;
  }

  // By another decoder, tile by tile.
  const Picture& Whole(int level) {
    Picture& whole = mWhole[{level, bits}];
    if (whole.empty()) {
      TestDecoder decoder(in.data);
      decoder.Open();
      whole = decoder.DecodeAll(level, bits);
    }
    return whole;
  }

  int bits = 8;
  bool planar = false;
  size_t comparedComponents = SIZE_MAX;
  int tolerance = 0;

 private:
  JP2KRect PlaceOfRegion(const JP2KRect& region, int level) const {
    const JP2KRect all = Geometry().ImageBox();
    const JP2KRect part = Intersection(region, {0, 0, Width(all), Height(all)});
    const JP2KRect rect =
        AtLevel({part.x0 + all.x0, part.y0 + all.y0, part.x1 + all.x0, part.y1 + all.y0}, levels(), level);
    const JP2KRect box = AtLevel(all, levels(), level);
    return {rect.x0 - box.x0, rect.y0 - box.y0, rect.x1 - box.x0, rect.y1 - box.y0};
  }

  static void Mark(const JP2KRect& rect, Plane& visits) {
    for (int y = rect.y0; y < rect.y1; ++y) {
      for (int x = rect.x0; x < rect.x1; ++x) ++visits.samples.at(static_cast<size_t>(y) * visits.width + x);
    }
  }

  std::map<std::pair<int, int>, Picture> mWhole;
};

// One tile at an odd origin, with code-blocks so small that a small budget cuts it both ways.
inline StreamSpec OddTile(bool irreversible = false) {
  StreamSpec spec;
  spec.image = {5, 3, 136, 100};
  spec.coding.irreversible = irreversible;
  return spec;
}
