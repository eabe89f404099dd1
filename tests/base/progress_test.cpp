/*
 * Drives the progress handler through its start, update and clear calls and compares the log that
 * a recording set of callbacks leaves behind.
 */
#include "base/progress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Shared by the callbacks, which cannot capture; a test that reads it clears it first.
std::string gCalls;

constexpr JP2KProgressProcs kRecorder{
    []() -> JP2KBool { return 1; }, [] { gCalls += "begin "; }, [] { gCalls += "end"; },
    [](int count, int total) { gCalls += std::to_string(count) + "/" + std::to_string(total) + " "; }};

// The clear before any start logs no "end", the second start changes neither the total of 3 nor
// the log, and step 4 brings no count beyond 3/3.
TEST(ProgressHandler, ReportsOneRunAndIgnoresWhatLiesOutsideIt) {
  gCalls.clear();
  JP2KProgressBarHandler handler{};
  handler.SetProcs(&kRecorder);
  handler.ClearProgress();
  handler.InitProgress(3);
  handler.InitProgress(10);
  for (int step = 1; step <= 4; ++step) handler.UpdateProgress(step);
  handler.ClearProgress();
  handler.UpdateProgress(1);
  EXPECT_EQ(gCalls, "begin 0/3 1/3 2/3 3/3 end");
  EXPECT_TRUE(handler.CancelTask());
}

TEST(ProgressHandler, ReportsItsOwnCountNotTheStepNumber) {
  gCalls.clear();
  JP2KProgressBarHandler handler{};
  handler.SetProcs(&kRecorder);
  handler.InitProgress(1);
  // The step passed stays 1, yet the log moves from 0/1 to 1/1 and then holds at the total.
  for (int call = 0; call < 3; ++call) handler.UpdateProgress(1);
  handler.ClearProgress();
  EXPECT_EQ(gCalls, "begin 0/1 1/1 1/1 end");
}

TEST(ProgressHandler, SkipsMissingProcedures) {
  static constexpr JP2KProgressProcs kNone{};
  // Both a table of null procedures and no table at all must be harmless, and neither cancels.
  for (const JP2KProgressProcs* procs : {&kNone, static_cast<const JP2KProgressProcs*>(nullptr)}) {
    JP2KProgressBarHandler handler{};
    handler.SetProcs(procs);
    handler.InitProgress(1);
    handler.UpdateProgress(1);
    handler.ClearProgress();
    EXPECT_FALSE(handler.CancelTask());
  }
}

}  // namespace
