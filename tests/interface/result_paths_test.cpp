// Paths in the results folder: folder, separator and name in the platform's
// path buffer (260 characters on Windows, PATH_MAX on POSIX); a path that
// does not fit is never cut and used.
#include <gtest/gtest.h>

#include <ostream>

#include <dirent.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "interface/platform/result_paths.h"
#include "velmo_test_support.h"

namespace {

std::string makeTempDir() { return velmo_test::makeTempFolder(); }

int entriesIn(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return -1;
  int n = 0;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") ++n;
  }
  closedir(d);
  return n;
}

// Folder lengths relative to the longest that fits with "Complete.txt"
// (12 characters and the separator).
struct PathCase {
  int fromLongest;
  bool fits;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << "longest folder " << std::showpos << c.fromLongest; }

class ResultPathLength : public testing::TestWithParam<PathCase> {};

TEST_P(ResultPathLength, FitsUpToTheBufferLessOne) {
  const PathCase c = GetParam();
  const int longest = velmo::kPathBufferSize - 1 - 1 - 12;
  const std::string folder(static_cast<std::size_t>(std::max(0, longest + c.fromLongest)), 'f');
  const std::string name = "Complete.txt";
  const velmo::ResultPath path = velmo::resultPath(folder.c_str(), name.c_str());
  EXPECT_EQ(path.fits, c.fits);
  if (c.fits) {
    EXPECT_EQ(std::string(path.text), velmo_test::pathIn(folder, name));
  } else {
    EXPECT_STREQ(path.text, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, ResultPathLength,
                         testing::Values(PathCase{-100000, true}, PathCase{-200, true}, PathCase{0, true},
                                         PathCase{1, false}, PathCase{150, false}));

TEST(ResultPath, NullArgumentsDoNotFit) {
  EXPECT_FALSE(velmo::resultPath(nullptr, "a.txt").fits);
  EXPECT_FALSE(velmo::resultPath("/tmp", nullptr).fits);
}

TEST(OpenResultFile, WritesAndReadsInTheFolder) {
  const std::string dir = makeTempDir();
  ASSERT_FALSE(dir.empty());
  std::FILE* f = velmo::openResultFile(dir.c_str(), "NumPipes.txt", "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "%i\n", 3);
  ASSERT_EQ(std::fclose(f), 0);
  f = velmo::openResultFile(dir.c_str(), "NumPipes.txt", "r");
  ASSERT_NE(f, nullptr);
  int value = 0;
  EXPECT_EQ(std::fscanf(f, "%i", &value), 1);
  EXPECT_EQ(value, 3);
  std::fclose(f);
  EXPECT_EQ(velmo::openResultFile((dir + "/missing").c_str(), "NumPipes.txt", "w"), nullptr);
}

TEST(OpenResultFile, TooLongPathCreatesNothingAtTheCutPath) {
  // A real folder whose path leaves room for part of the file name only: a
  // path cut at the buffer's end would name a file in it ("Complete.t...").
  const std::size_t limit = velmo::kPathBufferSize - 1;
  std::string folder = makeTempDir();
  ASSERT_FALSE(folder.empty());
  const std::string top = folder;
  while (folder.size() + 2 < limit - 9) {
    folder += "/" + std::string(std::min<std::size_t>(200, limit - 9 - folder.size() - 1), 'd');
    ASSERT_TRUE(std::filesystem::create_directory(folder)) << folder;
  }
  ASSERT_LT(folder.size() + 1, limit);
  ASSERT_GT(folder.size() + 1 + 12, limit);
  EXPECT_EQ(velmo::openResultFile(folder.c_str(), "Complete.txt", "w"), nullptr);
  EXPECT_EQ(entriesIn(folder), 0);
}

}  // namespace
