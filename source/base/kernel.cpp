#include "base/kernel.h"

#if JP2K_CHOOSES_WIDE_FORM
#include <cpuid.h>
#include <immintrin.h>

#include <cstdint>

namespace {

struct Leaf {
  unsigned eax, ebx, ecx, edx;
};

Leaf Cpuid(unsigned leaf) {
  Leaf registers{};
  if (__get_cpuid_count(leaf, 0, &registers.eax, &registers.ebx, &registers.ecx, &registers.edx) == 0) return Leaf{};
  return registers;
}

bool HasAll(unsigned bits, unsigned wanted) { return (bits & wanted) == wanted; }

// Which register states the operating system saves. Only for a processor that has OSXSAVE.
__attribute__((target("xsave"))) uint64_t EnabledStates() { return _xgetbv(0); }

}  // namespace

bool ProcessorHasWideForm() {
  // x86-64-v3 with all that x86-64-v2 brings, from leaves 1, 7 and 0x80000001.
  constexpr unsigned kFeatures = bit_SSE3 | bit_SSSE3 | bit_FMA | bit_CMPXCHG16B | bit_SSE4_1 | bit_SSE4_2 | bit_MOVBE |
                                 bit_POPCNT | bit_OSXSAVE | bit_AVX | bit_F16C;
  constexpr unsigned kStructuredFeatures = bit_BMI | bit_AVX2 | bit_BMI2;
  constexpr unsigned kExtendedFeatures = bit_LAHF_LM | bit_ABM;
  constexpr uint64_t kSseAndAvxStates = 0b110;
  if (!HasAll(Cpuid(1).ecx, kFeatures) || !HasAll(Cpuid(7).ebx, kStructuredFeatures) ||
      !HasAll(Cpuid(0x80000001).ecx, kExtendedFeatures)) {
    return false;
  }
  return (EnabledStates() & kSseAndAvxStates) == kSseAndAvxStates;
}
#endif
