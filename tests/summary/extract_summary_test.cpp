// The summary call on hand-written result folders: response-curve rows,
// status summary files, header texts, and the stop before writing anything
// after a reader's problem.
#include "summary/extract_summary.h"

#include <functional>

#include "summary/response_curves.h"
#include "summary/result_readers.h"
#include "tests/summary/summary_test_support.h"

namespace velmo {
namespace {

using testing::MessageCapture;
using testing::readLines;
using testing::scratchFolder;
using testing::writeText;
namespace fs = std::filesystem;

// The order pressure, supply, contamination matters: ModeTexts pairs these names by index with its
// own list of aspects.
const char* const kCurveFiles[] = {"RESPONSECURVEDATA_Pressure.txt", "RESPONSECURVEDATA_Supply.txt",
                                   "RESPONSECURVEDATA_Contamination.txt"};
// Three effects (P, S, Q) times six files each. The list serves both to check contents, through
// kAllStatusFiles, and to check that a stopped summary left no file behind.
const char* const kStatusFiles[] = {
    "Statuses_P_Mag1Min.txt", "Statuses_P_Mag1Max.txt", "Statuses_P_Mag2Min.txt", "Statuses_P_Mag2Max.txt",
    "Statuses_P_DurMin.txt",  "Statuses_P_DurMax.txt",  "Statuses_S_Mag1Min.txt", "Statuses_S_Mag1Max.txt",
    "Statuses_S_Mag2Min.txt", "Statuses_S_Mag2Max.txt", "Statuses_S_DurMin.txt",  "Statuses_S_DurMax.txt",
    "Statuses_Q_Mag1Min.txt", "Statuses_Q_Mag1Max.txt", "Statuses_Q_Mag2Min.txt", "Statuses_Q_Mag2Max.txt",
    "Statuses_Q_DurMin.txt",  "Statuses_Q_DurMax.txt"};

// Lines in front of the first data row, as expectedHeader builds them: 9 up to the blank after
// column 1, 3 * 4 for the column groups with their blanks, and 4 for the closing block, 25 in all.
constexpr int kHeaderLines = 25;

using Mutation = std::function<void(const fs::path&)>;

// What a test can look at after one summary call: the folder with its files, the returned code and
// the messages shown, in order.
struct SummaryRun {
  fs::path folder;
  int result = 0;
  std::vector<std::string> messages;
};

// Prepares the fixture's scratch folder, lets the mutation change it, and only then calls the
// summary, so that the summary reads the changed files. The capture lives just for the call, and
// its texts are copied out before it ends.
SummaryRun runSummary(const char* fixture, int stressMode, int numRandom, const Mutation& mutate = nullptr) {
  SummaryRun run;
  run.folder = scratchFolder(fixture);
  // An empty std::function converts to false, so the default nullptr leaves the fixture as it is.
  if (mutate) mutate(run.folder);
  MessageCapture capture;
  run.result = extractSummary("Test run", run.folder.string().c_str(), stressMode, numRandom);
  run.messages = capture.texts();
  return run;
}

// The mutation keeps the pointer, not a copy of the text, so value must outlive it; the string
// literals used in the cases do.
Mutation setMaxMag(const char* value) {
  return [value](const fs::path& folder) { writeText(folder / "MaxMag.txt", value); };
}

// The data rows below the header. A file shorter than the header gives an empty list, which keeps
// the begin iterator from running past the end and makes a comparison with expected rows fail
// normally.
std::vector<std::string> curveRows(const SummaryRun& run, const char* file) {
  const std::vector<std::string> lines = readLines(run.folder / file);
  if (lines.size() < kHeaderLines) return {};
  return {lines.begin() + kHeaderLines, lines.end()};
}

// ---- Response-curve rows ------------------------------------------------

struct CurveCase {
  const char* name;
  const char* fixture;
  int stressMode;
  // How many simulations at the end of a magnitude's block enter the mean; minimum and maximum do
  // not depend on it.
  int numRandom;
  const char* maxMag;  // replaces "MaxMag.txt" when set
  const char* file;
  std::vector<std::string> rows;  // every row of the file, line ends removed
};

// Each case summarises its own scratch folder and looks at one of the three curve files.
class CurveRows : public ::testing::TestWithParam<CurveCase> {};

// Rows are compared as text, so number of decimals, tabs and the blank at the end of each row
// count as well as the values.
TEST_P(CurveRows, MatchTheHandComputedTable) {
  const CurveCase& c = GetParam();
  const SummaryRun run = runSummary(c.fixture, c.stressMode, c.numRandom, c.maxMag ? setMaxMag(c.maxMag) : nullptr);
  EXPECT_EQ(run.result, 0);
  EXPECT_TRUE(run.messages.empty());
  EXPECT_EQ(curveRows(run, c.file), c.rows);
}

const std::string kRow0Multi = "0 \t5.0 \t5.0 \t5.0 \t0.0050 \t0.0050 \t0.0050 \t300.0 \t300.0 \t300.0 ";
// The same row is expected for numRandom 0, 4, 10 and 12, since the averaging window applies only
// above magnitude 1. The mean duration follows the mean volume: 13.4 * 60 = 804.0.
const std::string kRow1Multi = "1 \t11.0 \t13.4 \t17.0 \t0.0110 \t0.0134 \t0.0170 \t660.0 \t804.0 \t1020.0 ";
// The row of a magnitude without runs: -1 stands for "no value" in all nine columns, written with
// the decimals of its column, one for volumes and durations and four for fractions.
std::string noValueRow(int m) {
  return std::to_string(m) + " \t-1.0 \t-1.0 \t-1.0 \t-1.0000 \t-1.0000 \t-1.0000 \t-1.0 \t-1.0 \t-1.0 ";
}
// Pressure row of the single-mode fixture at magnitude 1. The supply case further down expects
// half these volumes, 3.0, 4.0 and 6.0, but the same durations.
const std::string kRow1Single = "1 \t6.0 \t8.0 \t12.0 \t0.0060 \t0.0080 \t0.0120 \t360.0 \t480.0 \t720.0 ";
const std::string kRow0Single = "0 \t2.0 \t2.0 \t2.0 \t0.0020 \t0.0020 \t0.0020 \t120.0 \t120.0 \t120.0 ";

// For the block of ten, numRandom 4 takes positions 7 to 10; the failed ninth drops out and the
// other three average 40.0, a sum of 120. With the whole block, nine runs sum to 255, and 255 / 9
// is printed as 28.3. The duration 1700.0 is 60 times the unrounded mean, not 60 * 28.3 = 1698.
// Minimum 20.0 and maximum 50.0 stay the same in each of these cases.
INSTANTIATE_TEST_SUITE_P(
    Summary, CurveRows,
    ::testing::Values(
        // Block of ten at magnitude 2, ninth failed: the mean is over the
        // seventh, eighth and tenth, the extremes over the nine that ran.
        CurveCase{"WindowOfFourNinthFailed", "multi_block", 1, 4, nullptr, "RESPONSECURVEDATA_Pressure.txt",
                  {kRow0Multi, kRow1Multi,
                   "2 \t20.0 \t40.0 \t50.0 \t0.0200 \t0.0400 \t0.0500 \t1200.0 \t2400.0 \t3000.0 "}},
        // numRandom at least the block size: the whole block enters.
        CurveCase{"WindowAsLargeAsBlock", "multi_block", 1, 10, nullptr, "RESPONSECURVEDATA_Pressure.txt",
                  {kRow0Multi, kRow1Multi,
                   "2 \t20.0 \t28.3 \t50.0 \t0.0200 \t0.0283 \t0.0500 \t1200.0 \t1700.0 \t3000.0 "}},
        CurveCase{"WindowLargerThanBlock", "multi_block", 1, 12, nullptr, "RESPONSECURVEDATA_Pressure.txt",
                  {kRow0Multi, kRow1Multi,
                   "2 \t20.0 \t28.3 \t50.0 \t0.0200 \t0.0283 \t0.0500 \t1200.0 \t1700.0 \t3000.0 "}},
        // No simulation enters the mean above magnitude 1.
        CurveCase{"NothingToAverage", "multi_block", 1, 0, nullptr, "RESPONSECURVEDATA_Pressure.txt",
                  {kRow0Multi, kRow1Multi,
                   "2 \t20.0 \t-1.0 \t50.0 \t0.0200 \t-1.0000 \t0.0500 \t1200.0 \t-1.0 \t3000.0 "}},
        // Contamination durations are the quality durations (1000 - v).
        CurveCase{"ContaminationDurations", "multi_block", 1, 4, nullptr, "RESPONSECURVEDATA_Contamination.txt",
                  {"0 \t1.0 \t1.0 \t1.0 \t0.0010 \t0.0010 \t0.0010 \t995.0 \t995.0 \t995.0 ",
                   "1 \t2.2 \t2.7 \t3.4 \t0.0022 \t0.0027 \t0.0034 \t983.0 \t986.6 \t989.0 ",
                   "2 \t4.0 \t8.0 \t10.0 \t0.0040 \t0.0080 \t0.0100 \t950.0 \t960.0 \t980.0 "}},
        // M equal to E, the full-magnitude run failed: its values are the
        // mean, and it sets no extreme.
        CurveCase{"FullMagnitudeFailed", "full_magnitude", 1, 4, nullptr, "RESPONSECURVEDATA_Pressure.txt",
                  {"0 \t5.0 \t5.0 \t5.0 \t0.0050 \t0.0050 \t0.0050 \t300.0 \t300.0 \t300.0 ",
                   "1 \t10.0 \t15.0 \t20.0 \t0.0100 \t0.0150 \t0.0200 \t600.0 \t900.0 \t1200.0 ",
                   "2 \t-1.0 \t70.0 \t-1.0 \t-1.0000 \t0.0700 \t-1.0000 \t-1.0 \t4200.0 \t-1.0 "}},
        // Single-mode analysis with "MaxMag.txt" 3: magnitudes 2 and 3 have no runs.
        CurveCase{"SingleModeMaxMagThree", "single_maxmag3", 3, 5, nullptr, "RESPONSECURVEDATA_Pressure.txt",
                  {kRow0Single, kRow1Single, noValueRow(2), noValueRow(3)}},
        // "MaxMag.txt" equal to E after a single-mode analysis: the last run
        // is of magnitude 1, so magnitude 4 has no full-magnitude run.
        CurveCase{"MaxMagEqualsElementsWithoutFullRun", "single_maxmag3", 3, 5, "4\n",
                  "RESPONSECURVEDATA_Pressure.txt",
                  {kRow0Single, kRow1Single, noValueRow(2), noValueRow(3), noValueRow(4)}},
        // "MaxMag.txt" above E: every magnitude gets its row.
        CurveCase{"MaxMagAboveElements", "single_maxmag3", 3, 5, "6\n", "RESPONSECURVEDATA_Supply.txt",
                  {"0 \t1.0 \t1.0 \t1.0 \t0.0010 \t0.0010 \t0.0010 \t120.0 \t120.0 \t120.0 ",
                   "1 \t3.0 \t4.0 \t6.0 \t0.0030 \t0.0040 \t0.0060 \t360.0 \t480.0 \t720.0 ", noValueRow(2),
                   noValueRow(3), noValueRow(4), noValueRow(5), noValueRow(6)}},
        // The row of a status saved for a run that never wrote its results
        // does not disturb the curves.
        CurveCase{"ErrorStopFolder", "error_stop", 1, 4, nullptr, "RESPONSECURVEDATA_Pressure.txt",
                  {"0 \t4.0 \t4.0 \t4.0 \t0.0040 \t0.0040 \t0.0040 \t240.0 \t240.0 \t240.0 ",
                   "1 \t12.0 \t12.0 \t12.0 \t0.0120 \t0.0120 \t0.0120 \t720.0 \t720.0 \t720.0 "}}),
    [](const ::testing::TestParamInfo<CurveCase>& info) { return std::string(info.param.name); });

// Columns 8 to 10 of the supply file repeat the pressure durations.
TEST(CurveFiles, SupplyDurationsArePressureDurations) {
  for (const char* fixture : {"multi_block", "full_magnitude", "single_maxmag3", "error_stop"}) {
    // The fixture single_maxmag3 is used with mode 3 throughout these tests, the other three with
    // mode 1.
    const int mode = std::string(fixture) == "single_maxmag3" ? 3 : 1;
    const SummaryRun run = runSummary(fixture, mode, 4);
    const auto pressure = curveRows(run, "RESPONSECURVEDATA_Pressure.txt");
    const auto supply = curveRows(run, "RESPONSECURVEDATA_Supply.txt");
    // Equal sizes make supply[i] valid in the loop below, and the check for rows keeps the test
    // from passing on two empty lists.
    ASSERT_EQ(pressure.size(), supply.size()) << fixture;
    ASSERT_FALSE(pressure.empty()) << fixture;
    for (std::size_t i = 0; i < pressure.size(); ++i) {
      float p[10], s[10];
      // White space in a sscanf format matches any run of blanks and tabs, so this reads the
      // values whatever the exact spacing; the spacing itself is covered by CurveRows.
      const char* format = "%f \t%f \t%f \t%f \t%f \t%f \t%f \t%f \t%f \t%f";
      // All ten conversions must succeed, because the arrays are not initialised and a short row
      // would leave values unset.
      ASSERT_EQ(std::sscanf(pressure[i].c_str(), format, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7],
                            &p[8], &p[9]), 10);
      ASSERT_EQ(std::sscanf(supply[i].c_str(), format, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7],
                            &s[8], &s[9]), 10);
      // Index 7 is column 8, as the magnitude takes index 0. Exact equality is right for these
      // floats: equal printed text parses to equal values.
      for (int k = 7; k < 10; ++k) EXPECT_EQ(p[k], s[k]) << fixture << " row " << i << " column " << k + 1;
    }
    // With equal durations the same runs are the shortest and the longest, so the status files
    // chosen by duration must agree line by line too.
    for (const char* kind : {"Min", "Max"}) {
      EXPECT_EQ(readLines(run.folder / (std::string("Statuses_S_Dur") + kind + ".txt")),
                readLines(run.folder / (std::string("Statuses_P_Dur") + kind + ".txt")))
          << fixture;
    }
  }
}

// ---- Header texts --------------------------------------------------------

std::vector<std::string> expectedHeader(const std::string& effect, const std::string& column1,
                                        const std::vector<std::string>& columns) {
  // Builds the header line by line, without line ends. The columns argument needs nine texts, for
  // columns 2 to 10, because column 1 is passed on its own.
  const std::string slashes(48, '/');
  const std::string hyphens(87, '-');
  // The effect line lands at index 3 and the column 1 line at index 7; ModeTexts reads the same
  // two positions.
  std::vector<std::string> lines = {slashes, slashes, "Results for Test run", effect, slashes, slashes, "",
                                    column1, ""};
  for (int group = 0; group < 3; ++group) {
    // The group and the place in it give the text: group 2, place 0 is columns[6], the line of
    // column 8.
    for (int k = 0; k < 3; ++k) lines.push_back(columns[3 * group + k]);
    lines.push_back("");
  }
  // Comes on top of the blank that closes the third group, so two blank lines stand before the
  // hyphens.
  lines.push_back("");
  lines.push_back(hyphens);
  lines.push_back("1 \t2 \t3 \t4 \t5 \t6 \t7 \t8 \t9 \t10 \t ");
  lines.push_back(hyphens);
  return lines;
}

// Cuts the data rows off. A shorter file is returned as it is, so a missing header line shows up
// as a difference in the comparison.
std::vector<std::string> headerOf(const fs::path& file) {
  std::vector<std::string> lines = readLines(file);
  if (lines.size() > kHeaderLines) lines.resize(kHeaderLines);
  return lines;
}

// The texts are compared character by character, including tabs, double blanks and spelling, so a
// change to a header text has to be made here and in the writer together. Durations are labelled
// in hours for pressure and supply but in seconds for contamination.
TEST(CurveFiles, DemandIncreaseHeaders) {
  // Mode 3 selects the demand increase texts, and the title "Test run" that runSummary passes
  // appears in the third header line.
  const SummaryRun run = runSummary("single_maxmag3", 3, 5);
  const std::string column1 = "Column 1: Number of nodes with demand increase";
  EXPECT_EQ(headerOf(run.folder / "RESPONSECURVEDATA_Pressure.txt"),
            expectedHeader("Effect of demand increase on pressure", column1,
                           {"Column 2: Mimimum pressure failure magnitude \t(volume of demand affected by low pressure, l)",
                            "Column 3: Mean pressure failure magnitude\t \t(volume of demand affected by low pressure, l)",
                            "Column 4: Maximum pressure failure magnitude \t(volume of demand affected by low pressure, l)",
                            "Column 5: Mimimum pressure failure magnitude \t(fraction of demand affected by low pressured)",
                            "Column 6: Mean pressure failure magnitude\t \t(fraction of demand affected by low pressure)",
                            "Column 7: Maximum pressure failure magnitude \t(fraction of demand affected by low pressure)",
                            "Column 8: Mimimum pressure failure duration  \t(hrs)",
                            "Column 9: Mean pressure failure duration  \t(hrs)",
                            "Column 10: Maximum pressure failure duration \t(hrs)"}));
  EXPECT_EQ(headerOf(run.folder / "RESPONSECURVEDATA_Supply.txt"),
            expectedHeader("Effect of demand increase on supply", column1,
                           {"Column 2: Mimimum supply failure magnitude \t(volume of demand not supplied, l)",
                            "Column 3: Mean supply failure magnitude\t \t(volume of demand not supplied, l)",
                            "Column 4: Maximum supply failure magnitude \t(volume of demand not supplied, l)",
                            "Column 5: Mimimum supply failure magnitude \t(fraction of demand not supplied)",
                            "Column 6: Mean supply failure magnitude\t \t(fraction of demand not supplied)",
                            "Column 7: Maximum supply failure magnitude \t(fraction of demand not supplied)",
                            "Column 8: Mimimum supply failure duration  \t(hrs)",
                            "Column 9: Mean supply failure duration  \t(hrs)",
                            "Column 10: Maximum supply failure duration \t(hrs)"}));
  EXPECT_EQ(headerOf(run.folder / "RESPONSECURVEDATA_Contamination.txt"),
            expectedHeader("Effect of demand increase on contamination", column1,
                           {"Column 2: Mimimum contamination magnitude \t(volume of supply contaminated, l)",
                            "Column 3: Mean contamination magnitude\t \t(volume of supply contaminated, l)",
                            "Column 4: Maximum contamination magnitude \t(volume of supply contaminated, l)",
                            "Column 5: Mimimum contamination magnitude \t(fraction of supply contaminated)",
                            "Column 6: Mean contamination magnitude\t \t(fraction of supply contaminated)",
                            "Column 7: Maximum contamination magnitude \t(fraction of supply contaminated)",
                            "Column 8: Mimimum contamination duration  \t(s)",
                            "Column 9: Mean contamination duration     \t(s)",
                            "Column 10: Maximum contamination duration \t(s)"}));
}

// The two pieces of header text that depend on the stress mode: the stress named in the effect
// line and the whole line for column 1.
struct ModeTextCase {
  int stressMode;
  const char* stress;
  const char* column1;
};

class ModeTexts : public ::testing::TestWithParam<ModeTextCase> {};

// Calls the writer directly in a scratch folder made without a fixture, as the header depends only
// on the title and the mode and no result files are read.
TEST_P(ModeTexts, EffectAndColumnOneLines) {
  const ModeTextCase& c = GetParam();
  const fs::path folder = scratchFolder("");
  // One default row is enough, since the checks stay within the first nine header lines.
  ASSERT_TRUE(writeResponseCurveFiles(folder.string().c_str(), "T", c.stressMode, std::vector<CurveRow>(1)));
  const char* aspects[] = {"pressure", "supply", "contamination"};
  for (int f = 0; f < 3; ++f) {
    const auto lines = readLines(folder / kCurveFiles[f]);
    // Fatal, because lines[3] and lines[7] are read next.
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[3], std::string("Effect of ") + c.stress + " on " + aspects[f]);
    EXPECT_EQ(lines[7], c.column1);
  }
}

// Modes 1 to 4 each have their own wording; DemandIncreaseHeaders checks the remaining header
// lines for mode 3 only.
INSTANTIATE_TEST_SUITE_P(Summary, ModeTexts,
                         ::testing::Values(ModeTextCase{1, "pipe failure", "Column 1: Number of pipes failed"},
                                           ModeTextCase{2, "pump failure", "Column 1: Number of pumps failed"},
                                           ModeTextCase{3, "demand increase",
                                                        "Column 1: Number of nodes with demand increase"},
                                           ModeTextCase{4, "contaminant intrusion",
                                                        "Column 1: Number of nodes with contaminant intrusion"}));

// ---- Status summary files ------------------------------------------------

struct StatusCase {
  const char* name;
  const char* fixture;
  int stressMode;
  Mutation mutate;
  // Files that must all show the same lines; grouping them lets one case cover several selections.
  std::vector<const char*> files;
  // One line per magnitude, starting with 0, and one tab-ended number per element:
  // "0\t1\t0\t0\t0\t" on the second line means that element 2 of five was stressed at magnitude 1.
  std::vector<std::string> lines;
};

class StatusLines : public ::testing::TestWithParam<StatusCase> {};

// Each named file is compared with the same expected lines, and the file name is added to a
// failure because the lines alone would not tell which file differed.
TEST_P(StatusLines, ShowTheChosenSavedRuns) {
  const StatusCase& c = GetParam();
  const SummaryRun run = runSummary(c.fixture, c.stressMode, 4, c.mutate);
  EXPECT_EQ(run.result, 0);
  EXPECT_TRUE(run.messages.empty());
  for (const char* file : c.files) EXPECT_EQ(readLines(run.folder / file), c.lines) << file;
}

// The files that show the run with the smallest v. The longest quality duration is among them
// because that duration is 1000 - v: at magnitude 1 of multi_block the smallest v, 11, gives 989,
// the largest, 17, only 983.
const std::vector<const char*> kMinFilesOfV = {"Statuses_P_Mag1Min.txt", "Statuses_P_Mag2Min.txt",
                                               "Statuses_P_DurMin.txt",  "Statuses_S_Mag1Min.txt",
                                               "Statuses_S_Mag2Min.txt", "Statuses_S_DurMin.txt",
                                               "Statuses_Q_Mag1Min.txt", "Statuses_Q_Mag2Min.txt",
                                               "Statuses_Q_DurMax.txt"};
// The counterpart for the largest v, with the shortest quality duration in place of the longest.
const std::vector<const char*> kMaxFilesOfV = {"Statuses_P_Mag1Max.txt", "Statuses_P_Mag2Max.txt",
                                               "Statuses_P_DurMax.txt",  "Statuses_S_Mag1Max.txt",
                                               "Statuses_S_Mag2Max.txt", "Statuses_S_DurMax.txt",
                                               "Statuses_Q_Mag1Max.txt", "Statuses_Q_Mag2Max.txt",
                                               "Statuses_Q_DurMin.txt"};
const std::vector<const char*> kAllStatusFiles(std::begin(kStatusFiles), std::end(kStatusFiles));

// In full_magnitude the volumes at magnitude 1 run from 10.0 to 20.0, so the smallest files show
// element 1 and the largest element 2. At magnitude 2 the failed run is still shown as "1\t1\t",
// although the curve file gives -1.0 for its minimum and maximum. In error_stop no case separates
// smallest from largest, so all the status files share one expectation.
INSTANTIATE_TEST_SUITE_P(
    Summary, StatusLines,
    ::testing::Values(
        // Runs 2 and 5 tie for the smallest value at magnitude 1 (and run 2
        // is saved again as carried forward): the first saved one is shown.
        // The quality duration falls as v rises, so its files swap sides.
        StatusCase{"MultipleSmallest", "multi_block", 1, nullptr, kMinFilesOfV,
                   {"0\t0\t0\t0\t0\t", "0\t1\t0\t0\t0\t", "1\t0\t1\t0\t0\t"}},
        StatusCase{"MultipleLargest", "multi_block", 1, nullptr, kMaxFilesOfV,
                   {"0\t0\t0\t0\t0\t", "0\t0\t1\t0\t0\t", "0\t1\t0\t1\t0\t"}},
        // The failed full-magnitude run can be shown.
        StatusCase{"FailedRunShownSmallest", "full_magnitude", 1, nullptr, kMinFilesOfV,
                   {"0\t0\t", "1\t0\t", "1\t1\t"}},
        StatusCase{"FailedRunShownLargest", "full_magnitude", 1, nullptr, kMaxFilesOfV,
                   {"0\t0\t", "0\t1\t", "1\t1\t"}},
        // Single-mode analysis with "MaxMag.txt" 3: lines 3 and 4 repeat
        // line 2; runs 2 and 3 tie for the smallest.
        StatusCase{"SingleModeRepeats", "single_maxmag3", 3, nullptr, kMinFilesOfV,
                   {"0\t0\t0\t0\t", "0\t1\t0\t0\t", "0\t1\t0\t0\t", "0\t1\t0\t0\t"}},
        StatusCase{"SingleModeRepeatsLargest", "single_maxmag3", 3, nullptr, kMaxFilesOfV,
                   {"0\t0\t0\t0\t", "0\t0\t0\t1\t", "0\t0\t0\t1\t", "0\t0\t0\t1\t"}},
        // The row saved for run 2, which has no results, is left out.
        StatusCase{"RunWithoutResultsLeftOut", "error_stop", 1, nullptr, kAllStatusFiles, {"0\t0\t0\t", "1\t0\t0\t"}},
        // Nothing saved: every line shows no element stressed.
        StatusCase{"NoSavedRuns", "error_stop", 1,
                   [](const fs::path& folder) {
                     // The list of saved runs and the status rows belong together line by line, so
                     // both are emptied; the summary must still return 0 and show no message.
                     writeText(folder / "FailureStatus_RunsSaved.txt", "");
                     writeText(folder / "FailureStatus_pipes.txt", "");
                   },
                   kAllStatusFiles, {"0\t0\t0\t", "0\t0\t0\t"}},
        // Magnitude 1 without a saved run keeps the unstressed row.
        StatusCase{"NoSavedRunAtMagnitudeOne", "error_stop", 1,
                   [](const fs::path& folder) {
                     // Only run 0 stays saved, with its one matching status row. The second line
                     // must still be written, as zeros, since the number of lines follows the
                     // magnitudes and not the saved runs.
                     writeText(folder / "FailureStatus_RunsSaved.txt", "0\n");
                     writeText(folder / "FailureStatus_pipes.txt", "0\t0\t0\t\n");
                   },
                   kAllStatusFiles, {"0\t0\t0\t", "0\t0\t0\t"}}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// ---- Stops before writing ------------------------------------------------

struct StopCase {
  // Name of the case, used as the test name.
  const char* name;
  Mutation mutate;
  std::vector<std::string> messages;  // in the order shown
};

// Every case starts from multi_block, which the summary accepts unchanged in the tests above, so
// the messages come from the mutation alone.
class Stops : public ::testing::TestWithParam<StopCase> {};

// A reader's problem must not end the reading at once: the remaining files are still read, so that
// one call reports everything. Writing starts only if there was no problem, hence none of the
// curve or status files may exist afterwards.
TEST_P(Stops, ReportEveryProblemAndWriteNothing) {
  const StopCase& c = GetParam();
  resetInventoryRecord();
  const SummaryRun run = runSummary("multi_block", 1, 4, c.mutate);
  EXPECT_EQ(run.result, kSummaryStopped);
  // The full list is compared, so order and repeated messages matter.
  EXPECT_EQ(run.messages, c.messages);
  for (const char* file : kCurveFiles) EXPECT_FALSE(fs::exists(run.folder / file)) << file;
  for (const char* file : kStatusFiles) EXPECT_FALSE(fs::exists(run.folder / file)) << file;
}

// The list is copied into the mutation, but it holds pointers, so the names must be literals or
// otherwise outlive it. For a file that does not exist fs::remove just returns false, so a
// misspelt name is noticed only through the missing message.
Mutation removeFiles(std::vector<const char*> files) {
  return [files](const fs::path& folder) {
    for (const char* file : files) fs::remove(folder / file);
  };
}

// As in setMaxMag, both pointers are kept uncopied and have to stay valid until the mutation runs.
Mutation replaceFile(const char* file, const char* content) {
  return [file, content](const fs::path& folder) { writeText(folder / file, content); };
}

// A std::string and not a char pointer, so that the cases can append a file name with +.
const std::string kOpen = "Error opening ";

INSTANTIATE_TEST_SUITE_P(
    Summary, Stops,
    ::testing::Values(
        StopCase{"MissingFilesInReadingOrder",
                 removeFiles({"AffectedVolS.txt", "FailureStatus_RunsSaved.txt", "NumPumps.txt"}),
                 {kOpen + "NumPumps.txt", kOpen + "FailureStatus_RunsSaved.txt",
                  kOpen + "FailureStatus_RunsSaved.txt", kOpen + "AffectedVolS.txt"}},
        StopCase{"MissingStressMagsReportedPerRead", removeFiles({"FailedSims.txt", "StressMags.txt"}),
                 {kOpen + "StressMags.txt", kOpen + "StressMags.txt", kOpen + "StressMags.txt",
                  kOpen + "StressMags.txt", kOpen + "StressMags.txt", kOpen + "FailedSims.txt"}},
        StopCase{"MissingStatusFile", removeFiles({"FailureStatus_pipes.txt", "MaxMag.txt", "QFailPeriodDemand.txt"}),
                 {kOpen + "MaxMag.txt", kOpen + "FailureStatus_pipes.txt", kOpen + "QFailPeriodDemand.txt"}},
        StopCase{"ShortColumn", replaceFile("AffectedVolP.txt", "1.0\n2.0\n3.0\n"),
                 {"Error reading AffectedVolP.txt at line 4"}},
        StopCase{"UnparsableLine", replaceFile("FailedSims.txt", "0\n0\n0\n0\nfailed\n"),
                 {"Error reading FailedSims.txt at line 5"}},
        StopCase{"StatusRowTooLong",
                 replaceFile("FailureStatus_pipes.txt", "0\t0\t0\t0\t0\t\n0\t0\t0\t0\t0\t\n10\t0\t0\t0\t0\t\n"),
                 {"Error reading FailureStatus_pipes.txt at line 3"}},
        StopCase{"BadStressMagsLine",
                 replaceFile("StressMags.txt", "0 \t0 \t0 \t0\n1 \t0 \t0 \t0\nx\n"),
                 {"Error reading StressMags.txt at line 3", "Error reading StressMags.txt at line 3",
                  "Error reading StressMags.txt at line 3", "Error reading StressMags.txt at line 3"}}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmo
