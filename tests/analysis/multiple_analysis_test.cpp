// Velmo_RunMultiple on the fake toolkit: effective maximum magnitude and
// "MaxMag.txt", run counts by analysis type, status rows, console lines,
// seeding and "Seed.txt", rejected arguments and an error stop.
#include <gtest/gtest.h>

#include <algorithm>

#include <dirent.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "analysis/random_generator.h"
#include "interface/velmocode.h"
#include "multiple_results_check.h"
#include "velmo_test_support.h"

namespace velmo_test {
namespace {

std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct MultipleCall {
  int seedMode = 1;
  int seed = 11;
  int stressMode = 1;
  int analysisType = 2;
  int numRandom = 2;
  int maxMag = 0;
  float limPressure = 30.0f;
  float limContam = 0.5f;
  float demIncrease = 50.0f;
  int contamRate = 100;
};

// One call with the fake network, hours 6, failure from hour 1 for 3 hours.
// Captures the progress text; the report file lives beside the results.
struct MultipleRun {
  std::string folder = makeTempFolder();
  std::string console;
  int result = -1;

  explicit MultipleRun(const MultipleCall& call) {
    const std::string report = folder + "/report.txt";
    std::FILE* progress = std::tmpfile();
    velmo::setProgressRedirect(progress);
    result = Velmo_RunMultiple(call.seedMode, call.seed, 0, call.stressMode, call.analysisType,
                               FAKE_TOOLKIT_NETWORK, folder.c_str(), report.c_str(), 6,
                               call.numRandom, call.limPressure, 1, 3, call.limContam,
                               call.demIncrease, call.contamRate, call.maxMag);
    velmo::setProgressRedirect(nullptr);
    std::rewind(progress);
    int c;
    while ((c = std::fgetc(progress)) != EOF) console.push_back(static_cast<char>(c));
    std::fclose(progress);
  }
  // Text-mode content, for comparing with expected lines and between calls.
  std::string file(const char* name) const { return readFile(folder + "/" + name); }
};

struct TypeCase {
  const char* name;
  int variant;
  int stressMode;
  int elementCount;  // N of the stress mode in the variant
  int analysisType;
  int maxMag;
  int numRandom;
  int expectedMaxMag;
  int expectedRuns;             // -1: from the combination rules only
  const char* expectedRunsSaved;  // nullptr: not compared
};

class AnalysisTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(AnalysisTypes, MaxMagAndRunCounts) {
  const TypeCase& k = GetParam();
  FakeToolkitScope fake;
  MessageCapture messages;
  FakeToolkit_setVariant(k.variant);
  MultipleCall call;
  call.stressMode = k.stressMode;
  call.analysisType = k.analysisType;
  call.maxMag = k.maxMag;
  call.numRandom = k.numRandom;
  MultipleRun run(call);

  EXPECT_TRUE(messages.messages().empty());
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.file("Complete.txt"), "1");
  EXPECT_EQ(run.file("MaxMag.txt"), std::to_string(k.expectedMaxMag) + "\n");
  const MultipleResults r =
      checkMultipleResults(run.folder, k.stressMode, k.elementCount, k.expectedMaxMag,
                           k.numRandom);
  if (k.expectedRuns >= 0) {
    EXPECT_EQ(r.runCount, k.expectedRuns);
  }
  if (k.expectedMaxMag >= 1 && k.elementCount >= 1) {
    EXPECT_EQ(r.runMagnitude.back(), k.expectedMaxMag);
  }
  if (k.expectedRunsSaved) {
    EXPECT_EQ(run.file("FailureStatus_RunsSaved.txt"), k.expectedRunsSaved);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnalysisTypes,
    ::testing::Values(
        // Type 1: single failures only, whatever maxMag and numRandom say.
        TypeCase{"Type1", FAKE_TOOLKIT_STANDARD, 1, 3, 1, 9, 4, 1, 4, nullptr},
        // Type 2: every magnitude up to N; the last has every pipe failed.
        TypeCase{"Type2", FAKE_TOOLKIT_STANDARD, 1, 3, 2, 0, 2, 3, -1, nullptr},
        TypeCase{"Type3Below", FAKE_TOOLKIT_TEN_PIPES, 1, 10, 3, 4, 3, 4, -1, nullptr},
        TypeCase{"Type3Above", FAKE_TOOLKIT_STANDARD, 1, 3, 3, 10, 1, 3, -1, nullptr},
        TypeCase{"Type3Zero", FAKE_TOOLKIT_STANDARD, 1, 3, 3, 0, 5, 0, 1, "0\n0\n"},
        TypeCase{"DemandNodes", FAKE_TOOLKIT_STANDARD, 3, 3, 2, 0, 1, 3, -1, nullptr},
        TypeCase{"Contaminant", FAKE_TOOLKIT_STANDARD, 4, 6, 3, 3, 2, 3, -1, nullptr},
        // One pump: magnitude 1 is also magnitude N.
        TypeCase{"OnePump", FAKE_TOOLKIT_STANDARD, 2, 1, 2, 0, 3, 1, 2, "0\n0\n1\n1\n"},
        // No pumps (N = 0): only the unstressed scenario runs; with type 1
        // the empty magnitude 1 saves the unstressed row a third time.
        TypeCase{"NoPumpsType2", FAKE_TOOLKIT_NO_PUMPS, 2, 0, 2, 0, 3, 0, 1, "0\n0\n"},
        TypeCase{"NoPumpsType3", FAKE_TOOLKIT_NO_PUMPS, 2, 0, 3, 4, 3, 0, 1, "0\n0\n"},
        TypeCase{"NoPumpsType1", FAKE_TOOLKIT_NO_PUMPS, 2, 0, 1, 0, 3, 1, 1, "0\n0\n0\n"}),
    [](const ::testing::TestParamInfo<TypeCase>& info) { return info.param.name; });

TEST(RunMultiple, ConsoleShowsMagnitudesChecksAndClosingLines) {
  FakeToolkitScope fake;
  MessageCapture messages;
  MultipleRun run(MultipleCall{});  // pipes, type 2, N = 3
  ASSERT_TRUE(messages.messages().empty());
  const std::string& out = run.console;
  EXPECT_EQ(out.rfind("Starting analysis...\n"
                      "\nStarting analysis of stress magnitude 0\n\n"
                      "0 pipes failed, combination no. 1 of 1 \n"
                      "Stress magnitude 0 complete, NumCarriedFwd = 1\n\n"
                      "\nStarting analysis of stress magnitude 1\n\n"
                      "1 pipes failed, combination no. 1 of 3 \n",
                      0),
            0u)
      << out;
  // Magnitude 2 opens with the (silent) consistency check's empty line.
  EXPECT_NE(out.find("\nStarting analysis of stress magnitude 2\n\n\n"
                     "2 pipes failed, combination no. 1 of "),
            std::string::npos)
      << out;
  const std::string tail =
      "\nStarting analysis of stress magnitude 3\n\n\n"
      "3 pipes failed, combination no. 1 of 1 \n"
      "Stress magnitude 3 complete, NumCarriedFwd = 1\n\n";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  EXPECT_EQ(out.find("Incorrect"), std::string::npos);
}

// The files whose content two identical calls must reproduce byte for byte.
const char* const kComparedFiles[] = {
    "StressMags.txt",          "FailureDur_pressure.txt", "FailureDur_quality.txt",
    "TotalDemand.txt",         "FailureStatus_pipes.txt", "FailureStatus_demandnodes.txt",
    "FailureStatus_contamnodes.txt", "FailureStatus_pumps.txt", "PFailPeriodDemand.txt",
    "QFailPeriodDemand.txt",   "AffectedVolP.txt",        "AffectedVolS.txt",
    "AffectedVolQ.txt",        "EndTime.txt",             "FailedSims.txt",
    "FailureStatus_RunsSaved.txt", "AffectedFracP.txt",   "AffectedFracS.txt",
    "AffectedFracQ.txt",       "MaxMag.txt"};

bool sameResults(const MultipleRun& a, const MultipleRun& b) {
  for (const char* name : kComparedFiles)
    if (a.file(name) != b.file(name)) return false;
  return true;
}

TEST(RunMultiple, SeedReproducesTheResultsAndSeedModeZeroDrawsOn) {
  FakeToolkitScope fake;
  MessageCapture messages;
  FakeToolkit_setVariant(FAKE_TOOLKIT_TEN_PIPES);
  MultipleCall call;
  call.analysisType = 3;
  call.maxMag = 4;
  call.numRandom = 6;
  call.seed = 12345;
  const MultipleRun first(call);
  for (int i = 0; i < 17; ++i) velmo::drawRandom();  // move the generator on
  const MultipleRun second(call);
  ASSERT_TRUE(messages.messages().empty());
  for (const char* name : kComparedFiles) EXPECT_EQ(first.file(name), second.file(name)) << name;
  EXPECT_EQ(first.file("Seed.txt"), "12345\n");
  EXPECT_EQ(second.file("Seed.txt"), "12345\n");

  // Another seed draws other combinations (so the comparisons above and
  // below can tell seeds apart).
  call.seed = 777;
  const MultipleRun other(call);
  EXPECT_FALSE(sameResults(first, other));

  // seedMode 0 neither seeds nor writes "Seed.txt": with the generator set
  // to 12345 beforehand, it repeats the first call, whatever its seed says.
  velmo::seedRandom(12345);
  call.seedMode = 0;
  call.seed = 777;
  const MultipleRun unseeded(call);
  EXPECT_TRUE(sameResults(first, unseeded));
  EXPECT_FALSE(fileExists(unseeded.folder + "/Seed.txt"));
  EXPECT_EQ(unseeded.file("Complete.txt"), "1");
}

// Analysis type 1 simulates what the single-mode analysis does, through the
// same scenario step: with the same arguments (each of them mattering in
// some stress mode) every per-run file is the same, and the status rows are
// the single-mode rows with the carried-forward rows added.
class SameAsSingle : public ::testing::TestWithParam<int> {};

TEST_P(SameAsSingle, TypeOneRepeatsTheSingleAnalysis) {
  const int stressMode = GetParam();
  FakeToolkitScope fake;
  MessageCapture messages;
  MultipleCall call;
  call.stressMode = stressMode;
  call.analysisType = 1;
  call.contamRate = 40;  // between limContam and demIncrease: a swap would show
  const MultipleRun multiple(call);

  const std::string single = makeTempFolder();
  const std::string report = single + "/report.txt";
  std::FILE* progress = std::tmpfile();
  velmo::setProgressRedirect(progress);
  EXPECT_EQ(Velmo_RunSingle(stressMode, 1, FAKE_TOOLKIT_NETWORK, single.c_str(), report.c_str(),
                            6, call.limPressure, 1, 3, call.limContam, call.demIncrease,
                            call.contamRate),
            0);
  velmo::setProgressRedirect(nullptr);
  std::fclose(progress);
  ASSERT_TRUE(messages.messages().empty());

  for (const char* name : kComparedFiles) {
    const std::string file = name;
    if (file.rfind("FailureStatus_", 0) == 0 || file == "MaxMag.txt") continue;
    EXPECT_EQ(multiple.file(name), readFile(single + "/" + name)) << name;
  }
  // Single: rows 0..N. Multiple: row 0, row 0 again, rows 1..N, carried rows.
  std::vector<std::string> singleRuns = readLines(single + "/FailureStatus_RunsSaved.txt");
  std::vector<std::string> multipleRuns =
      readLines(multiple.folder + "/FailureStatus_RunsSaved.txt");
  ASSERT_GT(multipleRuns.size(), singleRuns.size() + 1);
  multipleRuns.erase(multipleRuns.begin() + 1);
  multipleRuns.resize(singleRuns.size());
  EXPECT_EQ(multipleRuns, singleRuns);
}

INSTANTIATE_TEST_SUITE_P(StressModes, SameAsSingle, ::testing::Values(1, 2, 3, 4));

struct RejectCase {
  const char* name;
  int stressMode;
  int analysisType;
  int maxMag;
  int numRandom;
  const char* message;
  float limPressure = 30.0f;
};

class RejectedArguments : public ::testing::TestWithParam<RejectCase> {};

TEST_P(RejectedArguments, OneMessageAndNothingButTheMarker) {
  const RejectCase& k = GetParam();
  FakeToolkitScope fake;
  MessageCapture messages;
  MultipleCall call;
  call.stressMode = k.stressMode;
  call.analysisType = k.analysisType;
  call.maxMag = k.maxMag;
  call.numRandom = k.numRandom;
  call.limPressure = k.limPressure;
  MultipleRun run(call);
  ASSERT_EQ(messages.messages().size(), 1u);
  EXPECT_EQ(messages.messages()[0].caption, "Error");
  if (k.message) {
    EXPECT_EQ(messages.messages()[0].text, k.message);
  }
  EXPECT_EQ(FakeToolkit_callCount("ENopen"), 0);
  // The folder's lock file stays behind (the lock itself goes with the call).
  EXPECT_EQ(folderEntries(run.folder), (std::vector<std::string>{"Complete.txt", "Velmocode.lock"}));
  EXPECT_EQ(run.file("Complete.txt"), "1");
  EXPECT_TRUE(run.console.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RejectedArguments,
    ::testing::Values(
        RejectCase{"TypeZero", 1, 0, 3, 2, "Invalid analysis type 0: use 1, 2 or 3"},
        RejectCase{"TypeFour", 1, 4, 3, 2, "Invalid analysis type 4: use 1, 2 or 3"},
        RejectCase{"TypeNegative", 1, -2147483647 - 1, 3, 2,
                   "Invalid analysis type -2147483648: use 1, 2 or 3"},
        RejectCase{"NegativeMaxMag", 1, 3, -1, 2, "Invalid maxMag -1: use 0 or more"},
        RejectCase{"NegativeNumRandomType2", 1, 2, 0, -1, "Invalid numRandom -1: use 0 or more"},
        RejectCase{"NegativeNumRandomType3", 2, 3, 2, -5, "Invalid numRandom -5: use 0 or more"},
        RejectCase{"StressMode", 5, 2, 2, 2, nullptr},
        RejectCase{"RequiredPressure", 1, 2, 2, 2,
                   "Required pressure -1 is invalid: it must be a number above 0", -1.0f}),
    [](const ::testing::TestParamInfo<RejectCase>& info) { return info.param.name; });

TEST(RunMultiple, FolderWithoutRoomForTheMarkerRunsNothing) {
  FakeToolkitScope fake;
  MessageCapture messages;
  const std::string folder = makeTempFolder() + "/missing";
  const std::string report = folder + "/report.txt";
  EXPECT_NE(Velmo_RunMultiple(1, 1, 0, 1, 2, FAKE_TOOLKIT_NETWORK, folder.c_str(), report.c_str(),
                              6, 2, 30.0f, 1, 3, 0.5f, 50.0f, 100, 0),
            0);
  ASSERT_EQ(messages.messages().size(), 1u);
  EXPECT_EQ(messages.messages()[0].caption, "Error");
  EXPECT_EQ(FakeToolkit_callCount("ENopen"), 0);
}

TEST(RunMultiple, NegativeNumRandomIsUnusedWithTypeOne) {
  FakeToolkitScope fake;
  MessageCapture messages;
  MultipleCall call;
  call.analysisType = 1;
  call.numRandom = -3;
  call.maxMag = -8;
  MultipleRun run(call);
  EXPECT_TRUE(messages.messages().empty());
  EXPECT_EQ(run.file("MaxMag.txt"), "1\n");
  EXPECT_EQ(checkMultipleResults(run.folder, 1, 3, 1, 0).runCount, 4);
}

TEST(RunMultiple, ToolkitErrorStopsWithConsistentFiles) {
  FakeToolkitScope fake;
  MessageCapture messages;
  // Opens: preparation 1, sizing 2, run 0 probe 3 and scenario 4, run 1
  // probe 5: the stop falls inside run 1, after its status row.
  FakeToolkit_failCall("ENopen", 5, 302, 0);
  MultipleRun run(MultipleCall{});
  ASSERT_EQ(messages.messages().size(), 1u);
  EXPECT_EQ(messages.messages()[0].caption, "Error");
  EXPECT_EQ(messages.messages()[0].text, "errcode 302 in ENopen");
  EXPECT_EQ(run.file("Complete.txt"), "1");
  EXPECT_EQ(readLines(run.folder + "/StressMags.txt").size(), 1u);
  EXPECT_EQ(readLines(run.folder + "/AffectedFracQ.txt").size(), 1u);
  EXPECT_EQ(run.file("FailureStatus_RunsSaved.txt"), "0\n0\n1\n");
  EXPECT_EQ(readLines(run.folder + "/FailureStatus_pipes.txt").size(), 3u);
  EXPECT_EQ(FakeToolkit_isOpen(), 0);
}

}  // namespace
}  // namespace velmo_test
