// Every input that ever made a fuzz target fail is kept under
// tests/fuzz/regressions/<target>/ and fed to the same entry here, in every
// build: a fault that comes back shows as a crash, a sanitizer report or an
// abort of this test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/fuzz/entries.h"

namespace qn::fuzz {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs_of(const fs::path& dir) {
  std::vector<fs::path> files;
  if (!fs::is_directory(dir)) return files;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file() && e.path().filename().string().front() != '.') files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(FuzzRegressions, EveryFolderNamesATarget) {
  for (const auto& e : fs::directory_iterator(QN_FUZZ_REGRESSIONS)) {
    if (e.is_directory()) {
      EXPECT_NE(find_target(e.path().filename().string()), nullptr) << e.path();
    }
  }
}

class FuzzRegression : public ::testing::TestWithParam<const char*> {};

TEST_P(FuzzRegression, KeptInputsRunClean) {
  const Target* target = find_target(GetParam());
  ASSERT_NE(target, nullptr);
  for (const fs::path& file : inputs_of(fs::path(QN_FUZZ_REGRESSIONS) / GetParam())) {
    SCOPED_TRACE(file.string());
    std::ifstream f(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    target->run(bytes.data(), bytes.size());
  }
}

std::vector<const char*> target_names() {
  std::vector<const char*> names;
  for (const Target& t : targets()) names.push_back(t.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegression, ::testing::ValuesIn(target_names()),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace qn::fuzz
