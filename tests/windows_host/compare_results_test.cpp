// The comparator of the two builds' result files: tolerance of printed
// numbers, line ends, exact files, and the near tie of a multiple run.
#include "compare_results.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace velmo_compare {
namespace {
namespace fs = std::filesystem;

struct WordCase {
  const char* a;
  const char* b;
  bool match;
};

class Words : public ::testing::TestWithParam<WordCase> {};

TEST_P(Words, MatchWithinPrintedPrecisionOrRelative) {
  EXPECT_EQ(wordsMatch(GetParam().a, GetParam().b, Tolerance{}, nullptr), GetParam().match)
      << GetParam().a << " vs " << GetParam().b;
}

INSTANTIATE_TEST_SUITE_P(Table, Words,
                         ::testing::Values(WordCase{"P1", "P1", true}, WordCase{"P1", "P2", false},
                                           WordCase{"0.1235", "0.1236", true},    // last printed digit
                                           WordCase{"0.1235", "0.1237", false},   // two units, 1.6e-3 relative
                                           WordCase{"123456.7891", "123462.0000", true},  // 4.3e-5 relative
                                           WordCase{"123456.7891", "123500.0000", false},
                                           WordCase{"3600", "3601", false}, WordCase{"1000000", "1000050", true},
                                           WordCase{"-1", "0", false}, WordCase{"1.0", "x", false}));

TEST(Texts, LineEndsAsideLineCountsAndExactFiles) {
  EXPECT_TRUE(compareTexts("f", "1.0000\n2.0000\n", "1.0000\r\n2.0001\r\n", false, Tolerance{}).problems.empty());
  EXPECT_FALSE(compareTexts("f", "1\n2\n", "1\n2\n3\n", false, Tolerance{}).problems.empty());
  // Status rows are compared word for word: no tolerance.
  EXPECT_FALSE(compareTexts("s", "0\t1\t\n", "0\t2\t\n", true, Tolerance{}).problems.empty());
  EXPECT_TRUE(compareTexts("s", "0\t1\t\n", "0\t1\t\r\n", true, Tolerance{}).problems.empty());
  const FileReport within = compareTexts("f", "10.0000\n", "10.0001\n", false, Tolerance{});
  EXPECT_EQ(within.numbersDiffering, 1);
}

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A scratch folder of this process (several builds may test at once).
fs::path scratch(const std::string& name) {
  const fs::path root = fs::temp_directory_path() / (name + "_" + std::to_string(getpid()));
  fs::remove_all(root);
  return root;
}

// A multiple run of two pipes: baseline, magnitude 1 (runs 1 and 2), one
// run of magnitude 2. `volumes` are the AffectedVolP lines, `carried` the
// carried rows of magnitude 1.
void writeRun(const fs::path& folder, const std::string& volumes, const std::string& carriedRows,
              const std::string& carriedRuns) {
  fs::create_directories(folder);
  write(folder / "Seed.txt", "7\n");
  write(folder / "AnalysisType.txt", "3\n");
  write(folder / "StressMags.txt", "0 \t0 \t0 \t0\n1 \t0 \t0 \t0\n1 \t0 \t0 \t0\n2 \t0 \t0 \t0\n");
  write(folder / "FailureDur_pressure.txt", "0\n3600\n3600\n7200\n");
  write(folder / "AffectedVolP.txt", volumes);
  write(folder / "FailureStatus_pipes.txt", "0\t0\t\n0\t0\t\n1\t0\t\n0\t1\t\n" + carriedRows);
  write(folder / "FailureStatus_RunsSaved.txt", "0\n0\n1\n2\n" + carriedRuns);
}

TEST(Folders, SwappedNearTieIsReportedNotFailed) {
  const fs::path root = scratch("velmo_compare_test_tie");
  // Runs 1 and 2 nearly tie on the failure magnitude and swap order: the
  // other build carries the other pipe as the largest.
  writeRun(root / "a", "0.0000\n100.0000\n100.0050\n300.0000\n", "1\t0\t\n0\t1\t\n", "1\n2\n");
  writeRun(root / "b", "0.0000\n100.0060\n100.0050\n300.0000\n", "0\t1\t\n1\t0\t\n", "2\n1\n");
  const FolderReport tie = compareFolders(root / "a", root / "b", Tolerance{});
  EXPECT_FALSE(tie.failed());
  ASSERT_EQ(tie.notes.size(), 1u);
  EXPECT_NE(tie.notes[0].find("NEAR TIE at magnitude 1"), std::string::npos) << tie.notes[0];

  // The same difference in the carried rows without a swap of scores fails.
  writeRun(root / "c", "0.0000\n100.0000\n100.0050\n300.0000\n", "0\t1\t\n1\t0\t\n", "2\n1\n");
  const FolderReport real = compareFolders(root / "a", root / "c", Tolerance{});
  EXPECT_TRUE(real.failed());
  EXPECT_TRUE(real.notes.empty());

  // Scores that swap because they are far apart are no near tie either.
  writeRun(root / "d", "0.0000\n100.0000\n0.0000\n300.0000\n", "0\t1\t\n1\t0\t\n", "2\n1\n");
  writeRun(root / "e", "0.0000\n0.0000\n100.0000\n300.0000\n", "1\t0\t\n0\t1\t\n", "1\n2\n");
  const FolderReport apart = compareFolders(root / "d", root / "e", Tolerance{});
  EXPECT_TRUE(apart.failed());
  EXPECT_TRUE(apart.notes.empty());
  fs::remove_all(root);
}

TEST(Folders, MissingFileFails) {
  const fs::path root = scratch("velmo_compare_test_missing");
  fs::create_directories(root / "a");
  fs::create_directories(root / "b");
  write(root / "a" / "FailedSims.txt", "0\n");
  EXPECT_TRUE(compareFolders(root / "a", root / "b", Tolerance{}).failed());
  write(root / "b" / "FailedSims.txt", "0\r\n");
  EXPECT_FALSE(compareFolders(root / "a", root / "b", Tolerance{}).failed());
  fs::remove_all(root);
}

}  // namespace
}  // namespace velmo_compare
