// Kernels: the loops that are written for the vectoriser.
//
// Each kernel is an ordinary JP2K_INLINE body with a thin entry, `return RunKernel<Body>(arguments...);`, marked
// JP2K_KERNEL. On x86-64 the body is compiled twice, for the baseline and for x86-64-v3 (AVX2 with BMI1, BMI2, LZCNT,
// MOVBE, F16C and FMA), and the entry runs the wider form where the processor and the operating system allow it. Both
// forms give the same results, since nothing is contracted into a fused multiply-add. g++ makes the two forms of the
// entry itself and lets the loader choose; with clang the library chooses, once, because clang cannot clone for
// x86-64-v3 by features, nor a template at all, and its clones break when called from another file. A kernel must not
// throw, and what its body calls in its loops should be JP2K_INLINE.
#pragma once

#include "base/compiler.h"

#if defined(__x86_64__) && defined(__gnu_linux__) && !defined(JP2K_SANITIZED)
#if !defined(__clang__) && defined(__GNUC__) && __GNUC__ >= 12
#define JP2K_KERNEL __attribute__((target_clones("arch=x86-64-v3", "default")))
#elif defined(__clang__)
#define JP2K_CHOOSES_WIDE_FORM 1
#endif
#endif
#ifndef JP2K_KERNEL
#define JP2K_KERNEL
#endif

#if JP2K_CHOOSES_WIDE_FORM
// Whether the processor has every feature of x86-64-v3, and the operating system keeps the AVX registers.
bool ProcessorHasWideForm();

inline bool RunsWideForm() {
  static const bool runs = ProcessorHasWideForm();
  return runs;
}

template <auto kBody>
struct WideForm;

template <class Result, class... Params, Result (*kBody)(Params...)>
struct WideForm<kBody> {
  __attribute__((target("arch=x86-64-v3"))) JP2K_NOINLINE static Result Run(Params... params) {
    return kBody(params...);
  }
};
#endif

template <auto kBody, class... Args>
JP2K_INLINE decltype(auto) RunKernel(Args&&... args) {
#if JP2K_CHOOSES_WIDE_FORM
  if (RunsWideForm()) return WideForm<kBody>::Run(static_cast<Args&&>(args)...);
#endif
  return kBody(static_cast<Args&&>(args)...);
}
