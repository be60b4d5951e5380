// Test support shared by the stress, simulation and analysis suites: the
// fake toolkit behind the binding, captured messages and progress text, and
// a scratch folder per test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_toolkit_control.h"
#include "interface/platform.h"
#include "velmo_test_support.h"

namespace velmo_test {

inline std::string readWholeFile(const std::filesystem::path& path) { return readFile(path.string()); }

inline int countLines(const std::filesystem::path& path) {
  const std::string text = readWholeFile(path);
  int lines = 0;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

class FakeToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeToolkit_reset();
    velmo::setToolkitPathOverride(FAKE_TOOLKIT_PATH);
    velmo::setMessageSink(&FakeToolkitTest::capture, this);
    progress_ = std::tmpfile();
    velmo::setProgressRedirect(progress_);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    folder_ = std::filesystem::temp_directory_path() / ("velmo_" + name);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }

  void TearDown() override {
    velmo::setProgressRedirect(nullptr);
    if (progress_) std::fclose(progress_);
    velmo::setMessageSink(nullptr, nullptr);
    velmo::setToolkitPathOverride(nullptr);
    std::filesystem::remove_all(folder_);
  }

  static void capture(void* context, const char* caption, const char* text) {
    static_cast<FakeToolkitTest*>(context)->messages_.push_back(std::string(caption) + ": " +
                                                                text);
  }

  // The toolkit calls logged since the last reset whose names start with prefix.
  static std::vector<std::string> calls(const std::string& prefix = "") {
    std::vector<std::string> out;
    for (int i = 0; i < FakeToolkit_logSize(); ++i) {
      std::string entry = FakeToolkit_logEntry(i);
      if (entry.compare(0, prefix.size(), prefix) == 0) out.push_back(entry);
    }
    return out;
  }

  std::string progressText() {
    std::fflush(progress_);
    std::rewind(progress_);
    std::string text;
    char piece[512];
    while (std::fgets(piece, sizeof piece, progress_)) text += piece;
    return text;
  }

  std::string folder() const { return folder_.string(); }
  std::filesystem::path file(const char* name) const { return folder_ / name; }
  std::string reportFile() const { return (folder_ / "report.txt").string(); }

  std::vector<std::string> messages_;
  std::FILE* progress_ = nullptr;
  std::filesystem::path folder_;
};

}  // namespace velmo_test
