/*
 * Drives the irreversible 9/7 transform over a float plane and quantises or dequantises on the
 * way. Analysis runs columns into the scratch and rows back, and the row pass scales the detail
 * bands and gathers their energy. The lowest band is quantised only after the last level, since
 * until then its samples are input to further levels. Synthesis dequantises the lowest band first,
 * then scales the detail bands while loading each row, and finishes each level with the columns.
 * During synthesis the scratch has a stride of its own, on which Hor_SR and SynthesizeColumns must
 * agree.
 */
#include "transform/wavelet97.h"

#include <algorithm>

#include "base/scope_guards.h"
#include "jp2k/result.h"
#include "transform/filter97.h"
#include "transform/passes.h"

namespace {

// `quantize` is only a switch, and its size does not matter. At 0 the tables are left out, and
// BeginDetailBand tells this from the null exponents.
BandQuantization QuantizationIf(float quantize, int depth, const int* exponents, const int* mantissas) {
  return quantize != 0 ? BandQuantization{depth, exponents, mantissas} : BandQuantization{depth};
}

// Readies the record of a band that is about to be quantised, and returns what its coefficients are multiplied by.
float BeginDetailBand(const BandQuantization& quantization, int band, tag_SubBand* bands) {
  const float scale = 1.0F / StepOfBand(quantization, band);
  tag_SubBand& record = bands[band];
  // The recorded step is the reciprocal of the factor that is really applied, which can differ
  // from StepOfBand's result by a rounding error.
  record.step = 1.0F / scale;
  // AddEnergy accumulates row by row, so the sum has to start from zero for each transform.
  record.sumSq = 0;
  // Without tables, R and Rb keep whatever values the record held before.
  if (quantization.exponents != nullptr) {
    record.Rb = NominalRange(quantization.depth, band);
    record.R = quantization.depth;
  }
  return scale;
}

// The sum is formed in double but narrowed to float after every row.
void AddEnergy(tag_SubBand& record, double energy) { record.sumSq = static_cast<float>(record.sumSq + energy); }

// The other bands are quantised and dequantised inside the row passes. `record` has its rectangle already.
void QuantizeLowestBand(float* data, ptrdiff_t stride, const BandQuantization& quantization, tag_SubBand& record) {
  const JP2KRect rect = RectOfBand(record);
  const float step = StepOfBand(quantization, 0);
  double energy = 0;
  for (int y = 0; y < Height(rect); ++y) {
    float* row = data + y * stride;
    // The scaling comes first, so the energy is that of the quantised samples, in units of the
    // step. An empty band skips the loop and still gets its step and an energy of 0.
    ScaleSamples(row, row, Width(rect), 1.0F / step);
    energy += SumOfSquares(row, Width(rect));
  }
  record.data = data;
  record.step = step;
  record.sumSq = static_cast<float>(energy);
  // The lowest band has no subband gain, so its nominal range is the depth itself.
  record.Rb = quantization.depth;
  record.R = quantization.depth;
}

void DequantizeLowestBand(float* data, ptrdiff_t stride, const BandQuantization& quantization, const JP2KRect& rect) {
  if (IsEmpty(rect)) return;
  const float step = StepOfBand(quantization, 0);
  for (int y = 0; y < Height(rect); ++y) ScaleSamples(data + y * stride, data + y * stride, Width(rect), step);
}

// Hor_SR wrote the scratch with AlignedScratchStride(stride), so the columns must be read with the
// same stride; only `data` uses the plane's own.
void SynthesizeColumns(const float* scratch, float* data, const JP2KRect& region, int stride) {
  const WaveletPass<float> pass{scratch, AlignedScratchStride(stride), data, stride, region};
  const SignalExtension extension{SynthesisExtensionBefore97(region.y0), kSynthesisExtensionAfter97};
  RunColumnPass<WaveletDirection::kSynthesis>(pass, extension, OneD_FiltR_9_7_Ver);
}

}  // namespace

void ForwardTransform97(const WaveletPlane<float>& plane, const BandQuantization& quantization, tag_SubBand* bands,
                        const RoiMasks& roi) {
  const auto& [data, scratch, box, stride, levels] = plane;
  const auto& [depth, exponents, mantissas] = quantization;
  if (roi.spatial == nullptr) {
    // The 1.0F just switches the tables on. The sums may be null because ForwardWaveletTransform
    // does not read them and gives each level its own pair.
    ForwardWaveletTransform(data, scratch, levels, box.x0, box.x1, box.y0, box.y1, stride, Height(box), depth, 1.0F,
                            exponents, mantissas, bands, nullptr, nullptr, true);
  } else {
    ForwardWaveletTransform_ROI(data, scratch, levels, box.x0, box.x1, box.y0, box.y1, stride, Height(box), depth, 1.0F,
                                exponents, mantissas, bands, roi.spatial, roi.wavelet, nullptr, nullptr, true);
  }
}

void InverseTransform97(const WaveletPlane<float>& plane, const BandQuantization& quantization) {
  const auto& [data, scratch, box, stride, levels] = plane;
  InverseWaveletTransform(data, scratch, levels, box.x0, box.x1, box.y0, box.y1, stride, Height(box),
                          quantization.depth, 0, nullptr, 0, quantization.exponents, quantization.mantissas, 0, true);
}

// With `start` at 0 or above, the corner of the plane must hold samples of that resolution that
// are already dequantised. Even 0 therefore differs from the overload without `start`, which
// dequantises the lowest band itself.
void InverseTransform97(const WaveletPlane<float>& plane, const BandQuantization& quantization, int start) {
  const auto& [data, scratch, box, stride, levels] = plane;
  InverseWaveletTransform(data, scratch, start, levels, box.x0, box.x1, box.y0, box.y1, stride, Height(box),
                          quantization.depth, 0, nullptr, 0, quantization.exponents, quantization.mantissas, 0, true);
}

// ---- Analysis ----

void ForwardWaveletTransform(float* data, float* scratch, int levels, int x0, int x1, int y0, int y1, int stride,
                             int rows, int depth, float quantize, const int* exponents, const int* mantissas,
                             tag_SubBand* bands, double* /*lowSum*/, double* /*highSum*/, bool relative) {
  const JP2KRect box{x0, y0, x1, y1};
  SetBandRects(box, levels, bands);
  ForEachAnalysisLevel(box, levels, [&](const JP2KRect& region, int level) {
    double lowSum = 0;
    double highSum = 0;
    TwoD_SD(data, scratch, region.x0, region.x1, region.y0, region.y1, stride, rows, level, levels, depth, quantize,
            exponents, mantissas, bands, &lowSum, &highSum, static_cast<int>(Area(box)), relative);
  });
  // With no levels this quantises the whole box as band 0.
  QuantizeLowestBand(data, stride, QuantizationIf(quantize, depth, exponents, mantissas), bands[0]);
}

void ForwardWaveletTransform_ROI(float* data, float* scratch, int levels, int x0, int x1, int y0, int y1, int stride,
                                 int rows, int depth, float quantize, const int* exponents, const int* mantissas,
                                 tag_SubBand* bands, const signed char* mask, signed char* wavMask, double* lowSum,
                                 double* highSum, bool relative) {
  ForwardWaveletTransform(data, scratch, levels, x0, x1, y0, y1, stride, rows, depth, quantize, exponents, mantissas,
                          bands, lowSum, highSum, relative);
  PropagateRoiMask({mask, wavMask}, {x0, y0, x1, y1}, stride, levels, GenerateROIMask);
}

// `level` comes before `levels` here, the reverse of the 5/3 overload. `area` and `relative` do
// not affect where samples go.
void TwoD_SD(float* data, float* scratch, int x0, int x1, int y0, int y1, int stride, int rows, int level, int levels,
             int depth, float quantize, const int* exponents, const int* mantissas, tag_SubBand* bands, double* lowSum,
             double* highSum, int area, bool relative) {
  if (IsEmpty({x0, y0, x1, y1})) return;
  Ver_SD(data, scratch, x0, x1, y0, y1, AnalysisExtensionBefore97(y0), kAnalysisExtensionAfter97, stride, rows,
         relative);
  Hor_SD(scratch, data, x0, x1, y0, y1, AnalysisExtensionBefore97(x0), kAnalysisExtensionAfter97, stride, rows, level,
         levels, depth, quantize, exponents, mantissas, bands, lowSum, highSum, area, relative);
}

void Ver_SD(const float* from, float* to, int x0, int x1, int y0, int y1, int before, int after, int stride,
            int /*rows*/, bool /*relative*/) {
  // Analysis uses the plane's stride for the scratch too, and Hor_SD reads it back that way. The
  // aligned stride belongs to synthesis alone.
  const WaveletPass<float> pass{from, stride, to, stride, {x0, y0, x1, y1}};
  RunColumnPass<WaveletDirection::kAnalysis>(pass, {before, after}, OneD_Filtd_9_7_Ver);
}

int Hor_SD(const float* from, float* to, int x0, int x1, int y0, int y1, int before, int after, int stride,
           int /*rows*/, int level, int levels, int depth, float quantize, const int* exponents, const int* mantissas,
           tag_SubBand* bands, double* lowSum, double* highSum, int /*area*/, bool relative) {
  const BandQuantization quantization = QuantizationIf(quantize, depth, exponents, mantissas);
  // With 5 levels, level 1 gives resolution 5, whose three bands are the largest.
  const int resolution = levels - level + 1;
  const int hl = BandIndex(resolution, kBandHL);
  const int lh = BandIndex(resolution, kBandLH);
  const int hh = BandIndex(resolution, kBandHH);
  const float hlScale = BeginDetailBand(quantization, hl, bands);
  const float lhScale = BeginDetailBand(quantization, lh, bands);
  const float hhScale = BeginDetailBand(quantization, hh, bands);

  // One buffer serves all rows. Each row is copied to the middle, which leaves `before` and
  // `after` entries around it for the extension and keeps `from` unchanged.
  const ScratchArray<float> row(before + (x1 - x0) + after, kUncleared);
  const auto analyzeRow = [&](ptrdiff_t y, float lowScale, float highScale, char pass) {
    *lowSum = 0;
    *highSum = 0;
    std::copy_n(from + y * stride, x1 - x0, &row[before]);
    OneD_SD_9_7_Hor(row.data(), to + y * stride, x0, x1, before, after, lowScale, highScale, lowSum, highSum, pass,
                    relative);
  };

  // The column pass stored the low-pass rows first. For y0 = 3 and y1 = 8 those are positions 4
  // and 6, so rows 0 and 1 are low-pass and rows 2 .. 4 high-pass.
  const int lowPassRows = SignalRun{y0, y1}.Count(kLowParity);
  for (int y = 0; y < lowPassRows; ++y) {
    // The low half of these rows is the low-low band. It keeps a factor of 1 because the next
    // level filters it again, and its energy is not recorded here.
    analyzeRow(y, 1.0F, hlScale, kLowPassRow);
    AddEnergy(bands[hl], *highSum);
  }
  for (int y = lowPassRows; y < y1 - y0; ++y) {
    // Both halves are detail bands here: LH on the left and HH on the right, each with its own
    // scale and energy.
    analyzeRow(y, lhScale, hhScale, kHighPassRow);
    AddEnergy(bands[lh], *lowSum);
    AddEnergy(bands[hh], *highSum);
  }
  PointAtLevelBands(to, {x0, y0, x1, y1}, stride, resolution, bands);
  return kJP2KOk;
}

// ---- Synthesis ----

void InverseWaveletTransform(float* data, float* scratch, int levels, int x0, int x1, int y0, int y1, int stride,
                             int rows, int depth, int guardBits, const signed char* mask, float bias,
                             const int* exponents, const int* mantissas, int derived, bool relative) {
  // kNoResolutionDone, unlike 0, means that even the lowest band is still quantised.
  InverseWaveletTransform(data, scratch, kNoResolutionDone, levels, x0, x1, y0, y1, stride, rows, depth, guardBits,
                          mask, bias, exponents, mantissas, derived, relative);
}

void InverseWaveletTransform(float* data, float* scratch, int start, int levels, int x0, int x1, int y0, int y1,
                             int stride, int rows, int depth, int guardBits, const signed char* mask, float bias,
                             const int* exponents, const int* mantissas, int derived, bool relative) {
  const JP2KRect box{x0, y0, x1, y1};
  // This must happen once and before the first level, because Hor_SR takes the low-low samples
  // with a factor of 1. For a box of 17 columns from 0 and two levels, it scales the leftmost 5.
  if (start < 0) DequantizeLowestBand(data, stride, {depth, exponents, mantissas}, Reduced(box, levels));
  ForEachSynthesisLevel(box, start, levels, [&](const JP2KRect& region, int resolution) {
    Hor_SR(data, scratch, region.x0, region.x1, region.y0, region.y1, SynthesisExtensionBefore97(region.x0),
           kSynthesisExtensionAfter97, stride, rows, resolution, levels, depth, guardBits, mask, bias, exponents,
           mantissas, derived, relative);
    SynthesizeColumns(scratch, data, region, stride);
  });
}

void Hor_SR(const float* data, float* scratch, int x0, int x1, int y0, int y1, int /*before*/, int /*after*/,
            int stride, int /*rows*/, int resolution, int /*levels*/, int depth, int /*guardBits*/,
            const signed char* /*mask*/, float /*bias*/, const int* exponents, const int* mantissas, int /*derived*/,
            bool /*relative*/) {
  const BandQuantization quantization{depth, exponents, mantissas};
  // `resolution` is the one already present in the corner. The detail bands that raise it belong
  // to the next, hence the + 1.
  const auto stepOf = [&](int orientation) { return StepOfBand(quantization, BandIndex(resolution + 1, orientation)); };
  // By the parity of a row's band, then of a column's. The samples of the lower resolution are final.
  const float steps[2][2] = {{1.0F, stepOf(kBandHL)}, {stepOf(kBandLH), stepOf(kBandHH)}};
  const SignalRun run{x0, x1};
  const int lowPassRows = SignalRun{y0, y1}.Count(kLowParity);

  // The scratch needs room for rows at the aligned stride, not just at the stride of `data`.
  const WaveletPass<float> pass{data, stride, scratch, AlignedScratchStride(stride), {x0, y0, x1, y1}};
  RunRowSynthesis<Synthesis97>(pass, [&](const float* coefficients, int y, const SplitRow<float>& row) {
    const float* rowSteps = steps[y < lowPassRows ? kLowParity : kHighParity];
    for (int parity : {kLowParity, kHighParity}) {
      // Scaling and loading are one step, so `data` keeps its quantised coefficients until
      // SynthesizeColumns overwrites them. In a low-pass row the left part is multiplied by 1 and
      // the right part by the HL step; in a high-pass row the factors are the LH and HH steps.
      ScaleSamples(coefficients + run.BandStart(parity), row.Band(parity), run.Count(parity), rowSteps[parity]);
    }
  });
}
