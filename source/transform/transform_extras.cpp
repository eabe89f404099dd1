/*
 * Runs the 5/3 filters on single signals, rescales band records, and derives and applies quantiser
 * steps. The horizontal filters compute each output straight from the extended input through
 * FilterOutputAt, without sweeps or working memory. The OneD_SD and OneD_SR functions deal with a
 * lone sample first; otherwise they extend the caller's buffer in place and pass it to the
 * matching filter. Signal and output must not overlap, because later outputs read input samples
 * again that earlier ones have used.
 */
#include "transform/transform_extras.h"

#include <algorithm>
#include <cstring>

#include "base/numeric.h"
#include "transform/filter53.h"
#include "transform/passes.h"
#include "transform/step_sizes.h"

namespace {

// The parity term makes the numerator even, so halving it is exact: 5 .. 12 becomes 3 .. 10, as
// (24 - 5 + 1) / 2 = 10. `origin` keeps its first value, so a second level takes 2 off `end` again
// and gives 2 .. 8.
void ChangeInterval(int& begin, int& end, int levels) {
  const int origin = begin;
  for (int level = 0; level < levels; ++level) {
    end = (2 * end - origin + ParityOf(origin)) / 2;
    begin = (begin + 1) / 2;
  }
}

template <class Band>
void ChangeBand(Band* band, int levels) {
  ChangeInterval(band->x0, band->x1, levels);
  ChangeInterval(band->y0, band->y1, levels);
}

template <class Filter>
int FirstStepAt(const int* sample) {
  const int* window[] = {sample - 1, sample, sample + 1};
  return Filter::First(&window[1], 0);
}

// One output of a filter over an extended row in position order.
template <class Filter>
int FilterOutputAt(const int* signal, int i0, int position) {
  const int* sample = signal + ExtensionBefore53(i0) + (position - i0);
  if (ParityOf(position) == Filter::kFirstParity) return FirstStepAt<Filter>(sample);
  // The neighbours' first-step outputs are computed anew, so this reads two samples to each side.
  // The window for Second is a single pointer, so Second may use x[0] only.
  return Filter::Second(&sample, 0, FirstStepAt<Filter>(sample - 1), FirstStepAt<Filter>(sample + 1));
}

// Where in a line the sample at `position` lies, which is the first of its signal.
int FirstPlace(int position, bool relative) { return relative ? 0 : position; }

void TransformLoneRow(int (*rule)(int sample, int position), const int* row, int* out, const JP2KRect& region,
                      int stride, bool relative) {
  const int* first = row + FirstPlace(region.x0, relative);
  std::transform(first, first + Width(region), relative ? out : OriginWithin(out, region, stride),
                 [&](int sample) { return rule(sample, region.y0); });
}

}  // namespace

void ChangeCoordSystem(tag_SubBand* band, int levels) { ChangeBand(band, levels); }
void ChangeCoordSystem(tag_Int32SubBand* band, int levels) { ChangeBand(band, levels); }
void ChangeCoordSystem(tag_Int8SubBand* band, int levels) { ChangeBand(band, levels); }

void ConvertEpsMuToStepSize(const int* exponents, const int* mantissas, float* steps, int depth, int startRes,
                            int levels) {
  for (int band = FirstBandOf(startRes); band < NumBands(levels); ++band) {
    steps[band] = StepOfBand({depth, exponents, mantissas}, band);
  }
}

// Works in place through the records' data pointers. `steps` is indexed by band number, even when
// `startRes` skips the first bands.
void QuantizeWaveletImage(const tag_SubBand* bands, int stride, int startRes, int levels, const float* steps) {
  for (int band = FirstBandOf(startRes); band < NumBands(levels); ++band) {
    const JP2KRect rect = RectOfBand(bands[band]);
    for (ptrdiff_t y = 0; y < Height(rect); ++y) {
      for (int x = 0; x < Width(rect); ++x) bands[band].data[y * stride + x] /= steps[band];
    }
  }
}

void OneD_Filtd_5_3_Hor(const int* signal, int* out, int i0, int i1, bool relative) {
  const SignalRun run{i0, i1};
  for (int position = i0; position < i1; ++position) {
    // Place puts the low band first: positions 3 .. 7 are stored in the order 4, 6, 3, 5, 7.
    out[FirstPlace(i0, relative) + run.Place(position)] = FilterOutputAt<Analysis53>(signal, i0, position);
  }
}

void OneD_FiltR_5_3_Hor(const int* signal, int* out, int i0, int i1, bool relative) {
  for (int position = i0; position < i1; ++position) {
    out[FirstPlace(i0, relative) + position - i0] = FilterOutputAt<Synthesis53>(signal, i0, position);
  }
}

void OneD_SD_5_3_Hor(int* signal, int* out, int i0, int i1, int before, int /*after*/, bool relative) {
  if (i1 - i0 == 1) {
    out[FirstPlace(i0, relative)] = AnalyzeLoneSample(signal[before], i0);
    return;
  }
  // The filter finds its first sample through ExtensionBefore53(i0), so `before` must equal that.
  // The room needed behind the signal is kExtensionAfter53, whatever `after` says.
  ExtendSignal(signal + before, {i0, i1}, {before, kExtensionAfter53});
  OneD_Filtd_5_3_Hor(signal, out, i0, i1, relative);
}

void OneD_SR_5_3_Hor(int* signal, int* out, int i0, int i1, int before, int /*after*/, bool relative) {
  if (i1 - i0 == 1) {
    out[FirstPlace(i0, relative)] = SynthesizeLoneSample(signal[before], i0);
    return;
  }
  ExtendSignal(signal + before, {i0, i1}, {before, kExtensionAfter53});
  OneD_FiltR_5_3_Hor(signal, out, i0, i1, relative);
}

void OneD_SD_5_3_Ver(const int** rows, int* out, int i0, int i1, int before, int /*after*/, int x0, int x1, int stride,
                     bool relative) {
  if (i1 - i0 == 1) return TransformLoneRow(AnalyzeLoneSample, rows[before], out, {x0, i0, x1, i1}, stride, relative);
  // This extends the table of row pointers, not the samples, so the table needs spare entries at
  // both ends.
  ExtendSignal(rows + before, {i0, i1}, {before, kExtensionAfter53});
  OneD_Filtd_5_3_Ver(rows, out, i0, i1, x0, x1, stride, relative);
}

void OneD_SR_5_3_Ver(const int** rows, int* out, int i0, int i1, int before, int /*after*/, int x0, int x1, int stride,
                     bool relative) {
  if (i1 - i0 == 1) {
    return TransformLoneRow(SynthesizeLoneSample, rows[before], out, {x0, i0, x1, i1}, stride, relative);
  }
  ExtendSignal(rows + before, {i0, i1}, {before, kExtensionAfter53});
  OneD_FiltR_5_3_Ver(rows, out, i0, i1, x0, x1, stride, relative);
}

int fastround_small_float_to_int(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  // Clamping comes after rounding: 0x43960000 is 300.0 and gives 255.
  return std::clamp<int>(RoundToInt(value), 0, UINT8_MAX);
}
