// Velmo_RunSingle end to end on the fake toolkit's scripted network: the
// result files of each stress mode, the progress lines, failed simulations,
// the error stops and the argument checks, and "Complete.txt" in every case.
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "analysis/result_file_set.h"
#include "interface/platform/platform.h"
#include "interface/velmocode.h"
#include "per_run_files.h"
#include "tests/stress/fake_fixture.h"

namespace {

using velmo_test::countLines;
using velmo_test::FakeToolkitTest;
using velmo_test::kPerRunFiles;
using velmo_test::readWholeFile;

constexpr int kHours = 6;

class SingleAnalysis : public FakeToolkitTest {
 protected:
  // Pressure limit 20 m; failure from hour 2 for 2 hours; limContam 1.
  int run(int stressMode, float demIncrease = 0.0f, int contamRate = 0,
          float limPressure = 20.0f, const std::string& folderPath = "") {
    const std::string target = folderPath.empty() ? folder() : folderPath;
    report_ = reportFile();
    return Velmo_RunSingle(stressMode, 1, FAKE_TOOLKIT_NETWORK, target.c_str(), report_.c_str(),
                           kHours, limPressure, 2, 2, 1.0f, demIncrease, contamRate);
  }
  std::string text(const char* name) const { return readWholeFile(file(name)); }
  void expectRuns(int runs) const {
    for (const char* name : kPerRunFiles) EXPECT_EQ(countLines(file(name)), runs) << name;
  }
  // Records what "Complete.txt" holds when a message is shown.
  static void captureNoticingMarker(void* context, const char* caption, const char* text) {
    auto* self = static_cast<SingleAnalysis*>(context);
    const std::filesystem::path marker = self->file("Complete.txt");
    self->markerAtMessage_ = std::filesystem::exists(marker) ? readWholeFile(marker) : "none";
    capture(context, caption, text);
  }
  std::string report_;
  std::string markerAtMessage_ = "not shown";
};

TEST_F(SingleAnalysis, PipeFailureOfThreePipesWritesFourRuns) {
  EXPECT_EQ(run(1), 0);
  EXPECT_TRUE(messages_.empty());
  expectRuns(4);
  EXPECT_EQ(text("StressMags.txt"),
            "0 \t0 \t0 \t0\n1 \t0 \t0 \t0\n1 \t0 \t0 \t0\n1 \t0 \t0 \t0\n");
  EXPECT_EQ(text("FailureStatus_pipes.txt"), "0\t0\t0\t\n1\t0\t0\t\n0\t1\t0\t\n0\t0\t1\t\n");
  EXPECT_EQ(text("FailureStatus_RunsSaved.txt"), "0\n1\n2\n3\n");
  for (const char* other : {"FailureStatus_pumps.txt", "FailureStatus_demandnodes.txt",
                            "FailureStatus_contamnodes.txt"})
    EXPECT_EQ(text(other), "") << other;
  // Closing P2 or P3 takes 15 m off J4 (35 m, 2.5 L/s): below 20 m at
  // hour 3 only (19.25 m; at hour 4 it is exactly 20 m, not failed).
  EXPECT_EQ(text("AffectedVolP.txt"), "0.0000\n0.0000\n9000.0000\n9000.0000\n");
  EXPECT_EQ(text("FailureDur_pressure.txt"), "0\n0\n3600\n3600\n");
  EXPECT_EQ(text("AffectedFracP.txt"), "0.000000\n0.000000\n0.142857\n0.142857\n");
  // 17.5 L/s of counted demand for 6 hours.
  EXPECT_EQ(text("TotalDemand.txt"),
            "378000.0000\n378000.0000\n378000.0000\n378000.0000\n");
  EXPECT_EQ(text("EndTime.txt"), "21600\n21600\n21600\n21600\n");
  EXPECT_EQ(text("FailedSims.txt"), "0\n0\n0\n0\n");
  EXPECT_EQ(text("AffectedVolQ.txt"), "0.0000\n0.0000\n0.0000\n0.0000\n");
  EXPECT_EQ(text("Complete.txt"), "1");
  EXPECT_EQ(progressText(),
            "Starting analysis...\n"
            "\nStarting analysis of stress magnitude 0\n\n"
            "0 pipes failed, combination no. 1 of 1 \n"
            "\nStarting analysis of stress magnitude 1\n\n"
            "1 pipes failed, combination no. 1 of 3 \n"
            "1 pipes failed, combination no. 2 of 3 \n"
            "1 pipes failed, combination no. 3 of 3 \n");
}

TEST_F(SingleAnalysis, PumpFailureResetsThePumpControls) {
  EXPECT_EQ(run(2), 0);
  expectRuns(2);
  EXPECT_EQ(text("StressMags.txt"), "0 \t0 \t0 \t0\n0 \t1 \t0 \t0\n");
  EXPECT_EQ(text("FailureStatus_pumps.txt"), "0\t\n1\t\n");
  // Probe and scenario run each silence and then re-apply both controls.
  EXPECT_EQ(calls("ENsetcontrol"),
            (std::vector<std::string>{
                "ENsetcontrol(1,0,2,0.0,4,30.0)", "ENsetcontrol(2,1,2,0.0,4,45.0)",
                "ENsetcontrol(1,0,2,1.0,4,30.0)", "ENsetcontrol(2,1,2,0.0,4,45.0)",
                "ENsetcontrol(1,0,2,0.0,4,30.0)", "ENsetcontrol(2,1,2,0.0,4,45.0)",
                "ENsetcontrol(1,0,2,1.0,4,30.0)", "ENsetcontrol(2,1,2,0.0,4,45.0)"}));
  EXPECT_EQ(text("Complete.txt"), "1");
}

TEST_F(SingleAnalysis, PumpFailureWithoutPumpsRunsOnlyTheUnstressedNetwork) {
  FakeToolkit_setVariant(FAKE_TOOLKIT_NO_PUMPS);
  EXPECT_EQ(run(2), 0);
  EXPECT_TRUE(messages_.empty());
  expectRuns(1);
  EXPECT_EQ(text("FailureStatus_pumps.txt"), "\n");
  EXPECT_EQ(text("FailureStatus_RunsSaved.txt"), "0\n");
  EXPECT_EQ(text("Complete.txt"), "1");
}

TEST_F(SingleAnalysis, DemandIncreaseRaisesTheProbeDemandInTheWindow) {
  EXPECT_EQ(run(3, 100.0f), 0);
  expectRuns(4);  // demand nodes J1, J2, J4
  EXPECT_EQ(text("FailureStatus_demandnodes.txt"), "0\t0\t0\t\n1\t0\t0\t\n0\t1\t0\t\n0\t0\t1\t\n");
  // J1 doubled (10 L/s more) at hours 3 and 4.
  const std::string totals = text("TotalDemand.txt");
  EXPECT_EQ(totals.substr(0, totals.find('\n', 12) + 1), "378000.0000\n450000.0000\n");
}

TEST_F(SingleAnalysis, ContaminantIntrusionCountsTheQualityRun) {
  EXPECT_EQ(run(4, 0.0f, 50), 0);
  EXPECT_TRUE(messages_.empty());
  expectRuns(7);  // the unstressed run and each of the 6 nodes
  // Run 2 injects at J2 over pattern positions 2 and 3: J2 and J4 (7.5 of
  // 17.5 L/s) are supplied above the limit for two hours.
  auto line = [&](const char* name, int n) {
    std::string all = text(name);
    size_t at = 0;
    for (int i = 0; i < n; ++i) at = all.find('\n', at) + 1;
    return all.substr(at, all.find('\n', at) - at);
  };
  EXPECT_EQ(line("AffectedVolQ.txt", 0), "0.0000");
  EXPECT_EQ(line("AffectedVolQ.txt", 2), "54000.0000");
  EXPECT_EQ(line("FailureDur_quality.txt", 2), "7200");
  EXPECT_EQ(line("QFailPeriodDemand.txt", 2), "126000.0000");
  EXPECT_EQ(line("AffectedFracQ.txt", 2), "0.428571");
  EXPECT_EQ(line("StressMags.txt", 2), "0 \t0 \t0 \t1");
  EXPECT_EQ(FakeToolkit_callCount("ENsetqualtype"), 7);
}

TEST_F(SingleAnalysis, ErrorInTheFourthScenarioKeepsThreeRuns) {
  // ENopen 1 preparation, 2 sizing, then two per scenario: 9 is the fourth
  // scenario's probe.
  FakeToolkit_failCall("ENopen", 9, 302, 0);
  run(1);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Error: errcode 302 in ENopen");
  expectRuns(3);
  EXPECT_EQ(countLines(file("FailureStatus_pipes.txt")), 4);
  EXPECT_EQ(text("FailureStatus_RunsSaved.txt"), "0\n1\n2\n3\n");
  EXPECT_EQ(text("Complete.txt"), "1");
  EXPECT_EQ(FakeToolkit_isOpen(), 0);
}

TEST_F(SingleAnalysis, FailedSimulationIsRecordedNotStopped) {
  FakeToolkit_setReportText(4, "  Error 110: cannot solve network hydraulic equations\n");
  EXPECT_EQ(run(1), 0);
  EXPECT_TRUE(messages_.empty());
  expectRuns(4);
  EXPECT_EQ(text("FailedSims.txt"), "1\n0\n0\n0\n");
}

TEST_F(SingleAnalysis, UnwritableResultFileStopsBeforeTheFirstScenario) {
  std::filesystem::create_directory(file("FailedSims.txt"));
  run(1);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Error: Error creating " + file("FailedSims.txt").string());
  EXPECT_EQ(FakeToolkit_callCount("ENopen"), 2);  // preparation and sizing only
  EXPECT_EQ(text("StressMags.txt"), "");
  EXPECT_FALSE(std::filesystem::exists(file("AffectedFracQ.txt")));
  EXPECT_EQ(text("Complete.txt"), "1");
}

TEST_F(SingleAnalysis, CompletionMarkerThatCannotBeCreatedStopsBeforeTheStart) {
  std::filesystem::create_directory(file("Complete.txt"));
  EXPECT_NE(run(1), 0);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Error: Error creating " + file("Complete.txt").string());
  EXPECT_EQ(FakeToolkit_callCount("ENopen"), 0);
  EXPECT_FALSE(std::filesystem::exists(file("StressMags.txt")));
}

// The check made before the analysis neither empties an earlier marker nor
// leaves one behind; the message of a stop at the preparation pass shows
// the marker as it was, and the wrapper then writes the real one.
TEST_F(SingleAnalysis, MarkerCheckLeavesTheFolderAsItWas) {
  FakeToolkit_failCall("ENopen", 1, 302, 0);
  velmo::setMessageSink(&SingleAnalysis::captureNoticingMarker, this);
  run(1);
  EXPECT_EQ(markerAtMessage_, "none");
  EXPECT_EQ(text("Complete.txt"), "1");

  std::FILE* earlier = std::fopen(file("Complete.txt").string().c_str(), "w");
  ASSERT_NE(earlier, nullptr);
  std::fputs("earlier", earlier);
  std::fclose(earlier);
  FakeToolkit_failCall("ENopen", 2, 302, 0);
  run(1);
  EXPECT_EQ(markerAtMessage_, "earlier");
  EXPECT_EQ(text("Complete.txt"), "1");
}

TEST_F(SingleAnalysis, FolderTooLongForTheMarkerDoesNotStart) {
  const std::string longFolder = folder() + "/" + std::string(255, 'f');
  EXPECT_NE(run(1, 0.0f, 0, 20.0f, longFolder), 0);
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_EQ(FakeToolkit_callCount("ENopen"), 0);
}

// Outside contaminant intrusion the contamination limit and source strength
// change no written value (even a limit below the zero concentrations of
// a run without quality), and analysisType never does.
TEST_F(SingleAnalysis, ContaminationInputsMatterOnlyInModeFour) {
  for (int mode = 1; mode <= 3; ++mode) {
    std::vector<std::string> first;
    for (int variant = 0; variant < 2; ++variant) {
      const std::string report = reportFile();
      Velmo_RunSingle(mode, variant == 0 ? 1 : 3, FAKE_TOOLKIT_NETWORK, folder().c_str(),
                      report.c_str(), kHours, 20.0f, 2, 2, variant == 0 ? 1.0f : -1.0f, 50.0f,
                      variant == 0 ? 0 : 500);
      for (size_t f = 0; f < sizeof kPerRunFiles / sizeof kPerRunFiles[0]; ++f) {
        const std::string content = text(kPerRunFiles[f]);
        if (variant == 0) first.push_back(content);
        else EXPECT_EQ(content, first[f]) << "mode " << mode << " " << kPerRunFiles[f];
      }
    }
  }
  EXPECT_TRUE(messages_.empty());
}

struct UnitsCase {
  const char* name;
  int flowUnits;
  const char* failureDuration;
  const char* affectedVolP;
};

class SingleAnalysisUnits : public SingleAnalysis,
                            public ::testing::WithParamInterface<UnitsCase> {};

// 15 m stays 15 in SI units and becomes 21.33 psi in US units: then J4 at
// 19.25 and 20 (P2 or P3 closed, hours 3 and 4) is below it, and volumes
// are GPM x 0.06309017 L/s.
TEST_P(SingleAnalysisUnits, RequiredPressureIsConvertedOnce) {
  FakeToolkit_setFlowUnits(GetParam().flowUnits);
  EXPECT_EQ(run(1, 0.0f, 0, 15.0f), 0);
  EXPECT_EQ(text("FailureDur_pressure.txt"), GetParam().failureDuration);
  EXPECT_EQ(text("AffectedVolP.txt"), GetParam().affectedVolP);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleAnalysisUnits,
    ::testing::Values(UnitsCase{"LitresPerSecond", 5, "0\n0\n0\n0\n",
                                "0.0000\n0.0000\n0.0000\n0.0000\n"},
                      UnitsCase{"GallonsPerMinute", 1, "0\n0\n7200\n7200\n",
                                "0.0000\n0.0000\n1135.6230\n1135.6230\n"}),
    [](const ::testing::TestParamInfo<UnitsCase>& info) { return info.param.name; });

struct BadArguments {
  const char* name;
  int stressMode;
  float limPressure;
};

class SingleAnalysisArguments : public SingleAnalysis,
                                public ::testing::WithParamInterface<BadArguments> {};

TEST_P(SingleAnalysisArguments, RejectedBeforeAnyFileIsWritten) {
  const BadArguments& c = GetParam();
  EXPECT_EQ(run(c.stressMode, 0.0f, 0, c.limPressure), 0);
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_EQ(FakeToolkit_callCount("ENopen"), 0);
  EXPECT_FALSE(std::filesystem::exists(file("NodeIDs.txt")));
  EXPECT_FALSE(std::filesystem::exists(file("StressMags.txt")));
  EXPECT_EQ(text("Complete.txt"), "1");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleAnalysisArguments,
    ::testing::Values(BadArguments{"StressModeZero", 0, 20.0f},
                      BadArguments{"StressModeFive", 5, 20.0f},
                      BadArguments{"PressureZero", 1, 0.0f},
                      BadArguments{"PressureNegative", 1, -5.0f},
                      BadArguments{"PressureNaN", 1, std::numeric_limits<float>::quiet_NaN()},
                      BadArguments{"PressureInfinite", 1,
                                   std::numeric_limits<float>::infinity()}),
    [](const ::testing::TestParamInfo<BadArguments>& info) { return info.param.name; });

}  // namespace
