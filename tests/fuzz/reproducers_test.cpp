// Replays what the fuzzers have found. A harness aborts on a broken promise, and the sanitizers see the rest.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/harnesses.h"

namespace {

// Such as "decoder/some_fault".
std::vector<std::string> ListReproducers() {
  std::vector<std::string> names;
  if (!std::filesystem::is_directory(JP2K_REPRODUCERS)) return names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(JP2K_REPRODUCERS)) {
    if (entry.is_regular_file()) names.push_back(entry.path().lexically_relative(JP2K_REPRODUCERS).string());
  }
  return names;
}

using ReproducerTest = testing::TestWithParam<std::string>;

TEST_P(ReproducerTest, BreaksNoPromise) {
  const std::filesystem::path name = GetParam();
  const auto harness = name.parent_path() == "encoder" ? FuzzEncoder : FuzzDecoder;
  harness(ReadFile(JP2K_REPRODUCERS / name));
}

// Until the fuzzers have found something there is nothing to replay.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ReproducerTest);
INSTANTIATE_TEST_SUITE_P(, ReproducerTest, testing::ValuesIn(ListReproducers()),
                         [](const auto& test) { return std::filesystem::path(test.param).filename().string(); });

}  // namespace
