// Velmo_TestRun and the preparation pass on our own engine (libepanet2),
// with small fixture networks of ours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface/velmocode.h"
#include "preparation/network_inventory.h"
#include "velmo_test_support.h"

namespace {

using velmo_test::Message;
using velmo_test::MessageCapture;

// The two strings are joined at compile time, so VELMO_FIXTURES_DIR must expand to a string
// literal; a variable would not compile here.
const std::string kFixtures = VELMO_FIXTURES_DIR "/preparation/";

// Members are built before SetUp runs, so the toolkit path is set and messages are captured before
// a test makes its first call. They go in reverse order, so the capture ends before the path is
// given back.
class OnEngine : public testing::Test {
 protected:
  void SetUp() override {
    folder = velmo_test::makeTempFolder();
    ASSERT_FALSE(folder.empty());
  }
  std::string report() const { return folder + "/report.txt"; }
  std::string file(const char* name) const { return velmo_test::readFile(folder + "/" + name); }

  velmo_test::ToolkitPathScope engine{VELMO_ENGINE_PATH};
  MessageCapture capture;
  std::string folder;
};

TEST_F(OnEngine, TestRunPassesOnAValidNetwork) {
  const std::string network = kFixtures + "inventory_gpm.inp";
  EXPECT_EQ(Velmo_TestRun(network.c_str(), nullptr, report().c_str()), 0);
  EXPECT_TRUE(capture.messages().empty());
}

// The code that ENopen returned goes into the text, while the result is 2 for the failed open. The
// size is asserted first because the next line indexes the list.
TEST_F(OnEngine, TestRunReportsTheOpenCodeOfABadFile) {
  const std::string network = kFixtures + "bad_section.inp";
  EXPECT_EQ(Velmo_TestRun(network.c_str(), nullptr, report().c_str()), 2);
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0], (Message{"Error", "Error 200 in ENopen."}));
}

// The path lies in the fresh folder, so the file cannot exist. The result is 2 as for a bad file;
// only the code in the message, 302 instead of 200, tells the two apart.
TEST_F(OnEngine, TestRunWithAMissingFile) {
  const std::string network = folder + "/missing.inp";
  EXPECT_EQ(Velmo_TestRun(network.c_str(), nullptr, report().c_str()), 2);
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0], (Message{"Error", "Error 302 in ENopen."}));
}

TEST_F(OnEngine, InventoryOfTheFixture) {
  velmo::ToolkitBinding toolkit;
  ASSERT_EQ(velmo::bindToolkit(toolkit, velmo::ToolkitSet::Analysis, true), velmo::BindResult::Bound);
  velmo::NetworkInventory inv;
  float limPressure = 20.0f;
  const std::string network = kFixtures + "inventory_gpm.inp";
  ASSERT_TRUE(velmo::prepareNetwork(toolkit, network.c_str(), report().c_str(), folder.c_str(), 5, true, nullptr,
                                    limPressure, inv));
  EXPECT_TRUE(capture.messages().empty());
  EXPECT_EQ(inv.nodeCount, 9);
  EXPECT_EQ(inv.linkCount, 8);
  // Entry 0 is link 1, since toolkit indices start at 1. Link 3 has type 0, a pipe with a check
  // valve, and is therefore absent from pipeLinks below; link 8 is a valve and is in neither list.
  EXPECT_EQ(inv.linkType, (std::vector<int>{1, 1, 0, 1, 1, 1, 2, 3}));
  EXPECT_EQ(inv.pipeLinks, (std::vector<int>{1, 2, 4, 5, 6}));
  EXPECT_EQ(inv.pumpLinks, (std::vector<int>{7}));
  // Node 3 has no place here. The base demands run parallel to this list: the third value, 75,
  // belongs to node 4.
  EXPECT_EQ(inv.demandNodes, (std::vector<int>{1, 2, 4, 5}));
  EXPECT_EQ(inv.demandNodeBaseDemand, (std::vector<float>{100.0f, 50.0f, 75.0f, 25.0f}));
  EXPECT_EQ(inv.flowUnits, 1);
  // Unit code 1 is gallons per minute, and the factor is one such gallon in litres per second.
  EXPECT_EQ(inv.flowUnitFactor, 0.06309017f);
  // The limit is passed by reference and comes back converted from metres to psi: 20 becomes about
  // 28.44. The product is formed in double and narrowed once, so an exact comparison holds.
  EXPECT_EQ(limPressure, static_cast<float>(static_cast<double>(20.0f) * 1.42197020632));
  ASSERT_EQ(inv.controlCount, 2);
  ASSERT_EQ(inv.controls.size(), 2u);
  // LINK PMP1 CLOSED IF NODE T1 ABOVE 18; LINK PMP1 OPEN IF NODE T1 BELOW 5
  EXPECT_EQ(inv.controls[0].type, 1);
  EXPECT_EQ(inv.controls[0].linkIndex, 7);
  EXPECT_EQ(inv.controls[0].setting, 0.0f);
  EXPECT_EQ(inv.controls[0].nodeIndex, 9);
  // Levels get a tolerance for rounding in the engine; the settings, 0 for closed and 1 for open,
  // must be exact.
  EXPECT_NEAR(inv.controls[0].level, 18.0f, 1e-4f);
  EXPECT_EQ(inv.controls[1].type, 0);
  EXPECT_EQ(inv.controls[1].setting, 1.0f);
  EXPECT_NEAR(inv.controls[1].level, 5.0f, 1e-4f);

  // The numbers in the IDs are not link indices: link 3 is left out, so P3 is link 4.
  EXPECT_EQ(file("PipeIDs.txt"), "P1\nP2\nP3\nP4\nP5\n");
  EXPECT_EQ(file("PumpIDs.txt"), "PMP1\n");
  EXPECT_EQ(file("NumPipes.txt"), "5\n");
  EXPECT_EQ(file("NumPumps.txt"), "1\n");
  EXPECT_EQ(file("NodeIDs.txt"), "J1\nJ2\nJ3\nJ4\nJ5\nPU\nV2\nR1\nT1\n");
  EXPECT_EQ(file("NumNodes.txt"), "9\n");
  EXPECT_EQ(file("NumDemandNodes.txt"), "4\n");
  EXPECT_EQ(file("DemandNodeIDs.txt"), "J1\nJ2\nJ4\nJ5\n");

  // The pass closed the network: a new open succeeds.
  EXPECT_EQ(toolkit.ENopen(network.c_str(), report().c_str(), ""), 0);
  // Ends the open made just above, so that no network stays open in the engine for later tests.
  EXPECT_EQ(toolkit.ENclose(), 0);
}

}  // namespace
