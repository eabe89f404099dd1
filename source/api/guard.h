// No exception crosses the C interface: every entry that can fail runs inside one of these.
#pragma once

#include "base/exception.h"

// Runs `operation`. If it throws, the result is what `onFailure` makes of the failure. `line` tells the entries apart
// in the record of a foreign exception.
template <class Operation, class OnFailure>
auto Guarded(Operation operation, OnFailure onFailure, int line) -> decltype(operation()) {
  try {
    return operation();
  } catch (const IJP2KException& error) {
    return onFailure(error);
  } catch (...) {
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
