// Decoders on separate threads share nothing, with each other or with an encoder. The `threads` preset runs this under
// ThreadSanitizer.
#include <thread>

#include "api/decode_scenarios.h"

namespace {

using Threads = HostTest;

using decode_scenarios::Scenario;

CallLog RunScenario(const Scenario& scenario, const Bytes& file) {
  CallLog log;
  scenario.run(*scenario.MakeDecoder(file), log);
  return log;
}

Bytes EncodeWithRateControl() {
  return Encode(MakeScene(96, 64), [](JP2KEncOpt& options) {
    options.irreversible = 1;
    options.rateMode = kJP2KRatePSNR;
  });
}

// The threads come first, so that they also meet whatever is set up on first use.
TEST_F(Threads, DecodersOnEveryRoadAreIndependentOfEachOtherAndOfAnEncoder) {
  struct Job {
    Scenario scenario;
    Bytes file;
    CallLog log;
  };
  std::vector<Job> jobs;
  for (const Scenario& scenario : decode_scenarios::kScenarios) {
    jobs.insert(jobs.end(), 2, {scenario, scenario.makeFile(), {}});
  }

  Bytes encoded;
  std::vector<std::thread> threads;
  threads.emplace_back([&] { encoded = EncodeWithRateControl(); });
  for (Job& job : jobs) threads.emplace_back([&job] { job.log = RunScenario(job.scenario, job.file); });
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(encoded, EncodeWithRateControl());
  for (const Job& job : jobs) {
    EXPECT_EQ(job.log.failures, std::vector<int>{}) << job.scenario.name;
    EXPECT_TRUE(job.log.answers == RunScenario(job.scenario, job.file).answers) << job.scenario.name;
  }
}

}  // namespace
