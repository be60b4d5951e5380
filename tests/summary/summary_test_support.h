// Test support for the summary: copies of the hand-written result folders
// in a scratch folder; messages are captured with the shared MessageCapture.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "interface/platform/platform.h"
#include "velmo_test_support.h"
#include "tests/scratch_folder.h"

namespace velmo::testing {

using velmo_test::Message;
using velmo_test::MessageCapture;

inline std::filesystem::path fixturePath(const std::string& name) {
  return std::filesystem::path(VELMO_FIXTURES_DIR) / "summary" / name;
}

// A fresh scratch folder for the running test, holding a copy of the named
// fixture folder (or nothing for an empty name).
inline std::filesystem::path scratchFolder(const std::string& fixture) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  const std::filesystem::path folder = velmo_test::scratchPath("velmo_summary_tests") / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  if (!fixture.empty()) std::filesystem::copy(fixturePath(fixture), folder);
  return folder;
}

// Text mode, as the library writes (CR LF on Windows comes back as "\n").
inline std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) ADD_FAILURE() << "cannot read " << path.string();
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Lines without their line ends.
inline std::vector<std::string> readLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(readText(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace velmo::testing
