#include "base/kernel.h"

#include <gtest/gtest.h>

namespace {

#if JP2K_CHOOSES_WIDE_FORM
// The compiler's own reading of the processor must agree. It knows fewer features, but no processor has these
// without the others of x86-64-v3.
TEST(Kernel, ChoosesTheWideFormWhereTheProcessorHasIt) {
  __builtin_cpu_init();
  const bool hasWideForm = __builtin_cpu_supports("avx") && __builtin_cpu_supports("avx2") &&
                           __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi") &&
                           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  EXPECT_EQ(ProcessorHasWideForm(), hasWideForm);
  EXPECT_EQ(RunsWideForm(), hasWideForm);
}
#endif

}  // namespace
