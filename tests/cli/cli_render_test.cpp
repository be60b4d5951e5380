// The command line's own reckoning, without a toolkit: how the tables and
// plots show values the summary could not compute, the work estimate, and
// the confirmation asked before a huge analysis.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "cli/curve_table.h"
#include "cli/network_facts.h"
#include "cli/plot.h"
#include "cli/run_review.h"
#include "cli/toolkit_causes.h"
#include "tests/scratch_folder.h"

namespace fs = std::filesystem;
using namespace velmo::cli;

namespace {

// Calls the command line's rendering and arithmetic helpers directly and checks the text, SVG or
// numbers they give back. printed() lets a printer write to a temporary file, rewinds it and reads
// it back as a string, so table output can be searched with regular expressions. The table and
// plot tests build the same curve with curveWithGapAt2(), so a change to its rows shifts the
// expected values in both. The other tests pass literal arguments or small fixture files.
std::string printed(const std::function<void(std::FILE*)>& print) {
  std::FILE* f = std::tmpfile();
  print(f);
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  std::fclose(f);
  return text;
}

// A negative value marks the whole row as not computed: all nine cells become -1. Otherwise the
// columns differ in scale: value 4 gives volume 400, fraction 0.4 and 14400 seconds.
ResponseRow row(int magnitude, double value) {
  ResponseRow r;
  r.magnitude = magnitude;
  for (int k = 0; k < 3; ++k) {
    r.volume[k] = value < 0 ? -1 : value * 100;
    r.fraction[k] = value < 0 ? -1 : value / 10;
    r.durationSec[k] = value < 0 ? -1 : value * 3600;
  }
  return r;
}

// The gap lies between computed rows, so a curve has two points on either side of it: 0 and 1,
// then 3 and 4. Row index equals magnitude, which the plot test relies on when it replaces
// rows[2].
ResponseCurve curveWithGapAt2() {
  ResponseCurve c;
  c.aspect = "Supply";
  c.effectLine = "Effect of pipe failure on supply";
  c.rows = {row(0, 0), row(1, 2), row(2, -1), row(3, 4), row(4, 5)};
  return c;
}

// The subpaths (moveto commands) of every stroked path in the mean's colour.
std::vector<int> meanSubpaths(const std::string& svg) {
  std::vector<int> counts;
  // One pattern takes the path data before the stroke colour, the other after it, so the order of
  // attributes does not matter. The counts come back grouped by pattern, not in drawing order.
  std::regex path("<path[^>]*d=\"([^\"]*)\"[^>]*stroke:rgb\\(10%,10%,10%\\)");
  std::regex pathStyleFirst("<path[^>]*stroke:rgb\\(10%,10%,10%\\)[^>]*d=\"([^\"]*)\"");
  for (const std::regex* re : {&path, &pathStyleFirst})
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), *re); it != std::sregex_iterator(); ++it) {
      std::string d = (*it)[1];
      counts.push_back(static_cast<int>(std::count(d.begin(), d.end(), 'M')));
    }
  return counts;
}

}  // namespace

TEST(CurveTable, NotComputedIsNaAndDurationsAreHours) {
  // Each entry reads magnitude, runs, failed runs. That leaves 19 sound runs for magnitude 1, none
  // for 2, two for 3 and three for 4, so 3 and 4 sit on either side of the limit for the asterisk.
  std::vector<MagnitudeRuns> runs = {{0, 1, 0}, {1, 20, 1}, {2, 12, 12}, {3, 12, 10}, {4, 3, 0}};
  std::string text = printed([&](std::FILE* f) {
    printCurveTable(f, curveWithGapAt2(), "Run", runs, 10);
  });
  EXPECT_FALSE(std::regex_search(text, std::regex("\\s-1(\\.0+)?\\s"))) << text;
  // A missing value of -1 second divided by 3600 would print as -0.00, so this catches a
  // conversion to hours that ignores the marker.
  EXPECT_EQ(text.find("-0.00"), std::string::npos) << text;
  // Magnitude 2: every cell n/a, and marked (no sound run); 3 (two sound runs) marked too.
  EXPECT_TRUE(std::regex_search(text, std::regex("\\n\\s+2 \\|(\\s+n/a){3} \\|(\\s+n/a){3} \\|(\\s+n/a){3}  \\*\\n"))) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("\\n\\s+3 \\|[^\\n]*  \\*\\n"))) << text;
  EXPECT_FALSE(std::regex_search(text, std::regex("\\n\\s+4 \\|[^\\n]*\\*\\n"))) << text;
  EXPECT_FALSE(std::regex_search(text, std::regex("\\n\\s+1 \\|[^\\n]*\\*\\n"))) << text;
  // 4 h (14400 s) shows as hours.
  EXPECT_TRUE(std::regex_search(text, std::regex("\\n\\s+3 \\|[^\\n]*4\\.00\\s+4\\.00\\s+4\\.00"))) << text;
  EXPECT_NE(text.find("over the last 10 random draws"), std::string::npos) << text;
  EXPECT_NE(text.find("the file holds seconds"), std::string::npos) << text;
}

TEST(CurveTable, RowsOfMagnitudesNeverRunAreLeftOut) {
  ResponseCurve file = curveWithGapAt2();
  ResponseCurve shown = analysedRows(file, {{0, 1, 0}, {1, 20, 0}});
  ASSERT_EQ(shown.rows.size(), 2u);
  EXPECT_EQ(shown.rows[1].magnitude, 1);
  EXPECT_EQ(meanNote(shown, 10).find("random draws"), std::string::npos);
  // An empty run list filters nothing: all five rows stay.
  EXPECT_EQ(analysedRows(file, {}).rows.size(), file.rows.size());
}

TEST(ResponsePlot, NotComputedValuesAreGaps) {
  fs::path base = velmo_test::scratchPath("velmo_render_gap");
  std::string error;
  ResponseCurve gap = curveWithGapAt2();
  ASSERT_TRUE(drawResponseCurve(gap, {"Run", 1, meanNote(gap, 10), {3}}, base.string(), error))
      << error;
  std::ifstream in(base.string() + ".svg");
  std::string svg{std::istreambuf_iterator<char>(in), {}};
  std::vector<int> subpaths = meanSubpaths(svg);
  // Three panels broken in two, the legend's one stroke, and the hollow
  // marker of magnitude 3 (few runs) outlined in each panel.
  ASSERT_EQ(subpaths.size(), 7u) << svg.substr(0, 2000);
  // The three broken curves run 0-1 and 3-4, hence two subpaths each; the other four strokes have
  // one.
  EXPECT_EQ(std::count(subpaths.begin(), subpaths.end(), 2), 3);

  ResponseCurve whole = gap;
  // With magnitude 2 filled in and no magnitude listed as having few runs, the gaps close and the
  // hollow markers go: 3 curves + 1 legend stroke = 4 paths.
  whole.rows[2] = row(2, 3);
  ASSERT_TRUE(drawResponseCurve(whole, {"Run", 1, "", {}}, base.string(), error)) << error;
  std::ifstream again(base.string() + ".svg");
  std::string svgWhole{std::istreambuf_iterator<char>(again), {}};
  subpaths = meanSubpaths(svgWhole);
  ASSERT_EQ(subpaths.size(), 4u);
  EXPECT_EQ(std::count(subpaths.begin(), subpaths.end(), 1), 4);
  fs::remove(base.string() + ".svg");
  fs::remove(base.string() + ".png");
}

TEST(ResponsePlot, TitlesSayTheAspectAndTheStress) {
  EXPECT_EQ(panelHeadings("Supply")[2].find("Pressure"), std::string::npos);
  EXPECT_NE(panelHeadings("Supply")[2].find("Supply"), std::string::npos);
  EXPECT_EQ(panelHeadings("Contamination")[2], "Contamination duration");
  EXPECT_EQ(magnitudeAxisLabel(4), "Number of nodes contaminated");
  EXPECT_EQ(magnitudeAxisLabel(3), "Number of nodes with demand increase");
}

TEST(WorkEstimate, CountsAsTheLibraryWithoutOverflow) {
  // 10 pipes, up to 4 of them, 5 draws: U = 10 + 5 * 3 + 1 + 4 * (9 + 8 + 7).
  EXPECT_DOUBLE_EQ(estimateWork(10, 3, 5, 4, "").simulations, 122);
  // Up to 12 of 10: the whole range, 52 + 4 * (9 + ... + 2).
  EXPECT_DOUBLE_EQ(estimateWork(10, 3, 5, 12, "").simulations, 228);
  // Analysis 1 fails one pipe at a time: 10 runs plus the undisturbed one make 11, and neither the
  // 5 draws nor the limit of 4 has an effect.
  EXPECT_DOUBLE_EQ(estimateWork(10, 1, 5, 4, "").simulations, 11);
  // Every magnitude of 14,800 pipes: far beyond a 32-bit count.
  WorkEstimate big = estimateWork(14800, 2, 10, 3, "");
  // Analysis 2 covers all magnitudes, so the limit of 3 does not cap it. The last term of the
  // formula alone is about 4 * 14800 * 14799 / 2 = 4.38e8, just over this bound.
  EXPECT_GT(big.simulations, 4e8);
  EXPECT_TRUE(isHuge(big));
  // The report's time scales with the count: 2 hours for its 100 simulations.
  WorkEstimate timed = estimateWork(10, 3, 5, 4,
                                    "Number of simulations required = 74 - 100\n"
                                    "Estimated time to complete analysis = 1.00 - 2.00 hours\n");
  // Both upper ends are used: 2.00 hours for 100 simulations, scaled to 122, gives 2.44 hours.
  // That time makes the run huge; 122 simulations alone would not.
  EXPECT_NEAR(timed.hours, 2.0 * 122 / 100, 1e-9);
  EXPECT_EQ(timed.reported, 100);
  EXPECT_TRUE(isHuge(timed));
  WorkEstimate minutes = estimateWork(10, 1, 5, 4,
                                      "Number of simulations required = 11\n"
                                      "Estimated time to complete analysis = 30.00 minutes\n");
  EXPECT_NEAR(minutes.hours, 0.5, 1e-9);
  EXPECT_FALSE(isHuge(minutes));
}

TEST(WorkEstimate, HugeRunIsConfirmed) {
  struct Case {
    double simulations, hours;
    bool yes, terminal;
    const char* answer;
    bool starts;
  };
  const Case cases[] = {
      {1000, 0.5, false, false, "", true},     // small: no question
      {2e6, 0.5, false, false, "", false},     // huge, no terminal, no --yes
      {100, 3.0, false, false, "", false},     // long
      {2e6, 0.5, true, false, "", true},       // --yes
      {2e6, 0.5, false, true, "y\n", true},    // asked and confirmed
      {2e6, 0.5, false, true, "n\n", false},   // asked and refused
      {2e6, 0.5, false, true, "", false},      // end of input is no
  };
  for (const Case& c : cases) {
    // A temporary file plays the keyboard and the terminal flag is passed in, so no real terminal
    // is needed. An empty answer means end of input at the first read.
    std::FILE* in = std::tmpfile();
    std::fputs(c.answer, in);
    std::rewind(in);
    std::FILE* out = std::tmpfile();
    std::string refusal;
    bool starts = confirmHugeRun({c.simulations, c.hours}, c.yes, c.terminal, in, out, refusal);
    EXPECT_EQ(starts, c.starts) << c.simulations << " " << c.hours << " " << c.answer;
    EXPECT_EQ(refusal.empty(), c.starts);
    if (!c.terminal && !c.starts) {
      EXPECT_NE(refusal.find("--yes"), std::string::npos);
    }
    std::fclose(in);
    std::fclose(out);
  }
}

TEST(RunReview, CombinationsSaturate) {
  // The third argument is a ceiling on the result: 20 * 19 / 2 = 190 stays below it, while for
  // 7000 of 14800 the ceiling itself is returned. Choosing more than there are gives 0.
  EXPECT_EQ(combinations(20, 2, 1e9), 190);
  EXPECT_EQ(combinations(20, 19, 1e9), 20);
  EXPECT_EQ(combinations(14800, 7000, 1e6), 1e6);
  EXPECT_EQ(combinations(5, 6, 10), 0);
}

TEST(NetworkFacts, TimesAndOptionsAreRead) {
  // A value with a colon is hours and minutes, 3600 + 1800 = 5400; a bare number without a unit is
  // hours, so 2 becomes 7200. Unreadable text gives a negative result.
  EXPECT_EQ(parseTimeSec("1:30", ""), 5400);
  EXPECT_EQ(parseTimeSec("0.5", "hours"), 1800);
  EXPECT_EQ(parseTimeSec("30", "MIN"), 1800);
  EXPECT_EQ(parseTimeSec("90", "sec"), 90);
  EXPECT_EQ(parseTimeSec("2", ""), 7200);
  EXPECT_LT(parseTimeSec("soon", ""), 0);
  NetworkFacts facts = scanNetwork(std::string(VELMO_CLI_FIXTURES_DIR) + "/two_hour_step.inp");
  EXPECT_TRUE(facts.read);
  EXPECT_EQ(facts.hydraulicStepSec, 7200);
  EXPECT_TRUE(facts.unbalancedStop);  // EPANET's default
  NetworkFacts pumps = scanNetwork(std::string(VELMO_CLI_FIXTURES_DIR) + "/speed_pattern_pump.inp");
  ASSERT_EQ(pumps.speedPatternPumps.size(), 1u);
  EXPECT_EQ(pumps.speedPatternPumps[0], "PU1");
}

TEST(ToolkitCauses, MessageLinesOfAReport) {
  const std::string report =
      "  Page 1     Sat Dec 26 2026\n"
      "  Error 213: invalid option value Start in [TIMES] section:\n"
      "  Start nonsense\n"
      "\n"
      "  Error 200: one or more errors in input file\n"
      "  Number of Junctions................ 2\n"
      "  0:00:00: WARNING: Node J2 disconnected at 0:00:00 hrs\n"
      "  Errors in the title are not messages\n";
  // Four of the eight lines survive: two numbered errors, the line under Error 213 and the
  // time-stamped warning. The count under Error 200 is dropped, and so is the last line, which
  // begins with Errors but has no number.
  std::vector<std::string> lines = reportCauseLines(report);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Error 213: invalid option value Start in [TIMES] section:");
  EXPECT_EQ(lines[1], "  Start nonsense");
  EXPECT_EQ(lines[2], "Error 200: one or more errors in input file");
  EXPECT_EQ(lines[3], "0:00:00: WARNING: Node J2 disconnected at 0:00:00 hrs");
}
