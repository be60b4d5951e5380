// The preparation pass on the fake toolkit: classification, inventory
// files, limits, unit conversion, and every failure with its message.
#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>

#include <string>
#include <vector>

#include "preparation/network_inventory.h"
#include "velmo_test_support.h"

namespace {

using velmo::NetworkInventory;
using velmo_test::FakeToolkitScope;
using velmo_test::Message;
using velmo_test::MessageCapture;
using velmo_test::readFile;

const char* kInventoryFiles[] = {"PipeIDs.txt",  "PumpIDs.txt",       "NumPipes.txt",   "NumPumps.txt",
                                 "NodeIDs.txt",  "NumNodes.txt",      "NumDemandNodes.txt",
                                 "DemandNodeIDs.txt"};

// Gives each test its own results folder and a bound toolkit. The fake is a member, so it is in
// place before SetUp binds and is destroyed only after TearDown has released the binding.
class PreparationPass : public testing::Test {
 protected:
  void SetUp() override {
    folder = velmo_test::makeTempFolder();
    // A failed ASSERT in SetUp keeps the test body from running, so no test works with an empty
    // folder path or an unbound toolkit.
    ASSERT_FALSE(folder.empty());
    ASSERT_EQ(velmo::bindToolkit(toolkit, velmo::ToolkitSet::Analysis, true), velmo::BindResult::Bound);
  }
  void TearDown() override { velmo::releaseToolkit(toolkit); }

  // The defaults make a full pass: files written, no limits (null) and a duration of 3 hours.
  // limPressure and inventory are the fixture's own members and are changed by the call, so a test
  // sets limPressure before calling and reads both afterwards.
  bool prepare(bool writeFiles = true, const velmo::InventoryLimits* limits = nullptr, int hours = 3) {
    return velmo::prepareNetwork(toolkit, FAKE_TOOLKIT_NETWORK, report().c_str(), folder.c_str(), hours, writeFiles,
                                 limits, limPressure, inventory);
  }
  std::string file(const char* name) const { return readFile(folder + "/" + name); }
  std::string report() const { return folder + "/report.txt"; }

  // Keep this ahead of toolkit: members are built in this order and destroyed in reverse.
  FakeToolkitScope fake;
  MessageCapture capture;
  velmo::ToolkitBinding toolkit;
  std::string folder;
  float limPressure = 20.0f;
  NetworkInventory inventory;
};

TEST_F(PreparationPass, StandardNetworkInventoryAndFiles) {
  ASSERT_TRUE(prepare());
  EXPECT_TRUE(capture.messages().empty());
  EXPECT_EQ(inventory.nodeCount, 6);
  EXPECT_EQ(inventory.linkCount, 6);
  // Entry i holds the type of link i + 1, as toolkit numbers start at 1. Type 1 stands at entries
  // 0, 2 and 4, which gives pipeLinks 1, 3 and 5; the single type 2 at entry 1 gives pump link 2.
  EXPECT_EQ(inventory.linkType, (std::vector<int>{1, 2, 1, 0, 1, 3}));
  EXPECT_EQ(inventory.pipeCount, 3);
  EXPECT_EQ(inventory.pipeLinks, (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(inventory.pumpCount, 1);
  EXPECT_EQ(inventory.pumpLinks, (std::vector<int>{2}));
  EXPECT_EQ(inventory.nodeIndices, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  // Exact comparison works because these demands have an exact float form.
  EXPECT_EQ(inventory.nodeBaseDemand, (std::vector<float>{10.0f, 5.0f, 0.0f, 2.5f, -1.0f, 0.0f}));
  // Base demand 0.0 and below (J3, J5, R1) are not demand nodes.
  EXPECT_EQ(inventory.demandNodeCount, 3);
  EXPECT_EQ(inventory.demandNodes, (std::vector<int>{1, 2, 4}));
  // Runs parallel to demandNodes: entry 2 is node 4 with demand 2.5, taken from entry 3 of
  // nodeBaseDemand.
  EXPECT_EQ(inventory.demandNodeBaseDemand, (std::vector<float>{10.0f, 5.0f, 2.5f}));
  EXPECT_EQ(inventory.flowUnits, 5);
  EXPECT_EQ(inventory.flowUnitFactor, 1.0f);
  ASSERT_EQ(inventory.controlCount, 2);
  // The size is asserted before the entries are read, so a short vector ends the test instead of
  // being indexed past its end.
  ASSERT_EQ(inventory.controls.size(), 2u);
  EXPECT_EQ(inventory.controls[0].type, 0);
  // Link and node numbers inside a control count from 1 too: link 2 is the pump in pumpLinks, and
  // node 4 is J4.
  EXPECT_EQ(inventory.controls[0].linkIndex, 2);
  EXPECT_EQ(inventory.controls[0].setting, 1.0f);
  EXPECT_EQ(inventory.controls[0].nodeIndex, 4);
  EXPECT_EQ(inventory.controls[0].level, 30.0f);
  EXPECT_EQ(inventory.controls[1].type, 1);
  EXPECT_EQ(inventory.controls[1].setting, 0.0f);
  EXPECT_EQ(inventory.controls[1].level, 45.0f);

  // Each ID ends with a newline, the last one included, and the count files hold one number and a
  // newline.
  EXPECT_EQ(file("PipeIDs.txt"), "P1\nP2\nP3\n");  // CV1 is not a pipe, V1 a valve
  EXPECT_EQ(file("PumpIDs.txt"), "PU1\n");
  EXPECT_EQ(file("NumPipes.txt"), "3\n");
  EXPECT_EQ(file("NumPumps.txt"), "1\n");
  EXPECT_EQ(file("NodeIDs.txt"), "J1\nJ2\nJ3\nJ4\nJ5\nR1\n");
  EXPECT_EQ(file("NumNodes.txt"), "6\n");
  EXPECT_EQ(file("NumDemandNodes.txt"), "3\n");
  EXPECT_EQ(file("DemandNodeIDs.txt"), "J1\nJ2\nJ4\n");

  // Opened with the report file and no output file, duration set in
  // seconds, closed at the end.
  const std::string open = "ENopen(\"" + std::string(FAKE_TOOLKIT_NETWORK) + "\",\"" + report() + "\",\"\")";
  // The result is a position in the log, so 0 means that ENopen was the very first call; the
  // checks below accept any position from 0 up.
  EXPECT_EQ(FakeToolkit_findLog(open.c_str(), 0), 0);
  // 3 hours times 3600 is 10800 seconds.
  EXPECT_GE(FakeToolkit_findLog("ENsettimeparam(0,10800)", 0), 0);
  EXPECT_STREQ(FakeToolkit_logEntry(FakeToolkit_logSize() - 1), "ENclose()");
  EXPECT_EQ(FakeToolkit_callCount("ENclose"), 1);
  EXPECT_EQ(FakeToolkit_isOpen(), 0);
}

struct VariantCase {
  // Used as the test name suffix, so it must be unique and made of letters and digits.
  const char* label;
  int variant;
  const char* pipeIds;
  const char* numPipes;
  const char* pumpIds;
  const char* numPumps;
  int controlCount;
};

// PreparationPass already derives from testing::Test, so only WithParamInterface is added;
// TestWithParam would bring in a second Test base.
class PreparationVariant : public PreparationPass, public testing::WithParamInterface<VariantCase> {};

TEST_P(PreparationVariant, EmptyListsGiveEmptyFilesAndZeroCounts) {
  const VariantCase& c = GetParam();
  // Has to come before prepare(), which reads the network from the fake.
  FakeToolkit_setVariant(c.variant);
  ASSERT_TRUE(prepare());
  EXPECT_EQ(file("PipeIDs.txt"), c.pipeIds);
  EXPECT_EQ(file("NumPipes.txt"), c.numPipes);
  EXPECT_EQ(file("PumpIDs.txt"), c.pumpIds);
  EXPECT_EQ(file("NumPumps.txt"), c.numPumps);
  EXPECT_EQ(inventory.controlCount, c.controlCount);
  EXPECT_EQ(static_cast<int>(inventory.controls.size()), c.controlCount);
  // Lists and counts are separate members, so an empty list must go with a count of 0 and not with
  // a value left unset.
  EXPECT_EQ(static_cast<int>(inventory.pipeLinks.size()), inventory.pipeCount);
  EXPECT_EQ(static_cast<int>(inventory.pumpLinks.size()), inventory.pumpCount);
}

INSTANTIATE_TEST_SUITE_P(Variants, PreparationVariant,
                         testing::Values(VariantCase{"NoPumps", FAKE_TOOLKIT_NO_PUMPS, "P1\nP2\nP3\n", "3\n", "", "0\n", 0},
                                         VariantCase{"NoPipes", FAKE_TOOLKIT_NO_PIPES, "", "0\n", "PU1\n", "1\n", 2}),
                         [](const testing::TestParamInfo<VariantCase>& info) { return info.param.label; });

TEST_F(PreparationPass, WithoutWriteFilesNothingIsCreatedOrTouched) {
  // A file planted with other content shows that the pass leaves existing files alone, which a
  // check for new files could not show.
  const std::string kept = folder + "/NumPipes.txt";
  std::FILE* f = std::fopen(kept.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("old", f);
  std::fclose(f);
  ASSERT_TRUE(prepare(false));
  EXPECT_EQ(inventory.pipeCount, 3);
  EXPECT_EQ(inventory.demandNodes, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(readFile(kept), "old");
  for (const char* name : kInventoryFiles) {
    // This one exists because the test made it; its content was checked above.
    if (std::string(name) != "NumPipes.txt") {
      EXPECT_FALSE(velmo_test::fileExists(folder + "/" + name)) << name;
    }
  }
  // IDs are fetched only for the files, so a pass without files makes no ENgetlinkid call, though
  // the counts and lists are still filled.
  EXPECT_EQ(FakeToolkit_callCount("ENgetlinkid"), 0);
}

// Flow units: the factor table and the metres-to-psi rule for US units.
struct UnitsCase {
  int code;
  float factor;
  // True for codes 0 to 4, where limPressure is converted in place; codes 5 to 9 leave it as it
  // was.
  bool toPsi;
};

void PrintTo(const UnitsCase& c, std::ostream* os) { *os << "units code " << c.code; }

class PreparationUnits : public PreparationPass, public testing::WithParamInterface<UnitsCase> {};

TEST_P(PreparationUnits, FactorAndPressureUnit) {
  const UnitsCase& c = GetParam();
  FakeToolkit_setFlowUnits(c.code);
  limPressure = 17.3f;
  ASSERT_TRUE(prepare(false));
  EXPECT_EQ(inventory.flowUnits, c.code);
  EXPECT_EQ(inventory.flowUnitFactor, c.factor);
  // The stored factor and the free function must agree, so both are held against the same table.
  EXPECT_EQ(velmo::flowUnitFactor(c.code), c.factor);
  // The float is widened first, multiplied as double and rounded once at the end, because the
  // comparison is exact: 17.3f becomes 24.6000843f.
  const float expected = c.toPsi ? static_cast<float>(static_cast<double>(17.3f) * 1.42197020632) : 17.3f;
  EXPECT_EQ(limPressure, expected);
}

// Each factor is the number of litres per second in one unit of flow, so code 5 has 1 and code 6,
// litres per minute, has 1/60.
INSTANTIATE_TEST_SUITE_P(Codes, PreparationUnits,
                         testing::Values(UnitsCase{0, 28.3168f, true}, UnitsCase{1, 0.06309017f, true},
                                         UnitsCase{2, 43.81262f, true}, UnitsCase{3, 52.61678f, true},
                                         UnitsCase{4, 14.27641f, true}, UnitsCase{5, 1.0f, false},
                                         UnitsCase{6, 0.016666668f, false}, UnitsCase{7, 11.574074f, false},
                                         UnitsCase{8, 0.2777778f, false}, UnitsCase{9, 0.011574074f, false}));

// Values where float arithmetic, or a shorter constant, would round
// differently from the double product rounded back to float.
TEST_F(PreparationPass, PsiConversionIsTheDoubleProductRoundedToFloat) {
  FakeToolkit_setFlowUnits(1);
  const float cases[][2] = {{0.01f, 0.0142197013f}, {0.11f, 0.156416729f}, {17.3f, 24.6000843f}, {20.0f, 28.4394035f}};
  for (const auto& c : cases) {
    // Set anew in each round, because the pass overwrites it with the psi value; otherwise the
    // next round would convert a converted pressure. The same binding serves all four passes.
    limPressure = c[0];
    ASSERT_TRUE(prepare(false));
    EXPECT_EQ(limPressure, c[1]) << c[0];
  }
}

// -1 and 10 are the first codes outside the table of 0 to 9.
TEST(FlowUnitFactor, UnknownCodesGiveZero) {
  EXPECT_EQ(velmo::flowUnitFactor(-1), 0.0f);
  EXPECT_EQ(velmo::flowUnitFactor(10), 0.0f);
}

TEST(StressElementCount, ListLengthOfEachMode) {
  // Only the counts are set and the lists stay empty, so the function must take its result from
  // the counts.
  NetworkInventory inv;
  inv.pipeCount = 7;
  inv.pumpCount = 2;
  inv.demandNodeCount = 5;
  inv.nodeCount = 9;
  // The index is the mode: 1 pipes, 2 pumps, 3 demand nodes, 4 all nodes. The four counts differ,
  // so a mix-up shows; modes outside 1 to 4 give 0.
  const int expected[] = {0, 7, 2, 5, 9, 0};
  for (int mode = 0; mode <= 5; ++mode) EXPECT_EQ(velmo::stressElementCount(inv, mode), expected[mode]) << mode;
  EXPECT_EQ(velmo::stressElementCount(inv, -3), 0);
}

// Limits: a count equal to its limit passes, one more fails with both.
struct LimitCase {
  int nodeLimit, linkLimit;
  const char* message;  // nullptr: passes
  int countCalls;       // ENgetcount calls made
};

void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << "node limit " << c.nodeLimit << ", link limit " << c.linkLimit;
}

class PreparationLimits : public PreparationPass, public testing::WithParamInterface<LimitCase> {};

TEST_P(PreparationLimits, CountAgainstLimit) {
  const LimitCase& c = GetParam();
  const velmo::InventoryLimits limits{c.nodeLimit, c.linkLimit};
  const bool passed = prepare(true, &limits);
  EXPECT_EQ(passed, c.message == nullptr);
  if (c.message) {
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.messages()[0], (Message{"Error", c.message}));
    // The limits are checked before the first file is created, so a network that is too large
    // leaves no files.
    EXPECT_FALSE(velmo_test::fileExists(folder + "/PipeIDs.txt"));
  } else {
    EXPECT_TRUE(capture.messages().empty());
  }
  EXPECT_EQ(FakeToolkit_callCount("ENgetcount"), c.countCalls);
  // Holds on both paths: the network is already open when a limit is tested, so a refusal has to
  // close it as well.
  EXPECT_EQ(FakeToolkit_callCount("ENclose"), 1);
  EXPECT_EQ(FakeToolkit_isOpen(), 0);
}

// Nodes are tested as soon as they are counted: with {5, 6}, 6 > 5 stops the pass after one
// ENgetcount, and {6, 5} stops it after the second. A limit of 0 is a real limit that refuses this
// network; no limit is expressed by a null pointer.
INSTANTIATE_TEST_SUITE_P(
    Limits, PreparationLimits,
    // A full pass counts nodes, links, controls and rules.
    testing::Values(LimitCase{6, 6, nullptr, 4}, LimitCase{1000, 1000, nullptr, 4},
                    LimitCase{5, 6, "Number of nodes in input file (6) exceeds Velmo Tool limit (5)", 1},
                    LimitCase{6, 5, "Number of links in input file (6) exceeds Velmo Tool limit (5)", 2},
                    LimitCase{0, 0, "Number of nodes in input file (6) exceeds Velmo Tool limit (0)", 1}));

// Every tested toolkit call: the nth call fails with a code; the pass shows
// one message, closes the network where it was open, and keeps the files
// written before the failure.
struct FailureCase {
  const char* function;
  int nth, code;
  const char* message;
  int closeCalls;
  // The files come between the second and third ENgetcount, so failures from the third on find
  // DemandNodeIDs.txt written.
  const char* lastFileWritten;  // nullptr: none
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.function << " call " << c.nth << " returns " << c.code;
}

class PreparationFailure : public PreparationPass, public testing::WithParamInterface<FailureCase> {};

TEST_P(PreparationFailure, MessageCloseAndFilesKept) {
  const FailureCase& c = GetParam();
  // Planted after SetUp has bound the toolkit and before the pass, so nth counts the calls of this
  // pass.
  FakeToolkit_failCall(c.function, c.nth, c.code, 0);
  limPressure = 10.0f;
  EXPECT_FALSE(prepare());
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0], (Message{"Error", c.message}));
  // 0 only where ENopen failed. A failing ENclose makes the pass return false although its files
  // are complete.
  EXPECT_EQ(FakeToolkit_callCount("ENclose"), c.closeCalls);
  if (c.lastFileWritten) {
    EXPECT_TRUE(velmo_test::fileExists(folder + "/" + c.lastFileWritten));
  } else {
    // PipeIDs.txt is the first file created, so its absence stands for all of them.
    EXPECT_FALSE(velmo_test::fileExists(folder + "/PipeIDs.txt"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, PreparationFailure,
    testing::Values(FailureCase{"ENopen", 1, 302, "errcode 302 in ENopen", 0, nullptr},
                    FailureCase{"ENopen", 1, 200, "errcode 200 in ENopen", 0, nullptr},
                    FailureCase{"ENgetcount", 1, 102, "Error 102 in ENgetcount", 1, nullptr},
                    FailureCase{"ENgetcount", 2, 251, "Error 251 in ENgetcount", 1, nullptr},
                    FailureCase{"ENgetcount", 3, 251, "Error 251 in ENgetcount", 1, "DemandNodeIDs.txt"},
                    // A warning code is a failure too.
                    FailureCase{"ENgetcount", 1, 6, "Error 6 in ENgetcount", 1, nullptr},
                    FailureCase{"ENsettimeparam", 1, 202, "Error 202 in ENsettimeparam", 1, "DemandNodeIDs.txt"},
                    FailureCase{"ENgetflowunits", 1, 102, "Error 102 in ENgetflowunits", 1, "DemandNodeIDs.txt"},
                    FailureCase{"ENclose", 1, 102, "Error 102 in ENclose", 1, "DemandNodeIDs.txt"}));

TEST_F(PreparationPass, ElementQueryResultsAreIgnored) {
  // The final 1 makes the failure last beyond the nth call, so all three pipe IDs come back empty.
  // Their lines are still written, which keeps the file at three lines.
  FakeToolkit_failCall("ENgetlinkid", 1, 204, 1);
  FakeToolkit_failCall("ENgetcontrol", 1, 241, 1);
  EXPECT_TRUE(prepare());
  EXPECT_TRUE(capture.messages().empty());
  EXPECT_EQ(file("PipeIDs.txt"), "\n\n\n");  // the IDs could not be read
  // The number comes from ENgetcount, so it stays 2 even though the controls could not be read.
  EXPECT_EQ(inventory.controlCount, 2);
}

TEST_F(PreparationPass, MissingNetworkFileIsTheToolkitOpenCode) {
  // Called directly because prepare() has the network path built in.
  EXPECT_FALSE(velmo::prepareNetwork(toolkit, (folder + "/missing.inp").c_str(), report().c_str(), folder.c_str(),
                                     3, true, nullptr, limPressure, inventory));
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0], (Message{"Error", "errcode 302 in ENopen"}));
  EXPECT_EQ(FakeToolkit_callCount("ENclose"), 0);
}

TEST_F(PreparationPass, MissingResultsFolderNamesTheFileAndFails) {
  // The pass does not create the results folder, so it fails at its first file, PipeIDs.txt, with
  // the network already open.
  const std::string missing = folder + "/missing";
  EXPECT_FALSE(velmo::prepareNetwork(toolkit, FAKE_TOOLKIT_NETWORK, report().c_str(), missing.c_str(), 3, true,
                                     nullptr, limPressure, inventory));
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0], (Message{"Error", "Error creating " + velmo_test::pathIn(missing, "PipeIDs.txt")}));
  EXPECT_EQ(FakeToolkit_isOpen(), 0);
}

TEST_F(PreparationPass, OneFileThatCannotBeCreatedStopsThePass) {
  // A folder in the way of "NodeIDs.txt": the files before it are written,
  // the pass fails naming it, the network is closed.
  ASSERT_TRUE(std::filesystem::create_directory(folder + "/NodeIDs.txt"));
  EXPECT_FALSE(prepare());
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0], (Message{"Error", "Error creating " + velmo_test::pathIn(folder, "NodeIDs.txt")}));
  EXPECT_EQ(file("NumPumps.txt"), "1\n");
  // The pass stops at the first file it cannot create and does not go on to the later ones.
  EXPECT_FALSE(velmo_test::fileExists(folder + "/DemandNodeIDs.txt"));
  EXPECT_EQ(FakeToolkit_callCount("ENclose"), 1);
  EXPECT_EQ(FakeToolkit_isOpen(), 0);
}

}  // namespace
