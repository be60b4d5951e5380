// Test support shared by the stress, simulation and analysis suites: the
// fake toolkit behind the binding, captured messages and progress text, and
// a scratch folder per test.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "fake_toolkit_control.h"
#include "toolkit_test.h"
#include "velmo_test_support.h"

namespace velmo_test {

inline std::string readWholeFile(const std::filesystem::path& path) { return readFile(path.string()); }

inline int countLines(const std::filesystem::path& path) {
  const std::string text = readWholeFile(path);
  int lines = 0;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

// The fake toolkit, reset for every test, with its call log.
class FakeToolkitTest : public ToolkitTest {
 protected:
  FakeToolkitTest() : ToolkitTest(FAKE_TOOLKIT_PATH) {}

  void SetUp() override {
    FakeToolkit_reset();
    ToolkitTest::SetUp();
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
};

}  // namespace velmo_test
