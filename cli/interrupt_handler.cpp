// Signal handling of the analysis (see interrupt_handler.h). The handler
// only sets the library's atomic stop flag and writes with write(2): both
// are async-signal-safe.
#include "cli/interrupt_handler.h"

#include <csignal>
#include <string>

#include "analysis/resume_replay.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace velmo::cli {
namespace {

volatile std::sig_atomic_t signalsSeen = 0;
// What the second signal prints, made before any signal can come.
std::string atOnce;

#ifndef _WIN32
struct sigaction previousInt, previousTerm;

void say(const char* text, std::size_t length, int stream = STDERR_FILENO) {
  ssize_t written = write(stream, text, length);
  (void)written;
}

void onStopSignal(int) {
  if (signalsSeen > 0) {
    say(atOnce.data(), atOnce.size(), STDOUT_FILENO);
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

void startInterruptHandling(const std::string& folder) {
  atOnce = "\nStopped at once; resume with: velmo analyse --resume " + folder + "\n";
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
