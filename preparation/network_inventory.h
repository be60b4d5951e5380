// The preparation pass: opens the network in the toolkit, classifies its
// links and nodes, writes the inventory files, sets the duration, reads the
// flow units and the simple controls, and closes the network again.
#pragma once

#include <vector>

#include "interface/platform/toolkit_binding.h"
#include "preparation/link_hold_inventory.h"

namespace velmo {

// One simple control as the toolkit reports it (ENgetcontrol), unchanged.
struct SimpleControl {
  int type = 0;
  int linkIndex = 0;
  float setting = 0.0f;
  int nodeIndex = 0;
  float level = 0.0f;
};

// All indices are the toolkit's 1-based indices, lists in ascending order.
struct NetworkInventory {
  int nodeCount = 0;
  int linkCount = 0;
  std::vector<int> linkType;            // [linkCount]
  int pipeCount = 0;
  std::vector<int> pipeLinks;           // links of type 1 only
  int pumpCount = 0;
  std::vector<int> pumpLinks;           // links of type 2
  std::vector<int> nodeIndices;         // 1 .. nodeCount
  std::vector<float> nodeBaseDemand;    // [nodeCount], network flow units
  int demandNodeCount = 0;
  std::vector<int> demandNodes;         // base demand > 0.0
  std::vector<float> demandNodeBaseDemand;
  float flowUnitFactor = 0.0f;          // litres per second in one flow unit
  int flowUnits = 0;                    // toolkit flow units code 0-9
  int controlCount = 0;
  std::vector<SimpleControl> controls;  // control 1 first
  LinkHoldInventory linkHold;           // what else could reopen a failed link
};

struct InventoryLimits {
  int nodeLimit = 0;
  int linkLimit = 0;
};

// Runs the pass. limits is null for the analysis drivers. limPressure (metres)
// is converted in place to the network's pressure unit: the unit the
// toolkit reports where it tells it, else psi for US customary flow units
// (codes 0 to 4) and metres for the others.
// Returns false after the failure's message has been shown.
bool prepareNetwork(const ToolkitBinding& toolkit, const char* networkFile,
                    const char* reportFile, const char* resultsFolder,
                    int simDuration, bool writeFiles,
                    const InventoryLimits* limits, float& limPressure,
                    NetworkInventory& inventory);

// Litres per second in one unit of the toolkit's flow units code; 0 for an
// unknown code.
float flowUnitFactor(int flowUnitsCode);

// The element count N of a stress mode (1 pipes, 2 pumps, 3 demand nodes,
// 4 nodes); 0 for any other value.
int stressElementCount(const NetworkInventory& inventory, int stressMode);

}  // namespace velmo
