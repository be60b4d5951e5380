// Velmo_SaveInputs through the export: every file with its exact bytes,
// the seed option, and files that cannot be created.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <string>
#include <utility>
#include <vector>

#include "interface/velmocode.h"
#include "velmo_test_support.h"

namespace {

using velmo_test::Message;
using velmo_test::MessageCapture;
using velmo_test::readFile;

// Arguments for one call, in the order Velmo_SaveInputs takes them. A test changes only the
// members it is about. seedOption starts at 2, the value at which Seed.txt is expected to be
// written.
struct Args {
  int seedOption = 2, seed = 4711, numRandom = 25;
  float limContam = 0.5f, limPressure = 20.0f;
  int contamRate = 100;
  float demIncrease = 1.5f;
  int systemFailDur = 4, systemFailStart = 2, systemFailMode = 3, analysisType = 1;
  int simDuration = 24;
  const char* nameWDS = "Hillside";
  const char* nameRun = "Run A";
  int maxMag = 3;
};

// Passes -99 and -98 as fixed values for the two arguments that Args leaves out; no expected file
// content holds either of them.
int save(const std::string& folder, const Args& a) {
  return Velmo_SaveInputs(a.seedOption, a.seed, a.numRandom, a.limContam, a.limPressure, a.contamRate, a.demIncrease,
                          a.systemFailDur, a.systemFailStart, a.systemFailMode, a.analysisType, -99, folder.c_str(),
                          -98, a.simDuration, a.nameWDS, a.nameRun, a.maxMag);
}

class SaveInputs : public testing::Test {
 protected:
  // Each test gets its own folder, so a file found there was written by that test. A failed
  // assertion in SetUp keeps the test body from running.
  void SetUp() override {
    folder = velmo_test::makeTempFolder();
    ASSERT_FALSE(folder.empty());
  }
  std::string file(const char* name) const { return readFile(folder + "/" + name); }
  bool exists(const char* name) const { return velmo_test::fileExists(folder + "/" + name); }

  // Built with the fixture before SetUp runs, so it is in place for every save a test makes.
  MessageCapture capture;
  std::string folder;
};

TEST_F(SaveInputs, FourteenFilesWithTheirFormats) {
  Args a;
  a.limPressure = 20.123f;   // "%.4f" of the float widened: 20.1230
  a.limContam = 0.1f;        // 0.100000001490116... -> 0.10000000
  EXPECT_EQ(save(folder, a), 0);
  EXPECT_TRUE(capture.messages().empty());
  // The bytes differ by file: NameWDS.txt has no line end while NameRun.txt has one, and
  // LimContam.txt has eight decimals where DemIncrease.txt and LimPressure.txt have four.
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"MaxMag.txt", "3\n"},         {"AnalysisType.txt", "1\n"},     {"SimDuration.txt", "24\n"},
      {"SystemFailMode.txt", "3\n"}, {"NameWDS.txt", "Hillside"},     {"NameRun.txt", "Run A\n"},
      {"SystemFailStart.txt", "2\n"}, {"SystemFailDur.txt", "4\n"},   {"DemIncrease.txt", "1.5000\n"},
      {"ContamRate.txt", "100\n"},   {"LimContam.txt", "0.10000000\n"}, {"LimPressure.txt", "20.1230\n"},
      {"NumRandom.txt", "25\n"},     {"Seed.txt", "4711\n"}};
  for (const auto& [name, content] : expected) EXPECT_EQ(file(name), content) << name;
}

TEST_F(SaveInputs, ValuesAreWrittenUnchanged) {
  Args a;
  a.maxMag = -1;
  a.demIncrease = 1.5f;
  a.limContam = 0.5f;
  a.nameWDS = "";
  a.nameRun = "";
  a.systemFailMode = 7;  // no range is tested here
  // Too small for four decimals, so the file is expected to hold 0.0000.
  a.limPressure = 1e-5f;
  EXPECT_EQ(save(folder, a), 0);
  EXPECT_EQ(file("MaxMag.txt"), "-1\n");
  EXPECT_EQ(file("DemIncrease.txt"), "1.5000\n");
  EXPECT_EQ(file("LimContam.txt"), "0.50000000\n");
  EXPECT_EQ(file("SystemFailMode.txt"), "7\n");
  EXPECT_EQ(file("LimPressure.txt"), "0.0000\n");
  // Empty content alone might not tell an empty file from an absent one, so existence is checked
  // as well.
  EXPECT_TRUE(exists("NameWDS.txt"));
  EXPECT_EQ(file("NameWDS.txt"), "");
  EXPECT_EQ(file("NameRun.txt"), "\n");
  EXPECT_TRUE(capture.messages().empty());
}

class SaveInputsSeedOption : public SaveInputs, public testing::WithParamInterface<int> {};

TEST_P(SaveInputsSeedOption, OtherThanTwoLeavesSeedFileAlone) {
  {
    // Puts known text in Seed.txt first, so that a file left alone can be told from one rewritten
    // or emptied.
    std::FILE* f = std::fopen((folder + "/Seed.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("earlier", f);
    std::fclose(f);
  }
  Args a;
  a.seedOption = GetParam();
  EXPECT_EQ(save(folder, a), 0);
  EXPECT_EQ(file("NumRandom.txt"), "25\n");
  // Option 2 runs through the same body as the counter-case: there the earlier text must be
  // replaced by the seed.
  EXPECT_EQ(file("Seed.txt"), a.seedOption == 2 ? "4711\n" : "earlier");
}

// -2 checks that the sign counts, 1 and 3 that only the exact value 2 writes the seed.
INSTANTIATE_TEST_SUITE_P(Options, SaveInputsSeedOption, testing::Values(0, 1, 2, 3, -2));

TEST_F(SaveInputs, MissingFolderOneMessageNamingTheFirstFile) {
  const std::string missing = folder + "/missing";
  EXPECT_NE(save(missing, Args{}), 0);
  // Every file fails in a missing folder, yet one message is expected, for the first file written.
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0], (Message{"Error", "Error creating " + velmo_test::pathIn(missing, "MaxMag.txt")}));
}

TEST_F(SaveInputs, OneFileInTheWayTheOthersAreStillWritten) {
  // A folder named like the file: it cannot be created, the call goes on.
  ASSERT_TRUE(std::filesystem::create_directory(folder + "/NameWDS.txt"));
  // A second blocked file: the single message below names NameWDS.txt, so the later failure must
  // stay silent while the return value is still nonzero.
  ASSERT_TRUE(std::filesystem::create_directory(folder + "/Seed.txt"));
  EXPECT_NE(save(folder, Args{}), 0);
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0], (Message{"Error", "Error creating " + velmo_test::pathIn(folder, "NameWDS.txt")}));
  EXPECT_EQ(file("MaxMag.txt"), "3\n");
  EXPECT_EQ(file("NameRun.txt"), "Run A\n");
  EXPECT_EQ(file("NumRandom.txt"), "25\n");
}

// A long folder is written in full up to the platform's path buffer
// (PATH_MAX on POSIX, where 260 characters once cut such folders off); a path
// beyond it is named in one message and creates nothing.
TEST_F(SaveInputs, LongFolderIsWrittenAndOneBeyondThePathBufferIsNamed) {
  // Nested, since one name holds at most 255 characters; the longest file
  // name here is "SystemFailStart.txt".
  const std::size_t fitting = std::min<std::size_t>(300, velmo::kPathBufferSize - 40);
  std::string longFolder = folder;
  while (longFolder.size() < fitting) {
    // The slash is not counted in the min, so the folder can end one character past the target;
    // the spare room covers that.
    longFolder += "/" + std::string(std::min<std::size_t>(100, fitting - longFolder.size()), 'x');
    ASSERT_TRUE(std::filesystem::create_directory(longFolder)) << longFolder;
  }
  EXPECT_EQ(save(longFolder, Args{}), 0);
  EXPECT_TRUE(capture.messages().empty());
  EXPECT_EQ(readFile(velmo_test::pathIn(longFolder, "SystemFailStart.txt")), "2\n");

  // The length comes to exactly kPathBufferSize + 1: the folder, one slash, and as many characters
  // as the buffer has left. This folder is never created.
  const std::string tooLong = longFolder + "/" + std::string(velmo::kPathBufferSize - longFolder.size(), 'y');
  EXPECT_NE(save(tooLong, Args{}), 0);
  // One message after two saves: the first save on the fitting folder added none.
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0],
            (Message{"Error", "Path too long: " + velmo_test::pathIn(tooLong, "MaxMag.txt")}));
}

}  // namespace
