// Loading of the summary's inputs (see summary_data.h).
#include "summary/summary_data.h"

#include "analysis/result_file_set.h"
#include "interface/platform/file_io.h"

namespace velmo {

// Reads a results folder into one SummaryData and hands out its measures by metric number. The
// stress mode picks the element count, the magnitude column and the status file, while the line
// count of StressMags.txt sets how many values every per-simulation column must supply. Reader
// failures are gathered in one flag instead of ending the load, and metricValue afterwards indexes
// the filled arrays.
int summaryElementCount(const InventoryCounts& counts, int stressMode) {
  switch (stressMode) {
    case 1: return counts.pipeCount;
    case 2: return counts.pumpCount;
    case 3: return counts.demandNodeCount;
    case 4: return counts.nodeCount;
    default: return 0;
  }
}

// The null result for a mode outside 1 to 4 lets loadSummaryData stop before it opens a file.
const char* statusFileName(int stressMode) {
  if (stressMode < 1 || stressMode > 4) return nullptr;
  return kResultFileNames[statusFileOf(stressMode)];
}

bool loadSummaryData(const char* folder, int stressMode, SummaryData& data) {
  data = SummaryData{};
  if (statusFileName(stressMode) == nullptr) return false;
  const bool inventoryRead = readInventoryCounts(folder, data.counts);
  bool ok = inventoryRead;
  // After a failed inventory read the counts are those of the last complete read, so this number
  // may not belong to the folder.
  data.elementCount = summaryElementCount(data.counts, stressMode);

  // The &= operator evaluates its right side even when ok is already false, so later readers still
  // run and report; && would skip them. If this file cannot be opened, S is 0 and the column
  // readers only check that their files open.
  ok &= countLines(folder, "StressMags.txt", data.simulationCount);
  const int S = data.simulationCount;
  allocationSeam();  // the per-run arrays, sized by the files' line counts
  // Columns in the order 1, 3, 2, 4; only the stress mode's is kept.
  for (int column : {1, 3, 2, 4}) {
    std::vector<int> values;
    ok &= readStressMagColumn(folder, S, column, values);
    // The column number equals the stress mode, so mode 2 keeps the third pass.
    if (column == stressMode) data.magnitude.swap(values);
  }

  int savedCount = 0;
  ok &= countLines(folder, "FailureStatus_RunsSaved.txt", savedCount);
  // The count covers line ends only, so a last run number without one is not read.
  ok &= readIntColumn(folder, "FailureStatus_RunsSaved.txt", savedCount, data.savedRuns);
  if (inventoryRead) {
    ok &= readStatusMatrix(folder, statusFileName(stressMode), savedCount, data.elementCount, data.statusRows);
  } else {
    // Without the inventory the row length is unknown: the file is only
    // checked for being there, so that a missing one is still reported.
    int rows = 0;
    ok &= countLines(folder, statusFileName(stressMode), rows);
  }

  ok &= readIntColumn(folder, "FailureDur_pressure.txt", S, data.failureDurPressure);
  ok &= readIntColumn(folder, "FailureDur_quality.txt", S, data.failureDurQuality);
  ok &= readFloatColumn(folder, "PFailPeriodDemand.txt", S, data.pFailPeriodDemand);
  ok &= readFloatColumn(folder, "QFailPeriodDemand.txt", S, data.qFailPeriodDemand);
  ok &= readFloatColumn(folder, "AffectedVolP.txt", S, data.affectedVolP);
  ok &= readFloatColumn(folder, "AffectedVolS.txt", S, data.affectedVolS);
  ok &= readFloatColumn(folder, "AffectedVolQ.txt", S, data.affectedVolQ);
  ok &= readFloatColumn(folder, "AffectedFracP.txt", S, data.affectedFracP);
  ok &= readFloatColumn(folder, "AffectedFracS.txt", S, data.affectedFracS);
  ok &= readFloatColumn(folder, "AffectedFracQ.txt", S, data.affectedFracQ);
  ok &= readIntColumn(folder, "FailedSims.txt", S, data.failed);
  return ok;
}

// The index is not checked: callers must keep sim from 0 to below simulationCount, after a
// successful load. Durations become floats, exact up to 16777216.
float metricValue(const SummaryData& data, int metric, int sim) {
  switch (metric) {
    case kVolP: return data.affectedVolP[sim];
    case kVolS: return data.affectedVolS[sim];
    case kVolQ: return data.affectedVolQ[sim];
    case kFracP: return data.affectedFracP[sim];
    case kFracS: return data.affectedFracS[sim];
    case kFracQ: return data.affectedFracQ[sim];
    case kDurP: return static_cast<float>(data.failureDurPressure[sim]);
    case kDurQ: return static_cast<float>(data.failureDurQuality[sim]);
    default: return 0.0f;
  }
}

}  // namespace velmo
