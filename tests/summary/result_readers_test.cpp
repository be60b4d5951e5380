// The result readers: "%i" and "%f" parsing, line counting, the inventory
// record, and the detection of missing, short, unparsable and oversized lines.
#include "summary/result_readers.h"

#include "tests/summary/summary_test_support.h"

namespace velmo {
namespace {

using testing::MessageCapture;
using testing::scratchFolder;
using testing::writeText;

// Writes the five count files that readInventoryCounts needs. Only the text of MaxMag.txt varies,
// so the tests can rely on 10, 2, 12 and 9 for the rest. Each file is truncated first, so a second
// call also restores one that a test removed or spoiled.
void writeInventory(const std::filesystem::path& folder, const char* maxMag) {
  writeText(folder / "NumPipes.txt", "10\n");
  writeText(folder / "NumPumps.txt", "2\n");
  writeText(folder / "NumNodes.txt", "12\n");
  writeText(folder / "NumDemandNodes.txt", "9\n");
  writeText(folder / "MaxMag.txt", maxMag);
}

struct MaxMagCase {
  // Raw file text, so each case decides for itself whether the line has a line end.
  const char* content;
  int expected;
};

class MaxMagForms : public ::testing::TestWithParam<MaxMagCase> {};

// The four other counts are checked too, so a value that lands in the wrong field shows up.
TEST_P(MaxMagForms, ReadWithTheIntegerConversion) {
  const auto folder = scratchFolder("");
  writeInventory(folder, GetParam().content);
  MessageCapture capture;
  InventoryCounts counts;
  ASSERT_TRUE(readInventoryCounts(folder.string().c_str(), counts));
  EXPECT_TRUE(capture.messages().empty());
  EXPECT_EQ(counts.pipeCount, 10);
  EXPECT_EQ(counts.pumpCount, 2);
  EXPECT_EQ(counts.nodeCount, 12);
  EXPECT_EQ(counts.demandNodeCount, 9);
  EXPECT_EQ(counts.maxMag, GetParam().expected);
}

// "%i" takes the base from the prefix: "010" is octal, 1 * 8 + 0 = 8, and "0x10" is hexadecimal, 1
// * 16 + 0 = 16. The last case has leading blanks and no line end, and still reads as 7.
INSTANTIATE_TEST_SUITE_P(Readers, MaxMagForms,
                         ::testing::Values(MaxMagCase{"3\n", 3}, MaxMagCase{"010\n", 8}, MaxMagCase{"0x10\n", 16},
                                           MaxMagCase{"  7", 7}));

TEST(InventoryRecord, FailedReadKeepsTheLastCompleteRecord) {
  // The record outlives a single call, so counts read by an earlier test would otherwise show up
  // here.
  resetInventoryRecord();
  const auto folder = scratchFolder("");
  writeInventory(folder, "4\n");
  std::filesystem::remove(folder / "NumPumps.txt");
  MessageCapture capture;
  // Starting from ones makes the zeros expected below meaningful: the failed call must overwrite
  // the caller's counts with the empty record.
  InventoryCounts counts{1, 1, 1, 1, 1};
  EXPECT_FALSE(readInventoryCounts(folder.string().c_str(), counts));
  // Only the missing file is reported: the later three are not opened.
  ASSERT_EQ(capture.texts(), std::vector<std::string>{"Error opening NumPumps.txt"});
  EXPECT_EQ(capture.messages()[0].caption, "Error");
  // NumPipes.txt held a readable 10, but a partly read inventory is not handed out.
  EXPECT_EQ(counts.pipeCount, 0);
  EXPECT_EQ(counts.maxMag, 0);

  writeInventory(folder, "4\n");
  ASSERT_TRUE(readInventoryCounts(folder.string().c_str(), counts));
  EXPECT_EQ(lastInventoryCounts().maxMag, 4);

  // An unparsable or negative count is reported and leaves the record as it was.
  capture.clear();
  writeText(folder / "NumNodes.txt", "many\n");
  // A valid 7 beside the broken node count: if any part of this failed read were kept, maxMag
  // would no longer be 4.
  writeText(folder / "MaxMag.txt", "7\n");
  EXPECT_FALSE(readInventoryCounts(folder.string().c_str(), counts));
  writeText(folder / "NumNodes.txt", "12\n");
  // "-1" parses as an integer and is refused for its sign, with the same message as text that does
  // not parse.
  writeText(folder / "MaxMag.txt", "-1\n");
  EXPECT_FALSE(readInventoryCounts(folder.string().c_str(), counts));
  EXPECT_EQ(capture.texts(), (std::vector<std::string>{"Error reading NumNodes.txt at line 1",
                                                       "Error reading MaxMag.txt at line 1"}));
  // Still the values of the last complete read, neither 7 nor -1.
  EXPECT_EQ(counts.maxMag, 4);
  EXPECT_EQ(counts.pipeCount, 10);
  // Leaves an empty record for whichever test runs next.
  resetInventoryRecord();
}

TEST(CountLines, CountsLineEndsOnly) {
  const auto folder = scratchFolder("");
  // Three rows but only two line ends, so the expected count is 2.
  writeText(folder / "StressMags.txt", "1 \t0 \t0 \t0\n2 \t0 \t0 \t0\n3 \t0 \t0 \t0");
  writeText(folder / "FailedSims.txt", "");
  MessageCapture capture;
  int count = -1;
  EXPECT_TRUE(countLines(folder.string().c_str(), "StressMags.txt", count));
  EXPECT_EQ(count, 2);
  // An empty file is a valid result with no lines; only a file that cannot be opened is an error.
  EXPECT_TRUE(countLines(folder.string().c_str(), "FailedSims.txt", count));
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(countLines(folder.string().c_str(), "AffectedVolP.txt", count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(capture.texts(), std::vector<std::string>{"Error opening AffectedVolP.txt"});
}

TEST(Columns, ParseEachLineWithItsConversion) {
  const auto folder = scratchFolder("");
  // "010" is octal here as well and gives 8, and the carriage return after -5 must not spoil the
  // line.
  writeText(folder / "FailureDur_pressure.txt", "3600\n010\n-5\r\n");
  writeText(folder / "AffectedVolP.txt", "12.5000\n0.0000\n");
  writeText(folder / "StressMags.txt", "2 \t0 \t0 \t0\n1 \t2 \t3 \t4\n");
  MessageCapture capture;
  std::vector<int> ints;
  ASSERT_TRUE(readIntColumn(folder.string().c_str(), "FailureDur_pressure.txt", 3, ints));
  EXPECT_EQ(ints, (std::vector<int>{3600, 8, -5}));
  std::vector<float> floats;
  ASSERT_TRUE(readFloatColumn(folder.string().c_str(), "AffectedVolP.txt", 2, floats));
  // Exact comparison works because 12.5 and 0 have exact binary representations.
  EXPECT_EQ(floats, (std::vector<float>{12.5f, 0.0f}));
  // Asking for no lines succeeds and drops the two values left from the call before, although the
  // file has rows.
  ASSERT_TRUE(readFloatColumn(folder.string().c_str(), "AffectedVolP.txt", 0, floats));
  EXPECT_TRUE(floats.empty());
  for (int column = 1; column <= 4; ++column) {
    ASSERT_TRUE(readStressMagColumn(folder.string().c_str(), 2, column, ints));
    // The second row is 1 2 3 4, so its value equals the column number; the first row is 2
    // followed by zeros. Column 3, for example, gives {0, 3}.
    EXPECT_EQ(ints, (std::vector<int>{column == 1 ? 2 : 0, column})) << "column " << column;
  }
  EXPECT_TRUE(capture.messages().empty());
}

TEST(StatusMatrix, RowsOfSingleDigitStatuses) {
  const auto folder = scratchFolder("");
  // Each digit is followed by a tab, the last one included, and the second row ends in CR LF.
  writeText(folder / "FailureStatus_pipes.txt", "1\t0\t0\t\n0\t1\t0\t\r\n0\t0\t1\t\n");
  writeText(folder / "FailureStatus_pumps.txt", "\n\n");
  MessageCapture capture;
  std::vector<std::vector<int>> rows;
  ASSERT_TRUE(readStatusMatrix(folder.string().c_str(), "FailureStatus_pipes.txt", 3, 3, rows));
  EXPECT_EQ(rows, (std::vector<std::vector<int>>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  // No elements: every row is a line end alone.
  ASSERT_TRUE(readStatusMatrix(folder.string().c_str(), "FailureStatus_pumps.txt", 2, 0, rows));
  EXPECT_EQ(rows, (std::vector<std::vector<int>>{{}, {}}));
  EXPECT_TRUE(capture.messages().empty());
}

// Every reader detects a short file, a line that does not parse and a line
// longer than its buffer, reports the file and line once, and hands out nothing.
struct ReadErrorCase {
  // Becomes the end of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  // Also selects the reader, see runReader.
  const char* file;
  // nullptr means that the file is not created at all.
  const char* content;
  // Lines asked of the reader, which may be more than the content has.
  int lines;
  const char* message;
};

class ReadErrors : public ::testing::TestWithParam<ReadErrorCase> {};

// Picks the reader by file name and returns true if it succeeded or left values behind, so a
// correct failure gives false. Each vector starts with a 7, which shows whether the reader really
// emptied it.
bool runReader(const char* folder, const ReadErrorCase& c) {
  const std::string file = c.file;
  if (file == "StressMags.txt") {
    std::vector<int> values{7};
    const bool ok = readStressMagColumn(folder, c.lines, 1, values);
    return ok || !values.empty();
  }
  // rfind with position 0 is a prefix test; it matches the pipe and the pump file, both read with
  // three elements per row.
  if (file.rfind("FailureStatus_p", 0) == 0) {
    std::vector<std::vector<int>> rows{{7}};
    const bool ok = readStatusMatrix(folder, c.file, c.lines, 3, rows);
    return ok || !rows.empty();
  }
  if (file.rfind("Affected", 0) == 0) {
    std::vector<float> values{7.0f};
    const bool ok = readFloatColumn(folder, c.file, c.lines, values);
    return ok || !values.empty();
  }
  std::vector<int> values{7};
  const bool ok = readIntColumn(folder, c.file, c.lines, values);
  return ok || !values.empty();
}

TEST_P(ReadErrors, ReportedOnceWithFileAndLine) {
  const ReadErrorCase& c = GetParam();
  const auto folder = scratchFolder("");
  // scratchFolder has just emptied the folder, so without this write the file is certain to be
  // missing.
  if (c.content != nullptr) writeText(folder / c.file, c.content);
  MessageCapture capture;
  EXPECT_FALSE(runReader(folder.string().c_str(), c));
  ASSERT_EQ(capture.texts(), std::vector<std::string>{c.message});
  EXPECT_EQ(capture.messages()[0].caption, "Error");
}

// The test case keeps only the pointer from c_str(), so the string has to live at namespace scope
// for as long as the tests run.
const std::string kLongLine = std::string(99, '1') + "\n";

INSTANTIATE_TEST_SUITE_P(
    Readers, ReadErrors,
    ::testing::Values(
        ReadErrorCase{"Missing", "FailedSims.txt", nullptr, 2, "Error opening FailedSims.txt"},
        ReadErrorCase{"ShortFile", "FailedSims.txt", "0\n1\n", 3, "Error reading FailedSims.txt at line 3"},
        ReadErrorCase{"Unparsable", "AffectedVolP.txt", "1.0\nabc\n3.0\n", 3,
                      "Error reading AffectedVolP.txt at line 2"},
        ReadErrorCase{"EmptyLine", "FailureDur_quality.txt", "1\n\n3\n", 3,
                      "Error reading FailureDur_quality.txt at line 2"},
        ReadErrorCase{"LongerThanBuffer", "FailureDur_pressure.txt", kLongLine.c_str(), 1,
                      "Error reading FailureDur_pressure.txt at line 1"},
        ReadErrorCase{"StressMagsMissingField", "StressMags.txt", "0 \t0 \t0 \t0\n1 \t0 \t0\n", 2,
                      "Error reading StressMags.txt at line 2"},
        ReadErrorCase{"StatusValueTooLong", "FailureStatus_pipes.txt", "0\t0\t0\t\n10\t0\t0\t\n", 2,
                      "Error reading FailureStatus_pipes.txt at line 2"},
        ReadErrorCase{"StatusRowTooShort", "FailureStatus_pipes.txt", "1\t0\t\n", 1,
                      "Error reading FailureStatus_pipes.txt at line 1"},
        ReadErrorCase{"StatusRowsMissing", "FailureStatus_pumps.txt", "1\t0\t0\t\n", 2,
                      "Error reading FailureStatus_pumps.txt at line 2"}),
    [](const ::testing::TestParamInfo<ReadErrorCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmo
