// Each call that a decoder makes of its host fails in turn, on each road.
#include "api/decode_scenarios.h"

namespace {

using decode_scenarios::Scenario;

constexpr Procedure<TestDecoder> kOpen{"open", [](TestDecoder& d) -> Fault& { return d.in.open; },
                                       kJP2KInvalidArgument};
constexpr Procedure<TestDecoder> kSeek{"seek", [](TestDecoder& d) -> Fault& { return d.in.seek; },
                                       kJP2KInvalidArgument};
constexpr Procedure<TestDecoder> kRead{"read", [](TestDecoder& d) -> Fault& { return d.in.read; }, kJP2KOk};

class DecodeFailure : public HostTest, public testing::WithParamInterface<Scenario> {
 protected:
  CallLog RunOnFileCutAt(size_t length) const {
    CallLog log;
    GetParam().run(*GetParam().MakeDecoder(FirstBytes(mFile, length)), log);
    return log;
  }

  const Bytes mFile = GetParam().makeFile();
  const FailureSweep<TestDecoder> mSweep{[this] { return GetParam().MakeDecoder(mFile); }, GetParam().run};
};

TEST_P(DecodeFailure, GivesAnErrorOrTheRightResult) {
  mSweep.ExpectErrorOrRightResult(kAllocation<TestDecoder>);
  mSweep.ExpectErrorOrRightResult(kLock<TestDecoder>);
  mSweep.ExpectErrorOrRightResult(kOpen);
  if (GetParam().stream == Scenario::kFile) mSweep.ExpectErrorOrRightResult(kSeek);
}

TEST_P(DecodeFailure, AReadErrorAtWorstCutsTheFile) {
  mSweep.FailEachCall(kRead, [&](const TestDecoder& decoder, const CallLog& log, bool persistent) {
    // A file that stays unreadable also loses what lies in front of the first bad place.
    if (persistent && decoder.in.seekable) return;
    // An incremental decode that seeks back keeps what earlier calls read behind the bad place, which a cut file has
    // not. From the failure on the data ends there all the same, which the other roads show.
    if (GetParam().run == decode_scenarios::Incremental && decoder.in.seekable) return;
    const CallLog cut = RunOnFileCutAt(decoder.in.failedReadPosition);
    for (const CallLog::Answer& answer : log.answers) {
      EXPECT_TRUE(mSweep.usual().Holds(answer) || cut.Holds(answer)) << "wrong: " << answer.first;
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Roads, DecodeFailure, testing::ValuesIn(decode_scenarios::kScenarios), RowName());

}  // namespace
