/*
 * Rebuilds the tables, maps and HTML page of a results folder from the files in it. buildReport
 * ranks the single failures once and uses that ranking for the CSV, the printed summary, the maps
 * and the page. Notes, curves, plots and maps are gathered in one ReportContent, so the page has
 * to be written last. An unreadable folder or an unwritable table or page ends the build with
 * false, while a map problem only leaves a note.
 */
#include "cli/report/report_builder.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli/curve_table.h"
#include "cli/report/criticality.h"
#include "cli/report/html_report.h"
#include "cli/report/map_geometry.h"
#include "cli/report/network_map.h"
#include "cli/report/result_folder.h"
#include "cli/response_curves.h"
#include "cli/run_review.h"

namespace velmo::cli::report {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives the same empty string as an empty file, so missing notes need
// no handling by the caller.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  return {std::istreambuf_iterator<char>(in), {}};
}

// Removes line ends only at the end of the text; inner ones stay, so a note of several lines keeps
// its shape.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The order must follow the numbering of Measure, because drawMaps pairs kAspects[k] with
// static_cast<Measure>(k). The words also become part of file names.
const char* kAspects[3] = {"Pressure", "Supply", "Contamination"};

// Modes count from 1, so entry 0 only fills the place; a mode outside 1 to 4 gives "Stress".
std::string stressTitle(int mode) {
  static const char* titles[] = {"", "Pipe failure", "Pump failure", "Demand increase",
                                 "Contaminant intrusion"};
  return mode >= 1 && mode <= 4 ? titles[mode] : "Stress";
}

// Lets a heading follow a colon: "Demand not supplied" gives "Pipe failure: demand not supplied".
// Only A to Z are changed.
std::string lowerFirst(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// The maps, or the line that says why there is none.
void drawMaps(const ResultFolder& folder, const std::vector<CriticalElement>& ranking,
              const std::string& network, ReportContent& content, std::FILE* out) {
  if (network.empty()) {
    content.mapNote = "Map skipped: no network file given (velmo report --network).";
    std::fprintf(out, "%s\n", content.mapNote.c_str());
    return;
  }
  NetworkGeometry geometry;
  std::string why;
  const std::string toolkitReport = folder.folder + "/map-toolkit-report.txt";
  bool read = readNetworkGeometry(network, toolkitReport, geometry, why);
  std::error_code ec;
  // The toolkit's report is needed only during the reading. The overload with an error code keeps
  // a file that is absent or locked from throwing.
  fs::remove(toolkitReport, ec);
  // A network without coordinates reads successfully, so it is turned into a failure here to share
  // the note below.
  if (read && geometry.placedNodes == 0) {
    read = false;
    why = network + " has no [COORDINATES]";
  }
  if (!read) {
    content.mapNote = "Map skipped: " + why + ".";
    std::fprintf(out, "%s\n", content.mapNote.c_str());
    return;
  }
  if (geometry.placedNodes < static_cast<int>(geometry.nodes.size()))
    std::fprintf(out, "Map: %d of %zu nodes have no coordinates; links to them are not drawn.\n",
                 static_cast<int>(geometry.nodes.size()) - geometry.placedNodes,
                 geometry.nodes.size());
  for (int k = 0; k < 3; ++k) {
    const Measure measure = static_cast<Measure>(k);
    MapContent map;
    // Modes 3 and 4 stress nodes, modes 1 and 2 links.
    map.colourNodes = folder.stressMode >= 3;
    map.title = stressTitle(folder.stressMode) + ": " + lowerFirst(measureTitle(measure));
    map.valueLabel = measureTitle(measure);
    for (const CriticalElement& row : ranking)
      map.values[row.id] = ElementValue{volumeOf(row.metrics, measure), row.metrics.failed};
    const std::string base = folder.folder + "/NetworkMap_" + kAspects[k];
    std::string error;
    // The first map that fails ends the loop; maps finished before it stay in content.maps.
    if (!drawNetworkMap(geometry, map, base, error)) {
      content.mapNote = "Map skipped: " + error + ".";
      std::fprintf(out, "%s\n", content.mapNote.c_str());
      return;
    }
    std::fprintf(out, "Map: %s.png, %s.svg\n", base.c_str(), base.c_str());
    content.maps.push_back({map.title, base + ".svg"});
  }
}

}  // namespace

// Replaces an earlier note of the same name.
void recordNote(const std::string& folder, const char* file, const std::string& text) {
  std::ofstream out(folder + "/" + file, std::ios::binary);
  out << text;
}

bool buildReport(const ReportRequest& request, std::FILE* out, std::string& error) {
  ResultFolder folder;
  if (!readResultFolder(request.folder, folder, error)) return false;
  std::vector<CriticalElement> ranking = rankSingleFailures(folder);
  const std::string csv = request.folder + "/Criticality.csv";
  if (!writeCriticalityCsv(csv, ranking, folder.stressMode, error)) return false;
  if (request.printSummary) printWorstTen(out, ranking, folder.stressMode);
  std::fprintf(out, "Ranking: %s\n", csv.c_str());

  // Stays 0 for a folder without runs, so combinations are handled only if some run stressed more
  // than one element.
  int highest = 0;
  for (const RunMetrics& r : folder.runs) highest = std::max(highest, r.magnitude);
  std::vector<WorstCombination> worst;
  if (highest > 1) {
    worst = worstCombinations(folder);
    if (!writeWorstCombinationsCsv(request.folder + "/WorstCombinations.csv", worst, error))
      return false;
    if (request.printSummary) printWorstCombinations(out, worst);
    std::fprintf(out, "Worst combinations: %s/WorstCombinations.csv\n", request.folder.c_str());
  }

  ReportContent content;
  // A pointer to the local folder, which stays valid because writeReport runs before this function
  // returns.
  content.folder = &folder;
  content.ranking = ranking;
  content.worst = worst;
  // A network named in the request wins over the recorded path.
  content.network = request.network.empty()
                        ? trimmed(slurp(request.folder + "/" + kNetworkPathFile))
                        : request.network;
  content.installationTest = trimmed(slurp(request.folder + "/" + kInstallationTestFile));
  content.estimate = trimmed(slurp(request.folder + "/" + kEstimateFile));

  const std::vector<MagnitudeRuns> runs = countRuns(request.folder, folder.stressMode);
  for (const char* aspect : kAspects) {
    ResponseCurve curve;
    std::string why;
    // A curve that cannot be read is left out of the page and the build goes on; its reason is not
    // passed on.
    if (readResponseCurve(request.folder + "/" + responseFileName(aspect), aspect, curve, why))
      content.curves.push_back(analysedRows(curve, runs));
    std::string plot = request.folder + "/ResponseCurve_" + aspect;
    std::error_code ec;
    // SVG is preferred, and PNG is used only if there is no SVG.
    if (fs::exists(plot + ".svg", ec))
      content.curvePlots.push_back({std::string(aspect) + " response curves", plot + ".svg"});
    else if (fs::exists(plot + ".png", ec))
      content.curvePlots.push_back({std::string(aspect) + " response curves", plot + ".png"});
  }

  // Must come before writeReport, since it fills the maps or the note that the page receives.
  if (request.drawMaps)
    drawMaps(folder, ranking, content.network, content, out);
  else
    content.mapNote = "Maps not drawn (--no-plots).";

  const std::string html = request.folder + "/report.html";
  if (!writeReport(html, content, error)) return false;
  std::fprintf(out, "Report: %s\n", html.c_str());
  return true;
}

}  // namespace velmo::cli::report
