#include "testing/captured_stop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "testing/file_bytes.h"
#include "testing/scratch_dir.h"

namespace {

// The child of a death test may re-run the test from its start, so the file
// it writes to is named by the test and the call's place in it, which both
// processes agree on.
std::string CapturePathForThisCall() {
  static std::map<std::string, int> calls;
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string key = std::string(test->test_suite_name()) + "." + test->name();
  for (char& c : key) {
    if (c == '/') c = '_';
  }
  int call = calls[key]++;
  std::string name = "stop-" + TestRunName() + "-" + key + "-" + std::to_string(call) + ".txt";
  return (std::filesystem::temp_directory_path() / name).string();
}

}  // namespace

std::string StdoutOfStop(const std::function<void()>& body, int expected_status) {
  std::string path = CapturePathForThisCall();
  std::remove(path.c_str());
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        if (std::freopen(path.c_str(), "wb", stdout) == nullptr) std::_Exit(253);
        body();
        std::fflush(stdout);
        std::_Exit(254);
      },
      testing::ExitedWithCode(expected_status), "");
  std::string output = std::filesystem::exists(path) ? ReadFileText(path) : std::string("<no output>");
  std::remove(path.c_str());
  return output;
}
