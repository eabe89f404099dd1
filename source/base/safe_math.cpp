#include "base/safe_math.h"

#include "base/exception.h"

namespace {

bool IsSize(int64_t value) { return value >= 0 && value <= kMaxAllocation; }

int RequireSize(int64_t value) {
  if (!IsSize(value)) ThrowError(kJP2KOutOfMemory, kSiteCallocTooLarge);
  return static_cast<int>(value);
}

int RequireNonNegativeInt(int64_t value, ErrorSite site) {
  if (!IsSize(value)) ThrowError(kJP2KOverflow, site);
  return static_cast<int>(value);
}

}  // namespace

int CheckedSize(int64_t a, int64_t b, int64_t c) {
  const int64_t partial = int64_t{RequireSize(a)} * RequireSize(b);
  return RequireSize(c) == 0 ? 0 : RequireSize(RequireSize(partial) * c);
}

int CheckedSum(int64_t a, int64_t b) { return RequireSize(int64_t{RequireSize(a)} + RequireSize(b)); }

int QuorSafeAddPositivesThrow(int a, int b) { return RequireNonNegativeInt(int64_t{a} + b, kSiteSafeAdd); }

int QuorSafeSubtractPositivesThrow(int a, int b) { return RequireNonNegativeInt(int64_t{a} - b, kSiteSafeSubtract); }
