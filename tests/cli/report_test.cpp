// The engineer's report: the criticality ranking of hand-made results
// folders (worked out by hand), the CSV's quoting, the worst combinations
// of a multiple-failure run, the network map (its colours read off the
// SVG), and report.html opened in headless Chromium.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/app.h"
#include "cli/report/criticality.h"
#include "cli/report/html_report.h"
#include "cli/report/map_geometry.h"
#include "cli/report/network_map.h"
#include "cli/report/result_folder.h"
#include "interface/platform/platform.h"
#include "tests/scratch_folder.h"

namespace fs = std::filesystem;
using namespace velmo::cli::report;

namespace {

// Binary mode keeps "\r\n" as two characters, which the check of the CSV's line ends relies on. A
// file that cannot be opened gives an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces what the file held. Binary mode writes the text byte for byte, so the sizes and base64
// results checked later follow directly from the string passed in.
void write(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// One simulation of a hand-made folder.
struct Run {
  // How many elements fail at once in this simulation. 0 is the run without any failure.
  int magnitude;
  std::vector<int> failedElements;  // empty: no status row saved (a random draw)
  // Written with four decimals to AffectedVolP.txt, AffectedVolS.txt and AffectedVolQ.txt. volP,
  // cut to a whole number, also serves as the pressure failure duration.
  double volP, volS, volQ;
  // Defaults to false, so the run lists below name it only for a simulation that failed.
  bool failed = false;
};

// Writes the files of an analysis as the drivers and the inventory write them.
void writeFolder(const fs::path& folder, int stressMode, const std::vector<std::string>& ids,
                 const std::vector<Run>& runs) {
  // Starting from an empty folder matters because a test may write twice to the same path; files
  // of the first analysis must not mix with the second.
  fs::remove_all(folder);
  fs::create_directories(folder);
  // Both name tables are indexed by stressMode, which must be 1 to 4. The empty entry at index 0
  // only makes the numbering start at 1.
  static const char* idFiles[] = {"", "PipeIDs.txt", "PumpIDs.txt", "DemandNodeIDs.txt",
                                  "NodeIDs.txt"};
  static const char* statusFiles[] = {"", "FailureStatus_pipes.txt", "FailureStatus_pumps.txt",
                                      "FailureStatus_demandnodes.txt",
                                      "FailureStatus_contamnodes.txt"};
  std::string idText;
  for (const auto& id : ids) idText += id + "\n";
  write(folder / idFiles[stressMode], idText);
  write(folder / "SystemFailMode.txt", std::to_string(stressMode) + "\n");
  write(folder / "NameRun.txt", "hand run\n");
  // Each text collects one line per simulation, in the order of runs, so line r of these files
  // belongs to simulation r. The exceptions are status, which skips runs, and saved, which says
  // which runs it holds.
  std::string stress, failed, durP, durQ, volP, volS, volQ, frac, total, zero, end, status, saved;
  char line[128];
  for (size_t r = 0; r < runs.size(); ++r) {
    const Run& run = runs[r];
    // Four counts per line, one for each stress mode, and only the column of the active mode is
    // filled. With stressMode 2 and magnitude 3 the line reads 0, 3, 0, 0.
    int counts[4] = {0, 0, 0, 0};
    counts[stressMode - 1] = run.magnitude;
    std::snprintf(line, sizeof line, "%i \t%i \t%i \t%i\n", counts[0], counts[1], counts[2],
                  counts[3]);
    stress += line;
    failed += run.failed ? "1\n" : "0\n";
    durP += std::to_string(static_cast<int>(run.volP)) + "\n";
    durQ += "0\n";
    std::snprintf(line, sizeof line, "%.4f\n", run.volP);
    volP += line;
    std::snprintf(line, sizeof line, "%.4f\n", run.volS);
    volS += line;
    std::snprintf(line, sizeof line, "%.4f\n", run.volQ);
    volQ += line;
    frac += "0.250000\n";
    total += "1000.0000\n";
    zero += "0.0000\n";
    end += "86400\n";
    // The run without failures gets a row of zeros, and a run with listed elements gets its
    // pattern. A run with magnitude above 0 and no listed elements gets no row, so rows and run
    // numbers drift apart from there on.
    if (run.magnitude == 0 || !run.failedElements.empty()) {
      for (size_t e = 0; e < ids.size(); ++e) {
        // failedElements holds zero-based positions in ids, so {0, 2} with three ids gives the row
        // 1, 0, 1.
        bool on = std::find(run.failedElements.begin(), run.failedElements.end(), e) !=
                  run.failedElements.end();
        status += on ? "1\t" : "0\t";
      }
      status += "\n";
      // Records which run the status row just added belongs to. In the three-pump test run 6 is
      // skipped, so the saved runs are 0 to 5, 7 and 8, and the seventh status row belongs to run
      // 7.
      saved += std::to_string(r) + "\n";
    }
  }
  write(folder / "StressMags.txt", stress);
  write(folder / "FailedSims.txt", failed);
  write(folder / "FailureDur_pressure.txt", durP);
  write(folder / "FailureDur_quality.txt", durQ);
  write(folder / "AffectedVolP.txt", volP);
  write(folder / "AffectedVolS.txt", volS);
  write(folder / "AffectedVolQ.txt", volQ);
  for (const char* f : {"AffectedFracP.txt", "AffectedFracS.txt", "AffectedFracQ.txt"})
    write(folder / f, frac);
  write(folder / "TotalDemand.txt", total);
  write(folder / "PFailPeriodDemand.txt", zero);
  write(folder / "QFailPeriodDemand.txt", zero);
  write(folder / "EndTime.txt", end);
  write(folder / statusFiles[stressMode], status);
  write(folder / "FailureStatus_RunsSaved.txt", saved);
}

fs::path tempFolder(const std::string& name) {
  return velmo_test::scratchPath("velmo_report_" + name);
}

// Splits at "\n" and drops one "\r" before it. Text after the last newline is not returned, so a
// file that ends in a newline yields no empty last entry, and "a\r\nb" yields just "a".
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start)) {
    std::string l = text.substr(start, at - start);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
    start = at + 1;
  }
  return out;
}

// Four pipes, one failed simulation, ties: the ranks worked out by hand.
const std::vector<std::string> kIds = {"P1", "a,b", "say \"hi\"", "P4"};
// Run 0 has no failure and runs 1 to 4 fail one pipe each, in the order of kIds. Run 4 has the
// largest volume by every measure but is marked failed, so it would take first place everywhere if
// failed runs were ranked.
const std::vector<Run> kSingleRuns = {
    {0, {}, 0, 0, 0},   {1, {0}, 10, 1, 0},       {1, {1}, 30, 2, 0},
    {1, {2}, 30, 3, 0}, {1, {3}, 99, 9, 9, true},
};

TEST(CriticalityTest, RanksEachMeasureWithTiesInInventoryOrderAndFailedRunsUnranked) {
  fs::path folder = tempFolder("rank");
  writeFolder(folder, 1, kIds, kSingleRuns);
  ResultFolder result;
  std::string error;
  ASSERT_TRUE(readResultFolder(folder.string(), result, error)) << error;
  std::vector<CriticalElement> rows = rankSingleFailures(result);
  // The rows come back in inventory order, not sorted by rank, which is why they can be compared
  // with expected by position.
  ASSERT_EQ(rows.size(), 4u);
  struct Expected {
    const char* id;
    // Ranks by pressure, supply and contamination. 1 is the worst and 0 means not ranked. Tied
    // elements still get different ranks: the pressure volumes 10, 30, 30 give 3, 1, 2.
    int rank[3];
  };
  // P: a,b and say "hi" tie at 30 (a,b comes first); S: 3 > 2 > 1; Q: all 0, inventory order.
  const Expected expected[] = {
      {"P1", {3, 3, 1}}, {"a,b", {1, 2, 2}}, {"say \"hi\"", {2, 1, 3}}, {"P4", {0, 0, 0}}};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].id, expected[i].id);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(rows[i].rank[k], expected[i].rank[k]) << rows[i].id << " measure " << k;
  }
  // The failed simulation keeps its row and its flag; it only loses its ranks.
  EXPECT_TRUE(rows[3].metrics.failed);
  fs::remove_all(folder);
}

TEST(CriticalityTest, CsvQuotesIdsAndHoldsTheFilesValuesWorstFirst) {
  EXPECT_EQ(csvField("P1"), "P1");
  EXPECT_EQ(csvField("a,b"), "\"a,b\"");
  EXPECT_EQ(csvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  fs::path folder = tempFolder("csv");
  writeFolder(folder, 1, kIds, kSingleRuns);
  ResultFolder result;
  std::string error;
  ASSERT_TRUE(readResultFolder(folder.string(), result, error)) << error;
  ASSERT_TRUE(writeCriticalityCsv((folder / "Criticality.csv").string(), rankSingleFailures(result),
                                  1, error));
  std::string text = slurp(folder / "Criticality.csv");
  EXPECT_NE(text.find("\r\n"), std::string::npos) << "RFC 4180 line ends";
  std::vector<std::string> rows = lines(text);
  // The header and one row for each of the four pipes.
  ASSERT_EQ(rows.size(), 5u);
  // rfind with start position 0 can only match at the beginning of the string, so comparing its
  // result with 0 is a prefix test. The columns after the prefix stay unchecked.
  EXPECT_EQ(rows[0].rfind("pipe ID,Run,FailedSim,AffectedVolP,AffectedVolS,AffectedVolQ,", 0), 0u);
  EXPECT_EQ(rows[1].rfind("\"a,b\",2,0,30.0000,2.0000,0.0000,0.250000,", 0), 0u) << rows[1];
  EXPECT_EQ(rows[2].rfind("\"say \"\"hi\"\"\",3,0,30.0000,3.0000,", 0), 0u) << rows[2];
  EXPECT_EQ(rows[3].rfind("P1,1,0,10.0000,", 0), 0u) << rows[3];
  // The failed run comes last, without ranks.
  EXPECT_EQ(rows[4].rfind("P4,4,1,99.0000,", 0), 0u) << rows[4];
  // The last three columns are the ranks, empty here, so the row ends in three bare commas.
  EXPECT_EQ(rows[4].substr(rows[4].size() - 3), ",,,");
  // The ranks of a,b by pressure, supply and contamination, the same as in the ranking test.
  EXPECT_EQ(rows[1].substr(rows[1].size() - 6), ",1,2,2");
  fs::remove_all(folder);
}

TEST(CriticalityTest, WorstCombinationPerMagnitudeAmongSavedRunsBesideTheLargestOfAll) {
  // Three pumps; magnitude 2: two carried extensions (saved), a random draw
  // (not saved) that is larger, and a failed saved run that is ignored.
  fs::path folder = tempFolder("multiple");
  const std::vector<std::string> ids = {"PU1", "PU2", "PU3"};
  // The runs count from 0: 1 to 3 are the single failures, 4 to 7 the four of magnitude 2, and 8
  // fails all three pumps. The expected run numbers below are these positions.
  writeFolder(folder, 2, ids,
              {{0, {}, 0, 0, 0},
               {1, {0}, 5, 1, 0},
               {1, {1}, 7, 1, 2},
               {1, {2}, 7, 0, 1},
               {2, {0, 1}, 20, 4, 2},
               {2, {1, 2}, 25, 3, 3},
               {2, {}, 40, 1, 1},
               {2, {0, 2}, 90, 90, 90, true},
               {3, {0, 1, 2}, 50, 6, 6}});
  ResultFolder result;
  std::string error;
  ASSERT_TRUE(readResultFolder(folder.string(), result, error)) << error;
  std::vector<WorstCombination> worst = worstCombinations(result);
  // Three magnitudes times three measures. Magnitude 0 has no entry.
  ASSERT_EQ(worst.size(), 9u);
  struct Expected {
    int magnitude;
    Measure measure;
    int run;
    // volume is the largest among the saved runs, whose elements are known; largest also counts
    // unsaved ones. For pressure at magnitude 2 that is 25 from run 5 against 40 from run 6. The
    // 90 of the failed run 7 enters neither.
    double volume, largest;
    std::vector<std::string> ids;
  };
  // The entries are compared by position, so the order is part of what is tested: by magnitude,
  // then pressure, supply and contamination.
  const std::vector<Expected> expected = {
      {1, Measure::Pressure, 2, 7, 7, {"PU2"}},  // tie of 7: the earlier run
      {1, Measure::Supply, 1, 1, 1, {"PU1"}},
      {1, Measure::Contamination, 2, 2, 2, {"PU2"}},
      {2, Measure::Pressure, 5, 25, 40, {"PU2", "PU3"}},
      {2, Measure::Supply, 4, 4, 4, {"PU1", "PU2"}},
      {2, Measure::Contamination, 5, 3, 3, {"PU2", "PU3"}},
      {3, Measure::Pressure, 8, 50, 50, {"PU1", "PU2", "PU3"}},
      {3, Measure::Supply, 8, 6, 6, {"PU1", "PU2", "PU3"}},
      {3, Measure::Contamination, 8, 6, 6, {"PU1", "PU2", "PU3"}},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(worst[i].magnitude, expected[i].magnitude) << i;
    EXPECT_EQ(worst[i].measure, expected[i].measure) << i;
    EXPECT_EQ(worst[i].run, expected[i].run) << i;
    EXPECT_DOUBLE_EQ(worst[i].volume, expected[i].volume) << i;
    EXPECT_DOUBLE_EQ(worst[i].largestOfAllRuns, expected[i].largest) << i;
    EXPECT_EQ(worst[i].ids, expected[i].ids) << i;
  }
  // No failure by a measure: no combination is named.
  writeFolder(folder, 2, ids, {{0, {}, 0, 0, 0}, {1, {0}, 5, 0, 0}, {1, {1}, 7, 0, 0}});
  // result still holds the nine runs read before. The counts below are right only if reading
  // replaces that content and does not add to it.
  ASSERT_TRUE(readResultFolder(folder.string(), result, error)) << error;
  std::vector<WorstCombination> none = worstCombinations(result);
  ASSERT_EQ(none.size(), 3u);
  // Entry 1 is supply at magnitude 1, where both runs have volume 0. It stays in the list with run
  // -1 and no ids, so the positions of the other measures do not shift.
  EXPECT_EQ(none[1].run, -1);
  EXPECT_TRUE(none[1].noFailure);
  EXPECT_TRUE(none[1].ids.empty());
  EXPECT_FALSE(none[0].noFailure);
  EXPECT_EQ(none[0].ids, std::vector<std::string>{"PU2"});
  // The single failures of the multiple run are ranked as well.
  EXPECT_EQ(rankSingleFailures(result).size(), 2u);
  fs::remove_all(folder);
}

TEST(ReportHtmlTest, EscapesEveryTextFromTheNetwork) {
  EXPECT_EQ(htmlEscape("<script>&\"'"), "&lt;script&gt;&amp;&quot;&#39;");
  fs::path folder = tempFolder("escape");
  writeFolder(folder, 1, {"<script>x", "P&2"},
              {{0, {}, 0, 0, 0}, {1, {0}, 3, 1, 0}, {1, {1}, 2, 1, 0, true}});
  ResultFolder result;
  std::string error;
  ASSERT_TRUE(readResultFolder(folder.string(), result, error)) << error;
  ReportContent content;
  // content keeps a pointer to result, so result has to stay alive and unmoved until the last
  // renderReport call.
  content.folder = &result;
  content.ranking = rankSingleFailures(result);
  content.mapNote = "Map skipped.";
  std::string html = renderReport(content);
  EXPECT_EQ(html.find("<script>x"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;x"), std::string::npos);
  EXPECT_NE(html.find("P&amp;2"), std::string::npos);
  // The failed simulation is listed with its element.
  const size_t failed = html.find("id=\"failed\"");
  ASSERT_NE(failed, std::string::npos);
  // The search starts at the failed section, so a row of the ranking cannot satisfy it. The 2 in
  // the first cell is the number of the failed run.
  EXPECT_NE(html.find("<tr><td>2</td><td>1</td><td class=\"id\">P&amp;2</td>", failed),
            std::string::npos);
  size_t scripts = 0;
  // Counts opening tags through the whole page. Had the ID <script>x been written without
  // escaping, the count would be 2.
  for (size_t at = html.find("<script"); at != std::string::npos; at = html.find("<script", at + 1))
    ++scripts;
  EXPECT_EQ(scripts, 1u) << "only the sorting script";
  EXPECT_EQ(html.find("src=\"http"), std::string::npos);

  // Images are inline: SVG, or beyond 2 MB of SVG the PNG beside it.
  write(folder / "small.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
  // 2 * 1024 * 1024 + 1 is 2,097,153 bytes, one byte over the limit. Blanks are enough as content
  // because the PNG is embedded in its place.
  write(folder / "large.svg", std::string(2 * 1024 * 1024 + 1, ' '));
  write(folder / "large.png", "PNG");
  // Only the SVG paths are given; large.png is found because it has the same name beside
  // large.svg.
  content.maps = {{"small", (folder / "small.svg").string()}, {"large", (folder / "large.svg").string()}};
  html = renderReport(content);
  EXPECT_NE(html.find("src=\"" + dataUri((folder / "small.svg").string(), "image/svg+xml") + "\""),
            std::string::npos);
  // The three bytes of "PNG" fill one base64 group, so UE5H has no padding. The one-byte and
  // two-byte files below cover the cases with two and one "=" at the end.
  EXPECT_NE(html.find("src=\"data:image/png;base64,UE5H\""), std::string::npos);
  write(folder / "one", "P");
  write(folder / "two", "PN");
  EXPECT_EQ(dataUri((folder / "one").string(), "x/y"), "data:x/y;base64,UA==");
  EXPECT_EQ(dataUri((folder / "two").string(), "x/y"), "data:x/y;base64,UE4=");
  fs::remove_all(folder);
}

#ifdef VELMO_ENGINE_PATH
const std::string kMapNetwork = std::string(VELMO_CLI_FIXTURES_DIR) + "/map_loop.inp";

// Points the toolkit at the built engine for tests that call the geometry reader directly; the
// command tests pass --toolkit instead. TearDown clears the override so that it does not carry
// over into later tests.
class EngineMapTest : public testing::Test {
 protected:
  void SetUp() override { velmo::setToolkitPathOverride(VELMO_ENGINE_PATH); }
  void TearDown() override { velmo::setToolkitPathOverride(nullptr); }
};

// All stroke colours of an SVG, as fractions.
std::vector<Rgb> colours(const std::string& svg, const std::string& property) {
  std::vector<Rgb> colours;
  // property goes into the pattern as it is, so "stroke" matches "stroke:rgb(" but not
  // "stroke-width:". Only colours written as percentages are found: 50% becomes 0.5, the range in
  // which mapColour's results are compared.
  std::regex stroke(property + R"(:rgb\(([0-9.]+)%,([0-9.]+)%,([0-9.]+)%\))");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), stroke); it != std::sregex_iterator();
       ++it)
    colours.push_back(
        {std::stod((*it)[1]) / 100, std::stod((*it)[2]) / 100, std::stod((*it)[3]) / 100});
  return colours;
}

// The SVG holds the channels as rounded decimal text, so they are compared within 1e-4 and not for
// equality.
bool holds(const std::vector<Rgb>& colours, const Rgb& c) {
  for (const Rgb& s : colours)
    if (std::fabs(s.r - c.r) < 1e-4 && std::fabs(s.g - c.g) < 1e-4 && std::fabs(s.b - c.b) < 1e-4)
      return true;
  return false;
}

TEST_F(EngineMapTest, GeometryComesThroughTheToolkitAndLinkColoursFollowTheMetric) {
  NetworkGeometry g;
  std::string error;
  fs::path folder = tempFolder("map");
  fs::remove_all(folder);
  fs::create_directories(folder);
  ASSERT_TRUE(readNetworkGeometry(kMapNetwork, (folder / "r.txt").string(), g, error)) << error;
  ASSERT_EQ(g.nodes.size(), 7u);
  // The network has seven nodes, but the one at index 4 has no coordinates. It stays in the list
  // with placed false, so indices into nodes are not shifted.
  EXPECT_EQ(g.placedNodes, 6);
  EXPECT_FALSE(g.nodes[4].placed) << g.nodes[4].id;
  // The faulty coordinate line is passed over: J1 keeps its first position.
  EXPECT_EQ(g.nodes[0].id, "J1");
  EXPECT_DOUBLE_EQ(g.nodes[0].x, 100);
  EXPECT_DOUBLE_EQ(g.nodes[0].y, 100);
  // Points into g.links, so that list must not change while p5 is in use. It stays null if the
  // network has no P5, which the assertion below catches.
  const MapLink* p5 = nullptr;
  for (const MapLink& l : g.links)
    if (l.id == "P5") p5 = &l;
  ASSERT_NE(p5, nullptr);
  // The bends of the link in file order: (20, 20), then (80, -10). The -10 is also the lower edge
  // of the drawn area in the size check further down.
  EXPECT_EQ(p5->vx, (std::vector<double>{20, 80}));
  EXPECT_EQ(p5->vy, (std::vector<double>{20, -10}));

  MapContent content;
  content.title = "test";
  content.valueLabel = "Demand at low pressure";
  // The largest value, 100, is the top of the colour scale, hence mapColour(v, 100) below. The
  // loop checks the four links whose flag is false; the colour of P6 is left unchecked.
  content.values = {{"P1", {100, false}},
                    {"P3", {25, false}},
                    {"P4", {0, false}},
                    {"P5", {60, false}},
                    {"P6", {7, true}}};
  ASSERT_TRUE(drawNetworkMap(g, content, (folder / "map").string(), error)) << error;
  std::vector<Rgb> strokes = colours(slurp(folder / "map.svg"), "stroke");
  for (double v : {100.0, 25.0, 0.0, 60.0}) EXPECT_TRUE(holds(strokes, mapColour(v, 100))) << v;
  EXPECT_FALSE(holds(strokes, mapColour(80, 100))) << "no link has this value";
  // Two different values must give different colours, otherwise the loop above would also pass
  // with a single colour for all links.
  EXPECT_NE(mapColour(25, 100).g, mapColour(60, 100).g);

  // Demand and contaminant modes colour the nodes (fills) and leave the links grey.
  content.colourNodes = true;
  // Three of the six placed nodes get a value and the maximum is 40, so three filled circles are
  // expected and the colours are taken on a scale up to 40.
  content.values = {{"J1", {40, false}}, {"J2", {10, false}}, {"J3", {0, false}}};
  ASSERT_TRUE(drawNetworkMap(g, content, (folder / "nodes").string(), error)) << error;
  const std::string nodesSvg = slurp(folder / "nodes.svg");
  // Node circles are the filled paths with curves (the colour bar's steps are rectangles).
  std::vector<Rgb> fills;
  // The "C" inside the path data is SVG's curve command, which a circle has and a rectangle lacks.
  // The pattern needs fill to stand before d in the tag.
  std::regex circle(
      R"(<path[^>]*fill:rgb\(([0-9.]+)%,([0-9.]+)%,([0-9.]+)%\)[^>]*d="[^"]*C[^"]*")");
  for (auto it = std::sregex_iterator(nodesSvg.begin(), nodesSvg.end(), circle);
       it != std::sregex_iterator(); ++it)
    fills.push_back(
        {std::stod((*it)[1]) / 100, std::stod((*it)[2]) / 100, std::stod((*it)[3]) / 100});
  EXPECT_EQ(fills.size(), 3u);
  EXPECT_FALSE(holds(fills, mapColour(20, 40)));
  for (double v : {40.0, 10.0, 0.0}) EXPECT_TRUE(holds(fills, mapColour(v, 40))) << v;
  EXPECT_FALSE(holds(colours(nodesSvg, "stroke"), mapColour(40, 40)))
      << "links keep the context grey";
  // The worst is the dark end of the scale, no failure the light end.
  Rgb worst = mapColour(100, 100), none = mapColour(0, 100);
  // A lower sum of the three channels means a darker colour.
  EXPECT_LT(worst.r + worst.g + worst.b, none.r + none.g + none.b);
  // Scale and aspect kept: x 0 to 300 and y -10 to 200 at 3 px per unit
  // (the width fills the 900 px drawing), with the margins, title and colour bar.
  double w = 0, h = 0;
  mapSize(g, w, h);
  // The width is 900 + 60 + 200 = 1160 and the height 630 + 56 + 60 = 746.
  EXPECT_EQ(w, 900 + 2 * 30 + 200);
  EXPECT_EQ(h, 210 * 3 + 56 + 2 * 30);
  int png = 0;
  cairo_surface_t* image = cairo_image_surface_create_from_png((folder / "map.png").c_str());
  // Cairo reports a missing or broken PNG through the surface's status and not by returning null,
  // so the status is checked before the size is read.
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  // The PNG has one pixel per unit of mapSize, so a change to the layout has to change both
  // together.
  EXPECT_EQ(cairo_image_surface_get_width(image), static_cast<int>(w));
  EXPECT_EQ(cairo_image_surface_get_height(image), static_cast<int>(h));
  cairo_surface_destroy(image);
  (void)png;
  fs::remove_all(folder);
}

struct Outcome {
  int code;
  std::string out, err;
};

// Runs the command inside the test process, with "velmo" put first as the program name. argv
// points into the strings of args, so args must not change once the pointers are collected.
// Fetching the captured text also ends the capture, which the next call needs before it can start
// its own.
Outcome velmo(std::vector<std::string> args) {
  args.insert(args.begin(), {"velmo"});
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int code = velmo::cli::runVelmo(static_cast<int>(argv.size()), argv.data());
  return {code, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

TEST(ReportCommandTest, AFolderWithoutResultsIsOneErrorLine) {
  fs::path folder = tempFolder("empty");
  fs::remove_all(folder);
  fs::create_directories(folder);
  Outcome empty = velmo({"report", folder.string()});
  EXPECT_EQ(empty.code, 3);
  // The whole of stderr is compared, so a second line of output would fail the test.
  EXPECT_EQ(empty.err, "Error: cannot read the stress mode from " +
                           (folder / "SystemFailMode.txt").string() + "\n");
  Outcome missing = velmo({"report", (folder / "absent").string()});
  // A folder that does not exist gives exit code 2, while one that exists but holds no results
  // gives 3.
  EXPECT_EQ(missing.code, 2);
  EXPECT_FALSE(fs::exists(folder / "report.html"));
  fs::remove_all(folder);
}

TEST(ReportCommandTest, ANetworkWithoutCoordinatesSaysTheMapWasSkipped) {
  fs::path folder = tempFolder("nocoords");
  fs::remove_all(folder);
  const std::string lakeview = std::string(VELMO_EXAMPLES_DIR) + "/lakeview_us.inp";
  Outcome run =
      velmo({"--toolkit", VELMO_ENGINE_PATH, "analyse", lakeview, "--out", folder.string(), "-y"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("Map skipped: " + lakeview + " has no [COORDINATES]."), std::string::npos)
      << run.out;
  EXPECT_FALSE(fs::exists(folder / "NetworkMap_Pressure.png"));
  EXPECT_TRUE(fs::exists(folder / "Criticality.csv"));
  std::string html = slurp(folder / "report.html");
  EXPECT_NE(html.find("has no [COORDINATES]"), std::string::npos);
  // The worst single failure in the ranking is the response curve's maximum of magnitude 1.
  std::vector<std::string> curve = lines(slurp(folder / "RESPONSECURVEDATA_Pressure.txt"));
  // Takes the last line of the curve file, which must be the row for magnitude 1. The assertion
  // below stops the test if the analysis went on to higher magnitudes.
  std::istringstream row(curve.back());
  int magnitude = 0;
  double minimum = 0, mean = 0, maximum = 0;
  row >> magnitude >> minimum >> mean >> maximum;
  ASSERT_EQ(magnitude, 1);
  std::vector<std::string> csv = lines(slurp(folder / "Criticality.csv"));
  ASSERT_GT(csv.size(), 1u);
  std::vector<std::string> worst;
  std::stringstream fields(csv[1]);
  // A plain split at commas, which holds as long as the pipe ID contains no comma. Field 3 is then
  // AffectedVolP, as in the CSV's header.
  for (std::string field; std::getline(fields, field, ',');) worst.push_back(field);
  char shown[32];
  // The CSV has four decimals and the curve file is compared at one, so the CSV value is printed
  // with one decimal and read back: 12.3456 becomes 12.3.
  std::snprintf(shown, sizeof shown, "%.1f", std::stod(worst[3]));
  EXPECT_DOUBLE_EQ(std::stod(shown), maximum) << csv[1];
  EXPECT_EQ(worst[15], "1");
  EXPECT_NE(html.find("<td>" + worst[3] + "</td>"), std::string::npos);
  // velmo report rebuilds the same ranking from the folder alone.
  std::string first = slurp(folder / "Criticality.csv");
  // Deleting the file proves that the comparison below reads a CSV written by the report command.
  // Its old text has to be read before this.
  fs::remove(folder / "Criticality.csv");
  Outcome again = velmo({"--toolkit", VELMO_ENGINE_PATH, "report", folder.string()});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(slurp(folder / "Criticality.csv"), first);
  fs::remove_all(folder);
}

// Headless Chromium, when installed: the report of a real analysis renders
// (a screenshot of the asked size that is not blank), its text holds the
// ranking rows, and an ID with <script> in it stays text.
std::string findChromium() {
  // Returns the first path that exists, or an empty string, on which the test skips itself.
  for (const char* name : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (fs::exists(name)) return name;
  return "";
}

// Returns what the command writes to stdout, or an empty string if it cannot be started. The exit
// status is dropped, so callers judge by the output or by the files written.
std::string run(const std::string& command) {
  std::string out;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // pclose waits for the command to end, so the screenshot is complete when run returns.
  pclose(pipe);
  return out;
}

TEST(ReportCommandTest, ReportRendersInHeadlessChromium) {
  const std::string chromium = findChromium();
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
  fs::path folder = tempFolder("chromium");
  fs::remove_all(folder);
  Outcome analysis = velmo(
      {"--toolkit", VELMO_ENGINE_PATH, "analyse", kMapNetwork, "--out", folder.string(), "-y"});
  // Only exit code 3 stops the test here; for other codes the files checked next decide.
  ASSERT_NE(analysis.code, 3) << analysis.err;
  ASSERT_TRUE(fs::exists(folder / "NetworkMap_Pressure.svg")) << analysis.out;
  EXPECT_NE(
      analysis.out.find("Map: 1 of 7 nodes have no coordinates; links to them are not drawn."),
      std::string::npos);
  ASSERT_TRUE(fs::exists(folder / "report.html"));

  // A profile inside the scratch folder keeps the browser away from the user's own profile and is
  // removed with the folder.
  fs::path profile = folder / "profile";
  std::string flags =
      "--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking "
      "--disable-component-update --disable-sync --user-data-dir=" +
      profile.string();
  // Chromium refuses to start as root with its sandbox on, which is usual in containers.
  if (geteuid() == 0) flags += " --no-sandbox";
  const std::string page = "file://" + (folder / "report.html").string();
  const fs::path shot = folder / "shot.png";
  // The window size sets the size of the screenshot, checked below as 900 by 1600. The virtual
  // time budget lets the page's scripts and timers finish before the picture is taken.
  run(chromium + " " + flags + " --virtual-time-budget=5000 --window-size=900,1600 --screenshot=" +
      shot.string() + " " + page + " 2>/dev/null");
  ASSERT_TRUE(fs::exists(shot)) << "no screenshot";
  cairo_surface_t* image = cairo_image_surface_create_from_png(shot.c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  const int width = cairo_image_surface_get_width(image),
            height = cairo_image_surface_get_height(image);
  EXPECT_EQ(width, 900);
  EXPECT_EQ(height, 1600);
  // Cairo requires a flush before the pixel memory is read directly. Rows are then addressed by
  // stride, which may be larger than width * 4.
  cairo_surface_flush(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  std::set<uint32_t> seen;
  size_t dark = 0;
  for (int y = 0; y < height; y += 2)
    for (int x = 0; x < width; x += 2) {
      // The mask drops the top byte, so only red, green and blue count as a colour.
      uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xffffff;
      seen.insert(px);
      // Dark means that the three channels add up to less than 200: grey 60 gives 180 and counts,
      // grey 70 gives 210 and does not. Only every second pixel in each direction is looked at.
      if (((px >> 16) & 255) + ((px >> 8) & 255) + (px & 255) < 200) ++dark;
    }
  cairo_surface_destroy(image);
  EXPECT_GT(seen.size(), 20u) << "the screenshot is blank";
  EXPECT_GT(dark, 500u) << "no text drawn";

  std::string dom = run(chromium + " " + flags + " --virtual-time-budget=5000 --dump-dom " + page +
                        " 2>/dev/null");
  ASSERT_FALSE(dom.empty());
  // Each ranked pipe is a row with its ID and the CSV's volume.
  std::vector<std::string> csv = lines(slurp(folder / "Criticality.csv"));
  ASSERT_GT(csv.size(), 1u);
  for (size_t i = 1; i < csv.size(); ++i) {
    std::string id = csv[i].substr(0, csv[i].find(','));
    // Cuts out the fourth field in two steps. For "P1,1,0,10.0000,1.0000" the nested finds reach
    // the third comma, so volume first holds "P1,1,0" with length 6. The next statement takes the
    // text from position 7 up to the following comma, "10.0000". An ID with a comma would shift
    // both steps.
    std::string volume =
        csv[i].substr(0, csv[i].find(',', csv[i].find(',', csv[i].find(',') + 1) + 1));
    volume =
        csv[i].substr(volume.size() + 1, csv[i].find(',', volume.size() + 1) - volume.size() - 1);
    // The dump is the browser's own rendering of the parsed page. It writes <, > and & in text as
    // htmlEscape does, but leaves quotes as they are, so this comparison suits IDs without quotes.
    std::string shown = htmlEscape(id);
    EXPECT_NE(dom.find("<td class=\"id\">" + shown + "</td>"), std::string::npos) << id;
    EXPECT_NE(dom.find("<td>" + volume + "</td>"), std::string::npos) << volume;
  }
  EXPECT_NE(dom.find("&lt;script&gt;P2"), std::string::npos);

  // The inline script sorts the ranking: a click on "Run" puts the last run
  // first (the page opens worst first by low pressure).
  std::string clicked = slurp(folder / "report.html");
  // Inserted just before the closing tag, so the table and the report's own script come first and
  // the click finds its handler. nth-child counts from 1, so 13 is the thirteenth column.
  clicked.insert(clicked.rfind("</body>"),
                 "<script>document.querySelector('#ranking th:nth-child(13)').click();</script>");
  write(folder / "clicked.html", clicked);
  std::string sorted =
      run(chromium + " " + flags + " --virtual-time-budget=5000 --dump-dom file://" +
          (folder / "clicked.html").string() + " 2>/dev/null");
  int lastRun = -1;
  std::string lastId;
  for (size_t i = 1; i < csv.size(); ++i) {
    std::vector<std::string> f;
    std::stringstream fields(csv[i]);
    for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
    // Keeps the highest run number and its ID together; the comma puts both assignments under the
    // one if.
    if (std::stoi(f[1]) > lastRun) lastRun = std::stoi(f[1]), lastId = f[0];
  }
  size_t table = sorted.find("id=\"ranking\"");
  ASSERT_NE(table, std::string::npos);
  // Searches from the table's body, so the first match is the top row of the ranking after the
  // click.
  size_t firstId = sorted.find("<td class=\"id\">", sorted.find("<tbody>", table));
  ASSERT_NE(firstId, std::string::npos);
  // If the last run already led the CSV, the order check below would pass even without any
  // sorting.
  EXPECT_NE(lastId, csv[1].substr(0, csv[1].find(','))) << "the click must change the order";
  // 15 is the length of the opening cell tag and 5 that of the closing one, so the cut-out is
  // exactly one whole cell.
  EXPECT_EQ(sorted.substr(firstId, 15 + htmlEscape(lastId).size() + 5),
            "<td class=\"id\">" + htmlEscape(lastId) + "</td>");
  size_t scripts = 0;
  // Counted in the first dump and not in sorted, since the clicked page has the added script as
  // well.
  for (size_t at = dom.find("<script"); at != std::string::npos; at = dom.find("<script", at + 1))
    ++scripts;
  EXPECT_EQ(scripts, 1u);
  fs::remove_all(folder);
}
#endif

}  // namespace
