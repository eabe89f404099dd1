// What the benchmarks share: their pictures, and how one road is timed and reported.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>

#include "support/codec.h"

// A generated scene, and how it is coded.
struct Job {
  int width = 3072;
  int height = 2048;
  int components = 3;
  int depth = 8;
  int tileSize = 0;      // 0 for one tile.
  AdjustOptions adjust;  // Lossless without one.

  Job Sized(int newWidth, int newHeight) const;
  Job Samples(int newComponents, int newDepth) const;
  Job Tiled(int size) const;
  // Adds to the adjustments made so far.
  Job With(const AdjustOptions& more) const;
  // The 9/7 filter, with rate control to a file size.
  Job AtBitsPerPixel(double bits) const;
  Job InLayers(int layers) const;

  int64_t NumSamples() const { return int64_t{width} * height * components; }
  // Generated once for each shape.
  const Picture& Scene() const;
};

// Installs the test host so that it costs as little time as it can.
void InstallQuietHost();

// Times `run`, which returns the samples that it has dealt with, each time after an untimed `prepare`. Reports samples
// per second and the most memory that the library has held.
void Measure(benchmark::State& state, const std::function<void()>& prepare, const std::function<int64_t()>& run);

double InMiB(size_t bytes);

// BENCHMARK_CAPTURE, in milliseconds.
#define ROAD(function, name, ...) BENCHMARK_CAPTURE(function, name, __VA_ARGS__)->Unit(benchmark::kMillisecond)
