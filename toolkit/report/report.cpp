// Report file writing for one project.
// localtime_r (MinGW-w64 declares it for POSIX sources only): the date of
// one project's report must not come from a buffer that all threads share.
#if !defined(_POSIX_C_SOURCE)
#define _POSIX_C_SOURCE 200112L
#endif
#include "toolkit/report/report.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "toolkit/report/error_table.h"

namespace engine {
namespace {

// Large enough for a scenario's status log in one write.
constexpr size_t kReportBufferBytes = 64 * 1024;

// The date as C's ctime() writes it, "Tue Dec  2 20:13:04 2026" (the day
// padded with a space), in English whatever the locale.
std::string reportDate() {
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = std::time(nullptr);
  std::tm local{};
  const std::tm* t = localtime_r(&now, &local);
  if (!t || t->tm_wday < 0 || t->tm_wday > 6 || t->tm_mon < 0 || t->tm_mon > 11) return std::string();
  char date[64];
  std::snprintf(date, sizeof date, "%s %s%3d %02d:%02d:%02d %d", kDays[t->tm_wday], kMonths[t->tm_mon], t->tm_mday,
                t->tm_hour, t->tm_min, t->tm_sec, t->tm_year + 1900);
  return date;
}

void writeBanner(std::FILE* f) {
  std::fprintf(f, "  Page 1                                    %s\n\n", reportDate().c_str());
  const char* lines[] = {
      "******************************************************************",
      "*                           E P A N E T                          *",
      "*                   Hydraulic and Water Quality                  *",
      "*                   Analysis for Pipe Networks                   *",
      "*                          Version 2.3.05                        *",
      "******************************************************************",
      ""};
  for (const char* line : lines) std::fprintf(f, "  %s\n", line);
}

// Writes bytes of the report, and to the project's capture while one is
// set (toolkit/hydraulics/prefix_reuse.cpp keeps what a period wrote).
void put(Project& project, const char* bytes, size_t n) {
  std::fwrite(bytes, 1, n, project.report);
  if (project.reportCapture) project.reportCapture->append(bytes, n);
}

}  // namespace

int openReport(Project& project, const std::string& path) {
  closeReport(project);
  project.reportPath = path;
  if (path.empty()) return 0;
  project.report = std::fopen(path.c_str(), "w");
  if (!project.report) return kErrReportOpen;
  // One buffer per project, kept from one open to the next.
  project.reportBuffer.resize(kReportBufferBytes);
  std::setvbuf(project.report, project.reportBuffer.data(), _IOFBF, project.reportBuffer.size());
  writeBanner(project.report);
  project.reportLineOpen = false;
  return 0;
}

void closeReport(Project& project) {
  if (project.report) std::fclose(project.report);
  project.report = nullptr;
}

void flushReport(Project& project) {
  if (project.report) std::fflush(project.report);
}

void writeReportLine(Project& project, const std::string& text) {
  if (!project.report) return;
  if (project.reportLineOpen) put(project, "\n", 1);
  if (!text.empty()) {  // blank lines carry no indent
    put(project, "  ", 2);
    put(project, text.c_str(), std::strlen(text.c_str()));
  }
  project.reportLineOpen = true;
}

void writeReportEnd(Project& project, const std::string& text) {
  writeReportLine(project, text);
  flushReport(project);
}

void endReportLine(Project& project) {
  if (!project.report || !project.reportLineOpen) return;
  put(project, "\n", 1);
}

namespace {

void writeDatedLine(Project& project, const char* what) {
  writeReportLine(project, std::string(what) + " " + reportDate());
  endReportLine(project);
}

}  // namespace

void writeAnalysisBegun(Project& project) { writeDatedLine(project, "Analysis begun"); }
void writeAnalysisEnded(Project& project) { writeDatedLine(project, "Analysis ended"); }

void writeReportError(Project& project, int code) {
  ++project.reportErrors;
  if (!project.network.options.messages) return;
  writeReportLine(project, reportMessage(code));
  flushReport(project);  // the run may end here
}

std::string formatClock(long seconds) {
  if (seconds < 0) seconds = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
  return buf;
}

}  // namespace engine
