// The progress console of the platform layer on Windows, in a program of
// its own because the second case moves the standard streams:
//  1. a console program already has a console: openConsole allocates none
//     and leaves the caller's standard output (here the pipe of the test
//     runner) in place and usable, and closeConsole releases nothing;
//  2. a process without a console: openConsole allocates one, reopens the
//     standard streams on it only after opening it worked, and closeConsole
//     releases exactly that console.
// Verdicts go to a duplicate of the original standard error, which the
// second case does not touch. Exit code 0 when every check held.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "interface/platform/platform.h"

namespace {

std::FILE* verdicts = nullptr;
int failures = 0;

void check(bool condition, const char* what) {
  std::fprintf(verdicts, "%s: %s\n", condition ? "ok" : "FAILED", what);
  std::fflush(verdicts);
  if (!condition) ++failures;
}

// Whether the process is attached to a console: AllocConsole refuses a
// second one. (GetConsoleWindow is no test: a console without a window,
// as under a headless Wine, has none.)
bool attachedToConsole() {
  if (AllocConsole()) {
    FreeConsole();
    return false;
  }
  return GetLastError() == ERROR_ACCESS_DENIED;
}

}  // namespace

int main() {
  verdicts = _fdopen(_dup(_fileno(stderr)), "w");
  if (!verdicts) return 2;

  // 1. The console the program started with.
  check(attachedToConsole(), "a console program starts with a console");
  const intptr_t stdoutHandle = _get_osfhandle(_fileno(stdout));
  velmo::ConsoleSession session = velmo::openConsole();
  check(!session.allocated, "with a console, openConsole allocates none");
  check(_get_osfhandle(_fileno(stdout)) == stdoutHandle, "standard output still the caller's");
  std::printf("progress line through the caller's standard output\n");
  velmo::closeConsole(session);
  check(std::fprintf(stdout, "standard output open after closeConsole\n") > 0 && std::fflush(stdout) == 0 &&
            std::ferror(stdout) == 0,
        "standard output usable after closeConsole");
  check(attachedToConsole(), "closeConsole left the program's console alone");

  // 2. No console: one is allocated for the analysis and released after it.
  check(FreeConsole() != 0, "console released for the second case");
  check(!attachedToConsole(), "no console before openConsole");
  session = velmo::openConsole();
  check(session.allocated, "without a console, openConsole allocates one");
  check(attachedToConsole(), "the process has a console during the analysis");
  check(std::fprintf(stdout, "progress line on the allocated console\n") > 0 && std::fflush(stdout) == 0,
        "standard output writes to the allocated console");
  velmo::closeConsole(session);
  check(!session.allocated, "closeConsole forgets the console");
  check(!attachedToConsole(), "closeConsole released the allocated console");

  std::fprintf(verdicts, failures ? "%d check(s) FAILED\n" : "console handling ok\n", failures);
  return failures ? 1 : 0;
}
