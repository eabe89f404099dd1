// Runs a host's sequence of calls again and again, each time with another call of one host procedure failing.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/byte_io.h"
#include "support/codec.h"
#include "support/fixture.h"

// What a sequence of calls has brought a host that does not give up: it repeats a call that fails, and then goes on.
struct CallLog {
  using Answer = std::pair<std::string, Bytes>;

  // `call` returns what the library delivered, or throws. Returns whether one of the two tries worked.
  bool Ask(const std::string& name, const std::function<Bytes()>& call) {
    for (int tries = 0; tries < 2; ++tries) {
      try {
        answers.emplace_back(name, call());
        return true;
      } catch (const IJP2KException& error) {
        failures.push_back(error.code);
        failedCalls.push_back(name);
      }
    }
    return false;
  }

  // The same for a call that delivers nothing but its status.
  bool Do(const std::string& name, const std::function<int()>& call) {
    return Ask(name, [&] {
      ThrowUnlessOk(call());
      return Bytes{};
    });
  }

  bool Holds(const Answer& answer) const { return std::find(answers.begin(), answers.end(), answer) != answers.end(); }

  std::vector<Answer> answers;
  std::vector<int> failures;
  std::vector<std::string> failedCalls;
};

// For the entries whose failure shows only in their value.
inline void ThrowRecordedErrorUnless(bool succeeded, IJP2KImage* image) {
  if (!succeeded) throw JP2KImageGetErrorDetails(image);
}

inline Bytes Flatten(const Picture& planes) {
  Bytes bytes;
  for (const Plane& plane : planes) bytes = std::move(bytes) + U32(plane.width) + U32(plane.height) + Pack({plane});
  return bytes;
}

// A host procedure, and the code that its failure is reported with. `Host` is TestDecoder or TestEncoder.
template <class Host>
struct Procedure {
  const char* name;
  Fault& (*fault)(Host&);
  int code;
  // A call named here may report the failure as kJP2KOutOfMemory instead: zoom, and the previews of extra channels,
  // take a sample fetch that fails for a lack of memory.
  const char* outOfMemoryIn[3] = {};
};

template <class Host>
inline constexpr Procedure<Host> kAllocation{"allocation", [](Host&) -> Fault& { return gHost.allocation; },
                                             kJP2KOutOfMemory};
template <class Host>
inline constexpr Procedure<Host> kLock{"lock", [](Host&) -> Fault& { return gHost.lock; }, kJP2KOutOfMemory};

template <class Host>
class FailureSweep {
 public:
  using MakeHost = std::function<std::unique_ptr<Host>()>;
  using Sequence = std::function<void(Host&, CallLog&)>;
  using Check = std::function<void(const Host&, const CallLog&, bool persistent)>;

  FailureSweep(MakeHost makeHost, Sequence sequence) : mMakeHost(std::move(makeHost)), mSequence(std::move(sequence)) {
    mSequence(*mMakeHost(), mUsual);
    EXPECT_EQ(mUsual.failures, std::vector<int>{});
  }

  const CallLog& usual() const { return mUsual; }

  // The first failure has the procedure's code, and whatever is delivered before or after it is right.
  void ExpectErrorOrRightResult(const Procedure<Host>& procedure) const {
    FailEachCall(procedure, [&](const Host&, const CallLog& log, bool /*persistent*/) {
      if (log.failures.empty()) return ExpectAllAsUsual(log);
      const std::string& call = log.failedCalls.front();
      const bool asMemory = std::any_of(std::begin(procedure.outOfMemoryIn), std::end(procedure.outOfMemoryIn),
                                        [&](const char* name) { return name != nullptr && call == name; });
      const int code = log.failures.front();
      EXPECT_TRUE(code == procedure.code || (asMemory && code == kJP2KOutOfMemory)) << code << " in " << call;
      for (const CallLog::Answer& answer : log.answers) EXPECT_TRUE(mUsual.Holds(answer)) << "wrong: " << answer.first;
    });
  }

  // Each call fails once, and then for good. The last run, which gets by, shows that the others left no trace.
  void FailEachCall(const Procedure<Host>& procedure, const Check& check) const {
    for (const bool persistent : {false, true}) {
      long n = 1;
      while (!testing::Test::HasFailure() && FailCall(procedure, n, persistent, check)) ++n;
      EXPECT_TRUE(n > 1 || testing::Test::HasFailure()) << "there is no " << procedure.name << " to fail";
    }
  }

 private:
  void ExpectAllAsUsual(const CallLog& log) const {
    EXPECT_EQ(log.failures, std::vector<int>{});
    EXPECT_TRUE(log.answers == mUsual.answers) << "the results are not the usual ones";
  }

  // Returns whether the sequence came as far as the n-th call.
  bool FailCall(const Procedure<Host>& procedure, long n, bool persistent, const Check& check) const {
    SCOPED_TRACE(testing::Message() << procedure.name << ' ' << n << (persistent ? " fails for good" : " fails once"));
    std::unique_ptr<Host> host = mMakeHost();
    Fault& fault = procedure.fault(*host);
    fault.FailAt(n, persistent);
    CallLog log;
    mSequence(*host, log);
    host->image.reset();
    const bool struck = fault.struck();
    fault.Disarm();

    if (struck) {
      check(*host, log, persistent);
    } else {
      ExpectAllAsUsual(log);
    }
    host.reset();
    EXPECT_EQ(Leftovers(), "");
    return struck;
  }

  MakeHost mMakeHost;
  Sequence mSequence;
  CallLog mUsual;
};

// Names the tests of a table whose rows have a `name`.
struct RowName {
  template <class Row>
  std::string operator()(const testing::TestParamInfo<Row>& info) const {
    return info.param.name;
  }
};
