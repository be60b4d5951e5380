// Test helpers around the platform seam: capture every message shown, and
// point the toolkit binding at the fake toolkit for the length of a test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#ifdef _WIN32
#include <process.h>
#endif

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_toolkit_control.h"
#include "threads_scope.h"
#include "interface/platform/platform.h"
#include "tests/scratch_folder.h"

namespace velmo_test {

struct Message {
  std::string caption;
  std::string text;
  bool operator==(const Message& o) const { return caption == o.caption && text == o.text; }
};

// Collects the messages shown while it lives.
class MessageCapture {
 public:
  MessageCapture() { velmo::setMessageSink(&MessageCapture::receive, this); }
  ~MessageCapture() { velmo::setMessageSink(nullptr, nullptr); }
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  const std::vector<Message>& messages() const { return messages_; }
  // The texts alone, in the order shown.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const Message& m : messages_) out.push_back(m.text);
    return out;
  }
  void clear() { messages_.clear(); }

 private:
  static void receive(void* context, const char* caption, const char* text) {
    static_cast<MessageCapture*>(context)->messages_.push_back({caption, text});
  }
  std::vector<Message> messages_;
};

// The toolkit library file `path` behind "epanet2.dll" while it lives (our
// engine in the engine tests).
class ToolkitPathScope {
 public:
  explicit ToolkitPathScope(const std::string& path) { velmo::setToolkitPathOverride(path.c_str()); }
  ~ToolkitPathScope() { velmo::setToolkitPathOverride(nullptr); }
  ToolkitPathScope(const ToolkitPathScope&) = delete;
  ToolkitPathScope& operator=(const ToolkitPathScope&) = delete;
};

// A fresh fake toolkit behind "epanet2.dll" while it lives (path: a fake
// library file, FAKE_TOOLKIT_PATH by default). The analyses run one scenario
// at a time unless the test asks for threads (`threads`): the call log and
// the call counts are those of the legacy functions' one network.
class FakeToolkitScope {
 public:
#ifdef FAKE_TOOLKIT_PATH
  FakeToolkitScope() : FakeToolkitScope(FAKE_TOOLKIT_PATH) {}
#endif
  explicit FakeToolkitScope(const std::string& path, const std::string& threads = "1")
      : threads_(threads) {
    FakeToolkit_reset();
    velmo::setToolkitPathOverride(path.c_str());
  }
  ~FakeToolkitScope() {
    velmo::setToolkitPathOverride(nullptr);
    FakeToolkit_reset();
  }
  FakeToolkitScope(const FakeToolkitScope&) = delete;
  FakeToolkitScope& operator=(const FakeToolkitScope&) = delete;

 private:
  ThreadsScope threads_;
};

#ifdef FAKE_TOOLKIT_OMITTING
// File of the fake toolkit variant that lacks `name`.
inline std::string fakeToolkitWithout(const std::string& name) {
  std::string pattern = FAKE_TOOLKIT_OMITTING;
  return pattern.replace(pattern.find("%s"), 2, name);
}
#endif

// A new empty folder in this process's scratch folder (removed when the
// process ends); "" when it cannot be made.
#ifdef _WIN32
inline std::string makeTempFolder() {
  std::error_code error;
  const std::filesystem::path base = scratchPath("");
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::filesystem::path dir = base / ("velmo_test_" + std::to_string(serial++));
    if (std::filesystem::create_directory(dir, error)) return dir.string();
  }
  return "";
}
#else
inline std::string makeTempFolder() {
  std::string pattern = (scratchPath("") / "velmo_test_XXXXXX").string();
  const char* dir = mkdtemp(&pattern[0]);
  return dir ? dir : "";
}
#endif

// A file in a results folder as the library names it: folder, the platform's
// separator ('\\' on Windows, '/' on POSIX), name.
inline std::string pathIn(const std::string& folder, const std::string& name) {
  return folder + velmo::pathSeparator() + name;
}

// The whole content of a file, read in text mode as the library writes it
// (the Windows runtime's CR LF comes back as "\n"); `exists` tells whether
// it could be opened. Without `exists` the file must be there: a missing
// one fails the test.
inline std::string readFile(const std::string& path, bool* exists = nullptr) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (exists) *exists = f != nullptr;
  if (!f && !exists) ADD_FAILURE() << "cannot read " << path;
  if (!f) return "";
  std::string content;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
  std::fclose(f);
  return content;
}

inline bool fileExists(const std::string& path) {
  bool exists = false;
  readFile(path, &exists);
  return exists;
}

}  // namespace velmo_test
