// report.html: one self-contained page an engineer can hand on. The run's
// parameters, the installation test and the estimate, the response-curve
// tables and plots, the criticality ranking (a sortable table), the maps
// and the failed simulations with their elements. Images are inline data
// URIs, the one script is inline; every text from the network or the
// results folder is HTML-escaped.
#pragma once

#include <string>
#include <vector>

#include "cli/report/criticality.h"
#include "cli/report/result_folder.h"
#include "cli/response_curves.h"

namespace velmo::cli::report {

std::string htmlEscape(const std::string& text);

// "data:<mime>;base64,..." of a file's bytes; empty when it cannot be read.
std::string dataUri(const std::string& path, const std::string& mime);

struct ReportImage {
  std::string caption;
  std::string file;  // SVG or PNG in the results folder
};

struct ReportContent {
  const ResultFolder* folder = nullptr;
  std::string network;                // network file, when known
  std::string installationTest;       // the recorded outcome, or empty
  std::string estimate;               // the recorded initialisation report, or empty
  std::vector<ResponseCurve> curves;  // the analysed rows of each aspect
  std::vector<ReportImage> curvePlots;
  std::vector<CriticalElement> ranking;
  std::vector<WorstCombination> worst;  // empty after a single analysis
  std::vector<ReportImage> maps;
  std::string mapNote;  // why no map was drawn, when none was
};

std::string renderReport(const ReportContent& content);

bool writeReport(const std::string& path, const ReportContent& content, std::string& error);

}  // namespace velmo::cli::report
