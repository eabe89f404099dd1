/*
 * Copying, resetting and describing the library's exception, and the one out-of-line throw behind
 * ThrowError.
 */
#include "base/exception.h"

void IJP2KException::Clone(const IJP2KException* source) { *this = *source; }

void IJP2KException::ClearErrState() { *this = {kJP2KOk, -1, nullptr, kJP2KSeverityNone}; }

const char* IJP2KException::GetErrString() const { return "Not Available Yet"; }

void ThrowError(int code, ErrorSite site, int severity) { throw MakeError(code, site, severity); }
