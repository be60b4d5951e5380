// Stepping a toolkit solver through its periods without reading anything:
// the installation test, the timing run of the initialisation report and the
// sizing run only need the solver to run to its end (or to a period limit).
#pragma once

#include <climits>

#include "interface/platform/toolkit_binding.h"

namespace velmo {

enum class Solver { Hydraulic, Quality };

// Runs periods (ENrunH and ENnextH, or ENrunQ and ENnextQ) until the solver
// reports no next step or periodLimit periods have run; returns the periods
// run, at least one. The codes are not tested: a failed ENnextH (ENnextQ)
// that leaves the step unset ends the loop.
inline int runSolverThrough(const ToolkitView& tk, Solver solver, int periodLimit = INT_MAX) {
  const bool quality = solver == Solver::Quality;
  int periods = 0;
  long step = 0;
  do {
    long time = 0;
    if (quality) tk.ENrunQ(&time); else tk.ENrunH(&time);
    step = 0;
    if (quality) tk.ENnextQ(&step); else tk.ENnextH(&step);
    ++periods;
  } while (periods < periodLimit && step > 0);
  return periods;
}

}  // namespace velmo
