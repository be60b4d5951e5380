// A test fixture around one toolkit library (the fake toolkit or our
// engine): the binding pointed at it, messages captured as
// "caption: text", progress text caught in a temporary file, and a scratch
// folder per test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "interface/platform/platform.h"
#include "threads_scope.h"
#include "tests/scratch_folder.h"

namespace velmo_test {

class ToolkitTest : public ::testing::Test {
 protected:
  explicit ToolkitTest(const char* library) : library_(library) {}

  void SetUp() override {
    useThreads("1");  // one at a time unless the test asks for more
    velmo::setToolkitPathOverride(library_.c_str());
    velmo::setMessageSink(&ToolkitTest::capture, this);
    progress_ = std::tmpfile();
    velmo::setProgressRedirect(progress_);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    folder_ = velmo_test::scratchPath("velmo_" + name);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }

  void TearDown() override {
    velmo::setProgressRedirect(nullptr);
    if (progress_) std::fclose(progress_);
    velmo::setMessageSink(nullptr, nullptr);
    velmo::setToolkitPathOverride(nullptr);
    std::filesystem::remove_all(folder_);
    threads_.reset();
  }

  // The analysis thread count from here to the end of the test.
  void useThreads(const std::string& threads) {
    threads_.reset();
    threads_ = std::make_unique<ThreadsScope>(threads);
  }

  static void capture(void* context, const char* caption, const char* text) {
    static_cast<ToolkitTest*>(context)->messages_.push_back(std::string(caption) + ": " + text);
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

 private:
  std::string library_;
  std::unique_ptr<ThreadsScope> threads_;
};

}  // namespace velmo_test
