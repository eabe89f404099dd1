// Raising the library's exception, which is the only type that the library throws.
#pragma once

#include "base/error_sites.h"
#include "jp2k/result.h"

constexpr IJP2KException MakeError(int code, ErrorSite site, int severity = kJP2KSeverityFatal) {
  return {code, site.line, site.origin, severity};
}

// ThrowError(kJP2KInvalidArgument, {kOriginImage, __LINE__});
[[noreturn]] void ThrowError(int code, ErrorSite site, int severity = kJP2KSeverityFatal);

// Turns a result code into an exception.
inline void ThrowIfFailed(int result, ErrorSite site) {
  if (result != kJP2KOk) ThrowError(result, site);
}
