// The preparation pass: one reading of the network through the toolkit that
// yields the NetworkInventory and, on request, the inventory files.
#include "preparation/network_inventory.h"

#include <cerrno>
#include <cstdio>

#include "interface/platform/file_io.h"
#include "interface/platform/messages.h"
#include "interface/platform/optional_toolkit.h"
#include "interface/platform/result_paths.h"
#include "preparation/pressure_units.h"

namespace velmo {
namespace {

constexpr std::size_t kMessageSize = 100;

// An inventory file being written. A file that cannot be created or written
// fails the pass with one message naming it: the callers go on to use these
// files, so a missing one is not a success.
struct InventoryWriter {
  const char* folder;
  bool failed = false;
  int writeError = 0;  // errno of the first failed write of the open file

  std::FILE* open(const char* name) {
    if (failed) return nullptr;
    writeError = 0;
    std::FILE* f = openResultFile(folder, name, "w");
    if (!f) {
      const int error = errno;
      failed = true;
      showOpenFailed(wholeResultPath(folder, name).c_str(), error);
    }
    return f;
  }
  void line(std::FILE* f, const char* text) {
    if (f && !writeFormatted(f, "%s\n", text) && writeError == 0) writeError = errno ? errno : EIO;
  }
  void close(std::FILE* f, const char* name) {
    if (!f) return;
    int error = writeError;
    if (!closeFile(f) && error == 0) error = errno ? errno : EIO;
    if (error == 0) return;
    if (!failed) showWriteFailed(wholeResultPath(folder, name).c_str(), error);
    failed = true;
  }
  void writeCount(const char* name, int count) {
    std::FILE* f = open(name);
    if (!f) return;
    if (!writeFormatted(f, "%i\n", count)) writeError = errno ? errno : EIO;
    close(f, name);
  }
};

}  // namespace

float flowUnitFactor(int flowUnitsCode) {
  static const float kFactors[10] = {28.3168f,  0.06309017f, 43.81262f, 52.61678f,  14.27641f,
                                     1.0f,      0.016666668f, 11.574074f, 0.2777778f, 0.011574074f};
  return flowUnitsCode >= 0 && flowUnitsCode <= 9 ? kFactors[flowUnitsCode] : 0.0f;
}

int stressElementCount(const NetworkInventory& inventory, int stressMode) {
  switch (stressMode) {
    case 1: return inventory.pipeCount;
    case 2: return inventory.pumpCount;
    case 3: return inventory.demandNodeCount;
    case 4: return inventory.nodeCount;
    default: return 0;
  }
}

bool prepareNetwork(const ToolkitBinding& toolkit, const char* networkFile, const char* reportFile,
                    const char* resultsFolder, int simDuration, bool writeFiles,
                    const InventoryLimits* limits, float& limPressure, NetworkInventory& inventory) {
  inventory = NetworkInventory{};
  // A missing text reaches the toolkit as an empty name, never as null.
  if (!networkFile) networkFile = "";
  if (!reportFile) reportFile = "";
  auto closeAndFail = [&]() {
    toolkit.ENclose();
    return false;
  };
  // A failed toolkit call on the open network: its message, then the close.
  auto callFailed = [&](const char* format, int failedCode) {
    showFormatted(kMessageSize, kCaptionError, format, failedCode);
    return closeAndFail();
  };
  InventoryWriter files{resultsFolder};

  // 1. Open the network; no binary output file of the toolkit's own.
  int code = toolkit.ENopen(networkFile, reportFile, "");
  if (code > 0) {
    showFormatted(kMessageSize, kCaptionError, "errcode %d in ENopen", code);
    return false;
  }

  // 2-5. Counts, against the caller's limits.
  code = toolkit.ENgetcount(kNodeCount, &inventory.nodeCount);
  if (code > 0) return callFailed("Error %d in ENgetcount", code);
  if (limits && inventory.nodeCount > limits->nodeLimit) {
    showFormatted(kMessageSize, kCaptionError, "Number of nodes in input file (%d) exceeds Velmo Tool limit (%d)",
                  inventory.nodeCount, limits->nodeLimit);
    return closeAndFail();
  }
  code = toolkit.ENgetcount(kLinkCount, &inventory.linkCount);
  if (code > 0) return callFailed("Error %d in ENgetcount", code);
  if (limits && inventory.linkCount > limits->linkLimit) {
    showFormatted(kMessageSize, kCaptionError, "Number of links in input file (%d) exceeds Velmo Tool limit (%d)",
                  inventory.linkCount, limits->linkLimit);
    return closeAndFail();
  }
  const int linkCount = inventory.linkCount > 0 ? inventory.linkCount : 0;
  const int nodeCount = inventory.nodeCount > 0 ? inventory.nodeCount : 0;

  // 6. Link types (per-element results are not tested: a failed query
  // leaves type -1, which is neither pipe nor pump).
  inventory.linkType.assign(linkCount, -1);
  for (int i = 1; i <= linkCount; ++i) toolkit.ENgetlinktype(i, &inventory.linkType[i - 1]);
  for (int type : inventory.linkType) {
    if (type == kPipe) ++inventory.pipeCount;
    if (type == kPump) ++inventory.pumpCount;
  }

  // 7. Pipe and pump lists, with their ID files.
  std::FILE* pipeIds = nullptr;
  std::FILE* pumpIds = nullptr;
  if (writeFiles) {
    pipeIds = files.open("PipeIDs.txt");
    pumpIds = files.open("PumpIDs.txt");
    if (files.failed) {
      files.close(pipeIds, "PipeIDs.txt");
      return closeAndFail();
    }
  }
  char id[kToolkitIdSize];
  inventory.pipeLinks.reserve(inventory.pipeCount);
  inventory.pumpLinks.reserve(inventory.pumpCount);
  for (int i = 1; i <= linkCount; ++i) {
    const int type = inventory.linkType[i - 1];
    if (type != kPipe && type != kPump) continue;
    (type == kPipe ? inventory.pipeLinks : inventory.pumpLinks).push_back(i);
    if (writeFiles) {
      id[0] = '\0';
      toolkit.ENgetlinkid(i, id);
      files.line(type == kPipe ? pipeIds : pumpIds, id);
    }
  }
  if (writeFiles) {
    files.close(pipeIds, "PipeIDs.txt");
    files.close(pumpIds, "PumpIDs.txt");
    files.writeCount("NumPipes.txt", inventory.pipeCount);
    files.writeCount("NumPumps.txt", inventory.pumpCount);
    if (files.failed) return closeAndFail();
  }

  // 8. Nodes and their base demands.
  inventory.nodeIndices.resize(nodeCount);
  inventory.nodeBaseDemand.assign(nodeCount, 0.0f);
  for (int i = 1; i <= nodeCount; ++i) {
    inventory.nodeIndices[i - 1] = i;
    toolkit.ENgetnodevalue(i, kBaseDemand, &inventory.nodeBaseDemand[i - 1]);
    if (inventory.nodeBaseDemand[i - 1] > 0.0f) ++inventory.demandNodeCount;
  }

  // 9. Node IDs and the node counts.
  if (writeFiles) {
    if (std::FILE* nodeIds = files.open("NodeIDs.txt")) {
      for (int i = 1; i <= nodeCount; ++i) {
        id[0] = '\0';
        toolkit.ENgetnodeid(i, id);
        files.line(nodeIds, id);
      }
      files.close(nodeIds, "NodeIDs.txt");
    }
    files.writeCount("NumNodes.txt", inventory.nodeCount);
    files.writeCount("NumDemandNodes.txt", inventory.demandNodeCount);
    if (files.failed) return closeAndFail();
  }

  // 10. Demand nodes, with their ID file.
  std::FILE* demandIds = writeFiles ? files.open("DemandNodeIDs.txt") : nullptr;
  if (files.failed) return closeAndFail();
  inventory.demandNodes.reserve(inventory.demandNodeCount);
  inventory.demandNodeBaseDemand.reserve(inventory.demandNodeCount);
  for (int i = 1; i <= nodeCount; ++i) {
    if (!(inventory.nodeBaseDemand[i - 1] > 0.0f)) continue;
    inventory.demandNodes.push_back(i);
    inventory.demandNodeBaseDemand.push_back(inventory.nodeBaseDemand[i - 1]);
    if (demandIds) {
      id[0] = '\0';
      toolkit.ENgetnodeid(i, id);
      files.line(demandIds, id);
    }
  }
  if (demandIds) {
    files.close(demandIds, "DemandNodeIDs.txt");
    if (files.failed) return closeAndFail();
  }

  // 11. Duration of the analysis runs.
  code = toolkit.ENsettimeparam(kDuration, static_cast<long>(simDuration) * 3600L);
  if (code > 0) return callFailed("Error %d in ENsettimeparam", code);

  // 12. Flow units. An unknown units code would make every volume 0, so a
  // failed query stops the pass like the other tested calls.
  code = toolkit.ENgetflowunits(&inventory.flowUnits);
  if (code > 0) return callFailed("Error %d in ENgetflowunits", code);
  inventory.flowUnitFactor = flowUnitFactor(inventory.flowUnits);
  const OptionalToolkit optional = bindOptionalToolkit(toolkit.library);
  limPressure = requiredPressureInNetworkUnits(limPressure, inventory.flowUnits,
                                               queryPressureUnits(optional));

  // 13. Simple controls, unchanged.
  code = toolkit.ENgetcount(kControlCount, &inventory.controlCount);
  if (code > 0) return callFailed("Error %d in ENgetcount", code);
  const int controlCount = inventory.controlCount > 0 ? inventory.controlCount : 0;
  inventory.controls.assign(controlCount, SimpleControl{});
  for (int i = 1; i <= controlCount; ++i) {
    SimpleControl& c = inventory.controls[i - 1];
    toolkit.ENgetcontrol(i, &c.type, &c.linkIndex, &c.setting, &c.nodeIndex, &c.level);
  }
  inventory.linkHold = readLinkHoldInventory(toolkit, optional, inventory.pumpLinks);

  // 14. Close; the callers open the file again for each run.
  code = toolkit.ENclose();
  if (code > 0) {
    showFormatted(kMessageSize, kCaptionError, "Error %d in ENclose", code);
    return false;
  }
  return true;
}

}  // namespace velmo
