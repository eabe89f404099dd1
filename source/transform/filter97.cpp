#include "transform/filter97.h"

#include <numeric>

#include "base/kernel.h"
#include "transform/passes.h"
#include "transform/sweeps.h"

namespace {

// K of ISO/IEC 15444-1 Table F.4.
constexpr double kHighPassGain = 1.230174105;

using SinglePrecisionSynthesis97 = Filter97<SynthesisTaps97, float>;

JP2K_INLINE void FinishHighBandBody(float* samples, int count, float scale) {
  for (int k = 0; k < count; ++k) samples[k] = static_cast<float>(kHighPassGain * samples[k]) * scale;
}

JP2K_KERNEL void FinishHighBand(float* samples, int count, float scale) {
  RunKernel<FinishHighBandBody>(samples, count, scale);
}

// A last row at an odd position. The even row past the end is computed afresh, in double precision, because its mirror
// image above may have been computed in single precision.
JP2K_INLINE void SynthesizeClosingRowBody(const float* const* x, const float* above, float* JP2K_RESTRICT out,
                                          int count) {
  for (int k = 0; k < count; ++k) out[k] = Synthesis97::Second(x, k, above[k], Synthesis97::First(x + 1, k));
}

JP2K_KERNEL void SynthesizeClosingRow(const float* const* x, const float* above, float* JP2K_RESTRICT out, int count) {
  RunKernel<SynthesizeClosingRowBody>(x, above, out, count);
}

JP2K_INLINE void ScaleSamplesBody(const float* from, float* to, int count, float scale) {
  for (int k = 0; k < count; ++k) to[k] = from[k] * scale;
}

// A fixed number of partial sums lets the loop vectorise, and gives the same total at every vector width.
JP2K_INLINE double SumOfSquaresBody(const float* samples, int count) {
  constexpr int kLanes = 16;
  double sums[kLanes] = {};
  const float* end = samples + count;
  for (; end - samples >= kLanes; samples += kLanes) {
    for (int lane = 0; lane < kLanes; ++lane) sums[lane] += static_cast<double>(samples[lane] * samples[lane]);
  }
  double rest = 0;
  for (; samples != end; ++samples) rest += static_cast<double>(*samples * *samples);
  return std::accumulate(sums, sums + kLanes, rest);
}

}  // namespace

void OneD_Filtd_9_7_Ver(const float* const* rows, float* out, int i0, int i1, int c0, int c1, int stride,
                        bool /*relative*/) {
  const SignalRun run{i0, i1};
  const ColumnSignal<float> columns{rows + AnalysisExtensionBefore97(i0), run, c1 - c0, out, stride, RowOrder::kBands};
  // A high-pass row gets its gain as soon as the low-pass rows on both sides of it are done.
  for (int position = run.First(kHighParity); position < i1 + 2; position += 2) {
    if (position <= i1) columns.FilterPair<Analysis97>(position);
    if (position - 2 >= i0) FinishHighBand(columns.Output(position - 2), columns.width, 1.0F);
  }
}

void OneD_FiltR_9_7_Ver(const float* const* rows, float* out, int i0, int i1, int c0, int c1, int stride,
                        bool /*relative*/) {
  const SignalRun run{i0, i1};
  const ColumnSignal<float> columns{
      rows + SynthesisExtensionBefore97(i0), run, c1 - c0, out, stride, RowOrder::kPositions};
  // Only the rows up to the end of the first whole pair, and a closing odd row, are summed in double precision.
  for (int position = run.First(kLowParity); position < i1; position += 2) {
    if (position <= i0 + 2) {
      columns.FilterPair<Synthesis97>(position);
    } else {
      columns.FilterPair<SinglePrecisionSynthesis97>(position);
    }
  }
  const int last = i1 - 1;
  if (ParityOf(last) == kHighParity) {
    SynthesizeClosingRow(columns.Input(last), columns.Output(last - 1), columns.Output(last), columns.width);
  }
}

JP2K_KERNEL void ScaleSamples(const float* from, float* to, int count, float scale) {
  RunKernel<ScaleSamplesBody>(from, to, count, scale);
}

JP2K_KERNEL double SumOfSquares(const float* samples, int count) { return RunKernel<SumOfSquaresBody>(samples, count); }

void OneD_SD_9_7_Hor(float* row, float* out, int i0, int i1, int before, int /*after*/, float lowScale, float highScale,
                     double* lowSum, double* highSum, char pass, bool /*relative*/) {
  const SignalRun run{i0, i1};
  if (run.Length() == 1) {
    *out = AnalyzeLoneSample(row[before], i0) * (ParityOf(i0) == kLowParity ? lowScale : highScale);
    return;
  }

  // The row is split within its own buffer, by way of the output.
  float* low = out;
  float* high = out + run.BandStart(kHighParity);
  Deinterleave(row + before, run, low, high);
  const SplitRow<float> split(row, run);
  split.Load(out);
  split.FilterInto<Analysis97>(out);

  FinishHighBand(high, run.Count(kHighParity), highScale);
  *highSum += SumOfSquares(high, run.Count(kHighParity));
  if (pass == kLowPassRow && lowScale == 1.0F) return;
  ScaleSamples(low, low, run.Count(kLowParity), lowScale);
  *lowSum += SumOfSquares(low, run.Count(kLowParity));
}
