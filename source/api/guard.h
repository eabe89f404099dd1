// No exception crosses the C interface: every entry that can fail runs inside one of these.
#pragma once

#include "base/exception.h"

// Says nothing about a foreign exception before it is recorded.
struct Silent {
  void operator()() const {}
};

// Runs `operation`. If it throws, the result is what `onFailure` makes of the failure. Anything but the library's
// exception becomes code 32 at `line`, which tells the entries apart, after `onForeign` has run.
template <class Operation, class OnFailure, class OnForeign = Silent>
auto Guarded(Operation operation, OnFailure onFailure, int line, OnForeign onForeign = {}) -> decltype(operation()) {
  try {
    return operation();
  } catch (const IJP2KException& error) {
    return onFailure(error);
  } catch (...) {
    onForeign();
    return onFailure(MakeError(kJP2KUnknownException, {kOriginApi, line}));
  }
}

// For entries that have no image to record a failure in.
template <class Operation>
int StatusOf(Operation operation) {
  return Guarded([&]() -> int { return operation(); }, [](const IJP2KException& error) { return error.code; },
                 __LINE__);
}

template <class Operation>
auto NullOnFailure(Operation operation) {
  return Guarded(
      operation, [](const IJP2KException&) { return nullptr; }, __LINE__);
}
