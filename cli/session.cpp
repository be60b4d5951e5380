/*
 * Gathers what the library reports while the command line runs it. After attachMessages, messages
 * pass through onMessage into the Session, which keeps the counts, the last report and the toolkit
 * error state for the caller to read. Between startProgress and finishProgress, progress lines
 * reach onProgressLine, where an observer stream can be opened; it logs them, counts scenarios and
 * echoes the line or redraws the bar. Both callbacks work on a raw pointer, so the Session and the
 * Progress must outlive their registration.
 */
#include "cli/session.h"

#include <cstdio>
#include <cstring>

#include "interface/platform/platform.h"
#include "interface/platform/stream_tools.h"

namespace velmo::cli {
namespace {

void onMessage(void* context, const char* caption, const char* text) {
  auto* session = static_cast<Session*>(context);
  if (std::strcmp(caption, "Initialisation report") == 0) {
    session->lastReport = text;
    if (!session->quiet) std::printf("%s\n", text);
    return;
  }
  if (std::strcmp(caption, "Warning") == 0) {
    warnOnce(*session, text);
    return;
  }
  ++session->errorCount;
  // "Error 200 in ENopen." and "errcode 202 in ENopen" name a toolkit code;
  // the command line shows the engine's own lines for it afterwards.
  int code = 0;
  // sscanf returns 1 once the number is converted, even if the text after it differs, so this
  // separate search for " in EN" is what ties the code to a toolkit call.
  const char* in = std::strstr(text, " in EN");
  if (in != nullptr && (std::sscanf(text, "Error %d in EN", &code) == 1 ||
                        std::sscanf(text, "errcode %d in EN", &code) == 1))
    session->lastToolkitCode = code;
  if (std::strstr(text, "load failed") != nullptr ||
      std::strstr(text, "LoadLibrary failed") != nullptr ||
      std::strstr(text, "GetProcAddress for") != nullptr)
    session->toolkitLoadFailed = true;
  std::fprintf(stderr, "%s: %s\n", caption, text);
}

// Rounds to the nearest second and leaves hours unpadded: 3725.6 becomes 3726 and prints as
// 1:02:06.
std::string formatDuration(double seconds) {
  if (seconds < 0) seconds = 0;
  long s = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
  return text;
}

// The newest scenario counts as still running, so 11 started against an estimate of 40 draws 10/40
// with 7 of 30 cells filled; at 20 s elapsed, the mean of 2 s each leaves 0:01:00. Redraws less
// than 0.1 s apart are skipped unless forced.
void drawBar(Progress& p, bool force) {
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - p.begin).count();
  if (!force && elapsed - p.lastDrawSec < 0.1) return;
  p.lastDrawSec = elapsed;
  int done = p.started > 0 ? p.started - 1 : 0;
  // Raising a low estimate to done keeps the fill within the width and the remaining time from
  // going negative.
  int total = p.estimatedTotal > 0 ? std::max(p.estimatedTotal, done) : 0;
  if (force) total = done = p.started;  // the run has ended: the estimate was a range
  const int width = 30;
  int filled = total > 0 ? static_cast<int>(static_cast<double>(width) * done / total) : 0;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.resize(width, '.');
  std::string left = "?";
  if (done > 0 && total > 0) left = formatDuration(elapsed / done * (total - done));
  std::fprintf(stdout, "\r[%s] %d/%s scenarios  elapsed %s  left %s   ", bar.c_str(), done,
               total > 0 ? std::to_string(total).c_str() : "?", formatDuration(elapsed).c_str(),
               left.c_str());
  std::fflush(stdout);
}

void onProgressLine(void* context, const char* line) {
  auto* p = static_cast<Progress*>(context);
  if (p->log) std::fprintf(p->log, "%s\n", line);
  if (std::strstr(line, "combination no.") != nullptr) ++p->started;
  if (p->verbose) {
    std::printf("%s\n", line);
    std::fflush(stdout);
  } else if (p->bar) {
    drawBar(*p, false);
  }
}

}  // namespace

void warnOnce(Session& session, const std::string& text) {
  if (!session.warningsShown.insert(text).second) return;
  ++session.warningCount;
  std::fprintf(stderr, "Warning: %s\n", text.c_str());
}

void attachMessages(Session& session) { setMessageSink(onMessage, &session); }
void detachMessages() { setMessageSink(nullptr, nullptr); }

bool startProgress(Progress& progress, const std::string& logPath, bool verbose, int estimatedTotal) {
  progress.log = std::fopen(logPath.c_str(), "w");
  if (progress.log == nullptr) return false;
  // Line by line: a run that is killed leaves a log that ends where it stopped.
  std::setvbuf(progress.log, nullptr, _IOLBF, BUFSIZ);
  progress.verbose = verbose || !isTerminal(stdout);
  progress.bar = !progress.verbose;
  progress.estimatedTotal = estimatedTotal;
  progress.begin = std::chrono::steady_clock::now();
  progress.observed = openLineObserverStream(onProgressLine, &progress);
  if (progress.observed != nullptr) {
    setProgressRedirect(progress.observed);
  } else {
    // No observed stream on this platform: the lines go to the log only.
    progress.bar = false;
    setProgressRedirect(progress.log);
  }
  return true;
}

void finishProgress(Progress& progress) {
  // The redirect is taken back before its stream is closed, and the log closes last because lines
  // flushed by that close can still reach onProgressLine, which writes to it.
  setProgressRedirect(nullptr);
  if (progress.observed) std::fclose(progress.observed);
  progress.observed = nullptr;
  if (progress.bar) {
    drawBar(progress, true);
    std::fputc('\n', stdout);
  }
  if (progress.log) std::fclose(progress.log);
  progress.log = nullptr;
}

}  // namespace velmo::cli
