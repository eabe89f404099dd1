#include "base/kernel.h"

#if JP2K_CHOOSES_WIDE_FORM
#include <cpuid.h>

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

// XGETBV 0: which register states the operating system saves.
uint64_t EnabledStates() {
  unsigned low = 0;
  unsigned high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return uint64_t{high} << 32 | low;
}

}  // namespace

bool ProcessorHasWideForm() {
  constexpr unsigned kBasic = bit_SSE3 | bit_SSSE3 | bit_FMA | bit_CMPXCHG16B | bit_SSE4_1 | bit_SSE4_2 | bit_MOVBE |
                              bit_POPCNT | bit_OSXSAVE | bit_AVX | bit_F16C;
  constexpr unsigned kExtended = bit_BMI | bit_AVX2 | bit_BMI2;
  constexpr unsigned kAmd = bit_LAHF_LM | bit_ABM;
  constexpr uint64_t kSseAndAvxStates = 0b110;
  const Leaf basic = Cpuid(1);
  if (!HasAll(basic.ecx, kBasic) || !HasAll(Cpuid(7).ebx, kExtended) || !HasAll(Cpuid(0x80000001).ecx, kAmd)) {
    return false;
  }
  return (EnabledStates() & kSseAndAvxStates) == kSseAndAvxStates;
}
#endif
