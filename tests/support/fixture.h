// GoogleTest's view of the test host.
#pragma once

#include <gtest/gtest.h>

#include "jp2k/result.h"
#include "support/host.h"

// Installs the host, and fails the test if a block, a lock or a stream handle is left at its end.
class HostTest : public testing::Test {
 public:
  HostTest() { InstallTestHost(); }
  ~HostTest() override { EXPECT_EQ(Leftovers(), ""); }
};

// The library exception that `work` throws; all zero if it throws none.
template <class Work>
IJP2KException Thrown(Work work) {
  try {
    work();
  } catch (const IJP2KException& error) {
    return error;
  }
  return {};
}

template <class Work>
int ThrownCode(Work work) {
  return Thrown(work).code;
}

// Runs `work` with its first, second, ... allocation failing, until it gets by without reaching the failure. Each run
// must throw kJP2KOutOfMemory or succeed, and give back all that it took.
template <class Work>
void FailEachAllocation(Work work) {
  const std::string before = Leftovers();
  for (long n = 1; !testing::Test::HasFailure(); ++n) {
    gHost.allocation.FailAt(n);
    const int code = ThrownCode(work);
    const bool struck = gHost.allocation.struck();
    gHost.allocation.Disarm();
    EXPECT_TRUE(code == kJP2KOk || (struck && code == kJP2KOutOfMemory)) << "allocation " << n << " gave " << code;
    EXPECT_EQ(Leftovers(), before) << "after allocation " << n << " failed";
    if (!struck) break;
  }
}
