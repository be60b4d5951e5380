// The analysis thread count (VELMO_THREADS) for the length of a test.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <string>

namespace velmo_test {

// VELMO_THREADS set to `threads` while it lives ("" unsets it), the old
// value back afterwards.
class ThreadsScope {
 public:
  explicit ThreadsScope(const std::string& threads) {
    const char* old = std::getenv("VELMO_THREADS");
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    set(threads);
  }
  ~ThreadsScope() { set(hadOld_ ? old_ : ""); }
  ThreadsScope(const ThreadsScope&) = delete;
  ThreadsScope& operator=(const ThreadsScope&) = delete;

 private:
  static void set(const std::string& value) {
#ifdef _WIN32
    _putenv_s("VELMO_THREADS", value.c_str());
#else
    if (value.empty())
      unsetenv("VELMO_THREADS");
    else
      setenv("VELMO_THREADS", value.c_str(), 1);
#endif
  }
  bool hadOld_ = false;
  std::string old_;
};

}  // namespace velmo_test
