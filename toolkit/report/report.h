// The project's report file: opened by ENopen, it receives the banner, the
// input errors, the solver errors and warnings and the status log.
// Every line is written with the two-space indent of EPANET's reports.
#pragma once

#include <string>

#include "toolkit/project.h"

namespace engine {

// Opens (creates or empties) the report file and writes the banner.
// An empty path means no report file. Returns 0 or 303.
int openReport(Project& project, const std::string& path);
void closeReport(Project& project);

// Writes one line (indented). As in EPANET's reports a line's end is
// written with the next line, so a report ends without one unless its last
// line was ended by endReportLine. No-op without a report file.
void writeReportLine(Project& project, const std::string& text);

// The same, for the last line of the report of a network that cannot be read.
void writeReportEnd(Project& project, const std::string& text);

// Ends the last line now, as EPANET ends its flow balance and its dated
// lines; a line written next then follows a blank line.
void endReportLine(Project& project);

// Writes "Analysis begun <date>" (opening the hydraulic solver) or
// "Analysis ended <date>" (closing the quality solver), ended at once: the
// date carries its own line end, as C's ctime() gives it.
void writeAnalysisBegun(Project& project);
void writeAnalysisEnded(Project& project);

// Writes "Error NNN: <text>" when the [REPORT] MESSAGES setting is on.
// Solver entry points may call it for the error they return; the API layer
// (toolkit/api/api_solvers.cpp) writes the line itself only when the solver
// did not, so each failure appears once.
void writeReportError(Project& project, int code);

// Simulation time as the report shows it: "h:mm:ss" (hours not padded,
// e.g. "3:00:00", "27:30:05").
std::string formatClock(long seconds);

}  // namespace engine
