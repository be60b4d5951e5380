// Ctrl-C during an analysis: the first SIGINT or SIGTERM asks the library to
// stop after the scenario in progress (the files stay whole and the run can
// be resumed); a second one ends the program at once.
#pragma once

#include <string>

namespace velmo::cli {

// The exit code of a run stopped by a signal (128 + SIGINT, as shells count it).
constexpr int kExitInterrupted = 130;

// Takes SIGINT and SIGTERM for the analysis of `folder` (named in what a
// second signal prints); the earlier handlers come back with
// stopInterruptHandling.
void startInterruptHandling(const std::string& folder);
void stopInterruptHandling();

// True once a stop was asked for since startInterruptHandling.
bool interruptRequested();

}  // namespace velmo::cli
