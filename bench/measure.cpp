/*
 * Derives variants of a coding job, generates their pictures, and times a piece of work on them.
 * Each variant is a changed copy, so calls can be chained and the original stays as it was.
 * Measure installs the host, makes one untimed run, and then repeats preparation and run, with the
 * clock stopped during the preparation.
 */
#include "measure.h"

#include <array>
#include <climits>
#include <map>

#ifdef __GLIBC__
#include <malloc.h>
#endif

Job Job::Sized(int newWidth, int newHeight) const {
  Job job = *this;
  job.width = newWidth;
  job.height = newHeight;
  return job;
}

Job Job::Samples(int newComponents, int newDepth) const {
  Job job = *this;
  job.components = newComponents;
  job.depth = newDepth;
  return job;
}

Job Job::Tiled(int size) const {
  Job job = *this;
  job.tileSize = size;
  return job;
}

Job Job::With(const AdjustOptions& more) const {
  Job job = *this;
  // Keeps a copy of the earlier adjustment and runs it first, so where two set the same option the
  // later one wins.
  job.adjust = [earlier = adjust, more](JP2KEncOpt& options) {
    if (earlier) earlier(options);
    more(options);
  };
  return job;
}

Job Job::AtBitsPerPixel(double bits) const {
  return With([bits](JP2KEncOpt& options) {
    options.irreversible = 1;
    options.rateMode = kJP2KRateTargetSize;
    // Bits for each pixel, not for each sample: 2 bits at 3072 x 2048 make 1,572,864 bytes,
    // whatever the number of components.
    options.targetSize = static_cast<int>(bits * options.width * options.height / 8);
  });
}

Job Job::InLayers(int layers) const {
  return With([layers](JP2KEncOpt& options) { options.layers = layers; });
}

const Picture& Job::Scene() const {
  static std::map<std::array<int, 4>, Picture> scenes;
  // A new key yields an empty picture, which the next line fills. References into a std::map
  // survive later insertions, so the returned one stays valid.
  Picture& scene = scenes[{width, height, components, depth}];
  if (scene.empty()) scene = MakeScene(width, height, components, depth);
  return scene;
}

void InstallQuietHost() {
  InstallTestHost();
  gHost.poison = false;
#ifdef __GLIBC__
  // Keeps freed memory. On some machines the kernel's work on fresh pages would outweigh the library's.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
#endif
}

void Measure(benchmark::State& state, const std::function<void()>& prepare, const std::function<int64_t()>& run) {
  InstallQuietHost();
  prepare();
  const auto samples = static_cast<double>(run());  // Also grows the heap to the size that the timed runs need.
  for ([[maybe_unused]] auto iteration : state) {
    state.PauseTiming();
    prepare();
    state.ResumeTiming();
    run();
  }
  // The value is that of one run; this flag multiplies it by the number of iterations and divides
  // by the time.
  state.counters["samples"] = benchmark::Counter(samples, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_MiB"] = InMiB(gHost.peakBytes);
}

double InMiB(size_t bytes) { return static_cast<double>(bytes) / (1024 * 1024); }

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("build_type", *JP2K_BUILD_TYPE != '\0' ? JP2K_BUILD_TYPE : "none");
  benchmark::AddCustomContext("compiler", JP2K_BUILD_COMPILER);
  benchmark::AddCustomContext("flags", JP2K_BUILD_FLAGS);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
