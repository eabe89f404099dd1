// The guard of the entries that take an image: a failure is stored in the image and becomes the entry's failure value.
// An entry given no image runs nothing and gives its failure value, which a status entry makes kJP2KInvalidArgument.
#pragma once

#include "api/guard.h"
#include "image/image.h"

// What the kinds of entry return on failure, besides the code of a status entry and the null of a pointer.
inline constexpr int kFailedQuestion = 0;
inline constexpr int kFailedCount = -1;

// `line` is the entry's __LINE__.
template <class Failure, class Operation, class OnForeign = Silent>
auto GuardedQuery(IJP2KImage* image, int line, Failure failure, Operation operation, OnForeign onForeign = {}) {
  using Result = decltype(operation());
  if (image == nullptr) return static_cast<Result>(failure);
  return Guarded(
      operation,
      [&](const IJP2KException& error) {
        image->SetException(&error);
        return failure;
      },
      line, onForeign);
}

template <class Operation>
int GuardedStatus(IJP2KImage* image, int line, Operation operation) {
  if (image == nullptr) return kJP2KInvalidArgument;
  return Guarded(
      operation,
      [&](const IJP2KException& error) {
        image->SetException(&error);
        return error.code;
      },
      line);
}

// For the settings that give no result: a failure is only recorded.
template <class Operation>
void GuardedCall(IJP2KImage* image, int line, Operation operation) {
  if (image == nullptr) return;
  Guarded(
      operation, [&](const IJP2KException& error) { image->SetException(&error); }, line);
}

// For the questions that cannot fail: only a missing image gives `failure`.
template <class Failure, class Operation>
auto Answered(const IJP2KImage* image, Failure failure, Operation operation) {
  return AnsweredIf(image != nullptr, failure, operation);
}
