// The filters of the irreversible 9/7 wavelet, in the form of sweeps.h.
//
// They are the filters of ISO/IEC 15444-1 Annex F, with its normalisation, written as a 7-tap convolution and a 5-tap
// one that reuses its results. The precision of every operation is fixed, so that samples are the same everywhere:
// samples are added in pairs as floats, and multiplied and summed as `Real`.
#pragma once

#include "base/compiler.h"
#include "transform/signal_run.h"

// The entries of an extended signal before position i0, which make it start at an even position, and after its end.
constexpr int AnalysisExtensionBefore97(int i0) { return 4 - ParityOf(i0); }
constexpr int SynthesisExtensionBefore97(int i0) { return 4 + ParityOf(i0); }
inline constexpr int kAnalysisExtensionAfter97 = 7;
inline constexpr int kSynthesisExtensionAfter97 = 5;

// Taps are listed from the centre outwards.
struct AnalysisTaps97 {
  static constexpr int kFirstParity = kHighParity;
  static constexpr double kFirst[] = {0.906446534, -0.4806407195, -0.0467767329, 0.0741941825};
  static constexpr double kSecond[] = {0.949513702, -0.0430671706, 0.0683103182};
  static constexpr double kNeighbours = 0.360523645;
};

struct SynthesisTaps97 {
  static constexpr int kFirstParity = kLowParity;
  static constexpr double kFirst[] = {1.115087054, -0.266864129, -0.0575435256, 0.0168641183};
  static constexpr double kSecond[] = {1.449513703, -1.086134341, 0.318310319};
  static constexpr double kNeighbours = 1.586134342;
};

template <class Taps, class Real>
struct Filter97 {
  static constexpr int kFirstParity = Taps::kFirstParity;
  static constexpr int kReach = 3;

  JP2K_INLINE static float First(const float* const* x, int k) {
    return static_cast<float>(FiveTaps(Taps::kFirst, x, k) + Product(Taps::kFirst[3], x[-3][k] + x[3][k]));
  }
  JP2K_INLINE static float Second(const float* const* x, int k, float before, float after) {
    return static_cast<float>(FiveTaps(Taps::kSecond, x, k) + Product(Taps::kNeighbours, before + after));
  }

 private:
  JP2K_INLINE static Real Product(double tap, float value) { return static_cast<Real>(tap) * static_cast<Real>(value); }
  JP2K_INLINE static Real FiveTaps(const double* taps, const float* const* x, int k) {
    return Product(taps[0], x[0][k]) + Product(taps[1], x[-1][k] + x[1][k]) + Product(taps[2], x[-2][k] + x[2][k]);
  }
};

// The analysis still owes its high band a constant gain, which the kernels below apply.
using Analysis97 = Filter97<AnalysisTaps97, double>;
using Synthesis97 = Filter97<SynthesisTaps97, double>;

// Filter c1 - c0 columns of at least two rows, given as an extended array of row pointers. The analysis writes its rows
// in band order, the synthesis in position order. `relative` must be true.
void OneD_Filtd_9_7_Ver(const float* const* rows, float* out, int i0, int i1, int c0, int c1, int stride,
                        bool relative);
void OneD_FiltR_9_7_Ver(const float* const* rows, float* out, int i0, int i1, int c0, int c1, int stride,
                        bool relative);

// Which of the column analysis's bands a row belongs to.
inline constexpr char kLowPassRow = 'L';
inline constexpr char kHighPassRow = 'H';

// Analyses the row that starts at `row[before]` into `out`, in band order; `row` has room for the extension and is
// overwritten. Each band is multiplied by its scale, and its squares are added to its sum. The low band of a low-pass
// row with a scale of 1 is the next level's input, and is not counted; nor is a lone sample.
void OneD_SD_9_7_Hor(float* row, float* out, int i0, int i1, int before, int after, float lowScale, float highScale,
                     double* lowSum, double* highSum, char pass, bool relative);

// `to` may be `from`.
void ScaleSamples(const float* from, float* to, int count, float scale);
double SumOfSquares(const float* samples, int count);
