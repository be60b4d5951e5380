// Scratch paths of the test process, under a folder of its own that is
// removed when the process ends. The folder's name carries the process id,
// so that suites of several builds (worktrees, CI stages) run at the same
// time never share a path.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace velmo_test {

inline long processId() {
#ifdef _WIN32
  return static_cast<long>(_getpid());
#else
  return static_cast<long>(getpid());
#endif
}

inline const std::filesystem::path& processScratchRoot() {
  struct Root {
    long owner = processId();
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("velmo_tests_" + std::to_string(owner));
    ~Root() {
      // A forked child that ends normally must not take its parent's files.
      if (processId() != owner) return;
      std::error_code error;
      std::filesystem::remove_all(path, error);
    }
  };
  static Root root;
  return root.path;
}

// The scratch path `name` of this process; its parent folder exists.
inline std::filesystem::path scratchPath(const std::string& name) {
  std::error_code error;
  std::filesystem::create_directories(processScratchRoot(), error);
  return processScratchRoot() / name;
}

// The process's scratch folder with its separator, for names appended to it.
inline std::string scratchDir() { return scratchPath("").string(); }

}  // namespace velmo_test
