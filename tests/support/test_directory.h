// A fresh directory for each test that works on real files, its current directory while it runs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tolvane::test_support {

/// While it lives, the current directory is a fresh, empty one of its own, named after `prefix`
/// and the running test; then the current directory is what it was, and the fresh one is gone.
class TestDirectory {
 public:
  explicit TestDirectory(const std::string& prefix) : home_(std::filesystem::current_path()) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() / (prefix + test->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~TestDirectory() {
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(dir_);
  }
  TestDirectory(const TestDirectory&) = delete;
  TestDirectory& operator=(const TestDirectory&) = delete;

 private:
  std::filesystem::path home_;
  std::filesystem::path dir_;
};

}  // namespace tolvane::test_support
