// Signal handling of the analysis (see interrupt_handler.h). The handler
// only sets the library's atomic stop flag and writes with write(2): both
// are async-signal-safe.
#include "cli/interrupt_handler.h"

#include <csignal>

#include "analysis/resume_replay.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace velmo::cli {
namespace {

volatile std::sig_atomic_t signalsSeen = 0;

#ifndef _WIN32
struct sigaction previousInt, previousTerm;

void say(const char* text, std::size_t length) {
  ssize_t written = write(STDERR_FILENO, text, length);
  (void)written;
}

void onStopSignal(int) {
  if (signalsSeen > 0) {
    static const char now[] = "\nStopped at once.\n";
    say(now, sizeof now - 1);
    _exit(kExitInterrupted);
  }
  signalsSeen = 1;
  velmo::requestAnalysisStop();
  static const char later[] =
      "\nStopping after the current scenario (press Ctrl-C again to stop at once)...\n";
  say(later, sizeof later - 1);
}
#endif

}  // namespace

void startInterruptHandling() {
  signalsSeen = 0;
  velmo::clearAnalysisStop();
#ifndef _WIN32
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a console write in progress goes on
  sigaction(SIGINT, &action, &previousInt);
  sigaction(SIGTERM, &action, &previousTerm);
#endif
}

void stopInterruptHandling() {
#ifndef _WIN32
  sigaction(SIGINT, &previousInt, nullptr);
  sigaction(SIGTERM, &previousTerm, nullptr);
#endif
}

bool interruptRequested() { return velmo::analysisStopRequested(); }

}  // namespace velmo::cli
