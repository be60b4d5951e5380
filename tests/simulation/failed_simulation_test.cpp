// The failed-simulation test: "Error" anywhere in the report file, or a run
// that ended before the simulation's end.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "simulation/failed_simulation.h"
#include "tests/scratch_folder.h"

namespace {

struct ReportCase {
  const char* name;
  bool reportExists;
  std::string report;
  int endTime;
  int expected;
};

class FailedSimulation : public ::testing::TestWithParam<ReportCase> {};

TEST_P(FailedSimulation, ScansTheReportAndTheEndTime) {
  const ReportCase& c = GetParam();
  const std::filesystem::path path =
      velmo_test::scratchPath(std::string("velmo_report_") + c.name);
  std::filesystem::remove(path);
  if (c.reportExists) {
    std::FILE* f = std::fopen(path.string().c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(c.report.c_str(), f);
    std::fclose(f);
  }
  EXPECT_EQ(velmo::detectFailedSimulation(path.string().c_str(), c.endTime, 24), c.expected);
  std::filesystem::remove(path);
}

const int kFull = 24 * 3600;

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedSimulation,
    ::testing::Values(
        ReportCase{"NoReportFullRun", false, "", kFull, 0},
        ReportCase{"CleanReportFullRun", true, "Page 1\n  Analysis begun\n", kFull, 0},
        ReportCase{"ErrorInReport", true, "  Error 110: cannot solve\n", kFull, 1},
        ReportCase{"LowercaseIsNotTheWord", true, "no error here\n", kFull, 0},
        ReportCase{"RunEndedEarly", true, "clean\n", kFull - 3600, 1},
        ReportCase{"NoReportRunEndedEarly", false, "", 0, 1},
        // The word across the 150-character boundary of a piecewise read.
        ReportCase{"ErrorStraddlesCharacter150", true,
                   std::string(147, 'x') + "Error 200" + std::string(20, 'y') + "\n", kFull,
                   1},
        ReportCase{"ErrorFarOutOnALongLine", true,
                   "first\n" + std::string(1000, 'x') + "Error\n", kFull, 1},
        ReportCase{"ErrorOnLastLineWithoutLineEnd", true, "a\nb Error", kFull, 1},
        // Long reports are read in blocks of some kilobytes: the word across
        // such a boundary, and a part of the word at one.
        ReportCase{"ErrorAcrossABlockBoundary", true,
                   std::string(16382, 'x') + "Error" + std::string(50000, 'y'), kFull, 1},
        ReportCase{"ErrorFarIntoALongReport", true,
                   std::string(70000, 'x') + "\nError\n", kFull, 1},
        ReportCase{"PartsOfTheWordAtBoundaries", true,
                   std::string(16380, 'x') + "Erro" + std::string(16380, 'y') + "rror", kFull,
                   0}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return info.param.name; });

}  // namespace
