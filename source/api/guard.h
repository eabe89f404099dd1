// No exception crosses the C interface: every entry that can fail runs inside one of these. Nor does an entry go
// through a pointer that it was not given: one that cannot fail otherwise runs inside AnsweredIf.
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

// Whether an entry was given every pointer that it reads or writes through.
template <class... Pointers>
constexpr bool Given(const Pointers*... pointers) {
  return ((pointers != nullptr) && ...);
}

// Runs `operation` if the entry was `given` what it needs; if not, the result is `failure`.
template <class Failure, class Operation>
auto AnsweredIf(bool given, Failure failure, Operation operation) {
  using Result = decltype(operation());
  return given ? operation() : static_cast<Result>(failure);
}
