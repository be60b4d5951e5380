// Report file writing for one project.
#include "toolkit/report/report.h"

#include <cstdio>
#include <ctime>

#include "toolkit/report/error_table.h"

namespace engine {
namespace {

void writeBanner(std::FILE* f) {
  char date[64] = "";
  std::time_t now = std::time(nullptr);
  if (const std::tm* t = std::localtime(&now)) std::strftime(date, sizeof date, "%a %b %d %H:%M:%S %Y", t);
  std::fprintf(f, "  Page 1                                    %s\n\n", date);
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

}  // namespace

int openReport(Project& project, const std::string& path) {
  closeReport(project);
  project.reportPath = path;
  if (path.empty()) return 0;
  project.report = std::fopen(path.c_str(), "w");
  if (!project.report) return kErrReportOpen;
  writeBanner(project.report);
  return 0;
}

void closeReport(Project& project) {
  if (project.report) std::fclose(project.report);
  project.report = nullptr;
}

void writeReportLine(Project& project, const std::string& text) {
  if (!project.report) return;
  if (text.empty()) std::fputc('\n', project.report);  // blank lines carry no indent
  else std::fprintf(project.report, "  %s\n", text.c_str());
  std::fflush(project.report);
}

void writeReportError(Project& project, int code) {
  ++project.reportErrors;
  if (!project.network.options.messages) return;
  writeReportLine(project, reportMessage(code));
}

std::string formatClock(long seconds) {
  if (seconds < 0) seconds = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
  return buf;
}

}  // namespace engine
