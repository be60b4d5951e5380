// What the command line collects while it calls the library: the messages
// (shown on standard error as "Error: ...", "Warning: ..."), the
// initialisation report, and the scenario count read off the progress lines.
#pragma once

#include <chrono>
#include <cstdio>
#include <set>
#include <string>

namespace velmo::cli {

enum ExitCode {
  kExitOk = 0,
  kExitUsage = 2,             // bad arguments
  kExitError = 3,             // a toolkit or file error reported by the library
  kExitFailedSimulations = 4  // the analysis ran, but some simulations failed
};

struct Session {
  int errorCount = 0;
  int warningCount = 0;
  std::string lastReport;     // text of the last "Initialisation report"
  bool quiet = false;         // keep the report text for the caller instead of printing it
  std::set<std::string> warningsShown;  // a warning repeated by a later step is shown once
  int lastToolkitCode = 0;    // code of the last "Error N in EN..." message, 0 when none
  bool toolkitLoadFailed = false;  // the toolkit library did not load or bind
};

// Shows a warning of the command line's own, once per session.
void warnOnce(Session& session, const std::string& text);

// Routes the library's messages into the session (and standard error).
void attachMessages(Session& session);
void detachMessages();

// Progress of a running analysis: the library's progress lines go to a log
// file and, on a terminal, drive one progress bar; otherwise (or verbose)
// they are shown as they come.
struct Progress {
  std::FILE* log = nullptr;
  std::FILE* observed = nullptr;
  bool bar = false;
  bool verbose = false;
  int started = 0;            // scenarios begun
  int estimatedTotal = 0;     // 0 when unknown
  std::chrono::steady_clock::time_point begin;
  double lastDrawSec = -1.0;
};

// Starts progress reporting into logPath; returns false when the log cannot be created.
bool startProgress(Progress& progress, const std::string& logPath, bool verbose, int estimatedTotal);
void finishProgress(Progress& progress);

}  // namespace velmo::cli
