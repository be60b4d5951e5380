// The period loop shared by the probe, scenario and quality runs: step the
// solver one period at a time, recording the period's time and length, with
// the values read and the stresses applied between ENrunH (ENrunQ) and
// ENnextH (ENnextQ) of the same period. A change made at period k thus
// shows from period k + 1 on.
#pragma once

#include "interface/platform/solver_steps.h"
#include "interface/platform/toolkit_binding.h"
#include "simulation/scenario_trace.h"

namespace velmo {

struct PeriodLoopEnd {
  int lastTime = 0;       // time of the last recorded period, s
  bool cutShort = false;  // stopped at stepCapacity - 1 periods with time left to run
};

// Runs periods until the solver reports no next step or stepCapacity - 1
// periods are recorded; sets stepTimes, stepLengths and stepCount.
// atPeriod(k) is called once per period after its time is stored.
template <class AtPeriod>
PeriodLoopEnd runPeriodLoop(const ToolkitView& tk, Solver solver, ScenarioTrace& trace,
                            AtPeriod&& atPeriod) {
  const bool quality = solver == Solver::Quality;
  int k = 0;
  long step = 0;
  long previousStep = 0;
  do {
    // The solvers' codes are not tested here: a failed call leaves its
    // outputs at 0, which ends the loop, and the failed-simulation test
    // catches the short run.
    long t = 0;
    if (quality) tk.ENrunQ(&t); else tk.ENrunH(&t);
    trace.stepLengths[k] = static_cast<int>(previousStep);
    trace.stepTimes[k] = static_cast<int>(t);
    atPeriod(k);
    step = 0;
    if (quality) tk.ENnextQ(&step); else tk.ENnextH(&step);
    previousStep = step;
    ++k;
  } while (k < trace.stepCapacity - 1 && step > 0);
  trace.stepLengths[0] = 0;
  trace.stepCount = k;
  return PeriodLoopEnd{trace.stepTimes[k - 1], step > 0};
}

}  // namespace velmo
