// Exported toolkit functions that run the hydraulic and water-quality
// solvers. Preconditions (102, 103, 105) are checked here; a solver that
// fails in its work has its error written to the report as
// "Error NNN: <text>" while [REPORT] MESSAGES is on, as EPANET does.
#include "toolkit/api/api_common.h"
#include "toolkit/hydraulics/prefix_reuse.h"
#include "toolkit/hydraulics/hydraulics.h"
#include "toolkit/network/validate.h"
#include "toolkit/quality/quality.h"
#include "toolkit/report/report.h"

using namespace engine;

namespace {

// Runs one solver step and reports a failure in its work (errors above
// 100, not the precondition codes) unless the solver already wrote it.
template <typename Step>
int reported(Project& p, Step step) {
  // The count of written errors is compared before and after the step to avoid a double line. If
  // it was 2 and the solver wrote its own error, it is now 3 and nothing more is written; if it is
  // still 2, the error is written here.
  const long before = p.reportErrors;
  int code = step();
  if (code > 100 && code != kErrNoNetwork && code != kErrHydNotOpen && code != kErrNoHydraulics &&
      code != kErrQualNotOpen && p.reportErrors == before)
    writeReportError(p, code);
  if (code > 100) flushReport(p);  // a run that stops keeps its lines
  return code;
}

// ENrunH and ENnextH: taken from the record of an earlier run with the same
// history when there is one (toolkit/hydraulics/prefix_reuse.h), else solved.
template <typename Step>
int followedOrSolved(Project& p, LoggedCall call, long* output, Step step) {
  // When followRun succeeds it has supplied both the output and the code, and the solver is not
  // run. Otherwise the solver runs between the begin and end calls. The output is read after the
  // step, so callers must have refused a null pointer already.
  int code = 0;
  if (followRun(p, call, output, &code)) return code;
  beginSolvedStep(p, call);
  code = reported(p, step);
  endSolvedStep(p, call, *output, code);
  return code;
}

// Opening an open solver returns 0 without validating again. The open flag is set only after
// openHydraulics succeeds, so a failure at either stage leaves the solver closed and a later call
// starts over.
int openHydraulicSolver(Project& p) {
  if (p.hydraulics.open) return 0;
  std::vector<std::string> lines;
  // The validation lines are written before the code is tested, so they reach the report in either
  // case. Any nonzero code from validation stops the opening, while openHydraulics may return a
  // warning and still count as open.
  int code = validateNetwork(p.network, lines);
  for (const std::string& line : lines) writeReportLine(p, line);
  if (code) return code;
  code = openHydraulics(p);
  if (code > 100) return code;
  p.hydraulics.open = true;
  writeAnalysisBegun(p);
  return code;
}

// Like the hydraulic opener, it does nothing when already open and sets the flag only if
// openQuality returns no code above 100. A warning is passed back with the solver open.
int openQualitySolver(Project& p) {
  if (p.qualityOpen) return 0;
  int code = openQuality(p);
  if (code > 100) return code;
  p.qualityOpen = true;
  return code;
}

}  // namespace

TOOLKIT_API EN_openH(EN_Project ph) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::OpenH);
  if (!p.open) return kErrNoNetwork;
  return reported(p, [&] { return openHydraulicSolver(p); });
}

// Comes after EN_openH and before the loop of EN_runH and EN_nextH; without an open solver it
// returns kErrHydNotOpen.
TOOLKIT_API EN_initH(EN_Project ph, int initFlag) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::InitH, initFlag);
  if (!p.open) return kErrNoNetwork;
  if (!p.hydraulics.open) return kErrHydNotOpen;
  const int code = reported(p, [&] { return initHydraulics(p, initFlag); });
  // Only a clean start counts as the start of a run; a warning from initHydraulics is returned
  // without this call.
  if (code == 0) runStarted(p);
  return code;
}

// Unlike its neighbours it does not call logCall; followedOrSolved is given the call's kind and
// handles the history itself. The time is zeroed before the checks on state, so a refused call
// leaves 0.
TOOLKIT_API EN_runH(EN_Project ph, long* currentTime) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  if (!currentTime) return kErrNumber;
  *currentTime = 0;
  if (!p.open) return kErrNoNetwork;
  if (!p.hydraulics.open) return kErrHydNotOpen;
  return followedOrSolved(p, LoggedCall::RunH, currentTime, [&] { return runHydraulics(p, currentTime); });
}

// Alternates with EN_runH. A step of 0 ends the run, which is the test EN_solveH uses in its own
// loop.
TOOLKIT_API EN_nextH(EN_Project ph, long* tStep) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  if (!tStep) return kErrNumber;
  *tStep = 0;
  if (!p.open) return kErrNoNetwork;
  if (!p.hydraulics.open) return kErrHydNotOpen;
  return followedOrSolved(p, LoggedCall::NextH, tStep, [&] { return nextHydraulics(p, tStep); });
}

// Closing a solver that is not open succeeds and only flushes the report, so the call can be
// repeated.
TOOLKIT_API EN_closeH(EN_Project ph) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::CloseH);
  if (!p.open) return kErrNoNetwork;
  if (p.hydraulics.open) closeHydraulics(p);
  p.hydraulics.open = false;
  flushReport(p);
  return 0;
}

// A whole hydraulic run with results kept for a quality run or ENreport.
TOOLKIT_API EN_solveH(EN_Project ph) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::SolveH);
  if (!p.open) return kErrNoNetwork;
  // Remembers the last warning of the run, since each later step overwrites the code. If the steps
  // return 0, 6 and 0, the result is 6 and not 0.
  int warning = 0;
  int code = reported(p, [&] {
    int c = openHydraulicSolver(p);
    // Returns without closing, because nothing was opened. A solver already opened by EN_openH is
    // reused from here on and is closed at the end of this call.
    if (c > 100) return c;
    c = initHydraulics(p, EN_SAVE);
    long t = 0, step = 0;
    // A failed initialization skips the loop altogether but still reaches the close below.
    while (c <= 100) {
      c = runHydraulics(p, &t);
      if (c > 100) break;
      if (c > 0) warning = c;
      c = nextHydraulics(p, &step);
      if (c > 100) break;
      if (c > 0) warning = c;
      if (step <= 0) break;
    }
    // Reached after success and after failure alike, so no run that got past opening leaves the
    // solver open.
    closeHydraulics(p);
    p.hydraulics.open = false;
    return c;
  });
  // reported flushes only for codes above 100, so a run that succeeds needs its own flush.
  flushReport(p);
  return code > 100 ? code : warning;
}

// Stores nothing itself; it only answers whether a run has left saved results, and returns
// kErrNoHydraulics if not.
TOOLKIT_API EN_saveH(EN_Project ph) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!p.open) return kErrNoNetwork;
  if (!p.hydraulics.saved) return kErrNoHydraulics;
  return 0;
}

TOOLKIT_API EN_openQ(EN_Project ph) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::OpenQ);
  if (!p.open) return kErrNoNetwork;
  return reported(p, [&] { return openQualitySolver(p); });
}

// Needs EN_openQ first. The time loop then goes through EN_runQ, followed by EN_nextQ or EN_stepQ.
TOOLKIT_API EN_initQ(EN_Project ph, int saveFlag) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::InitQ, saveFlag);
  if (!p.open) return kErrNoNetwork;
  if (!p.qualityOpen) return kErrQualNotOpen;
  return reported(p, [&] { return initQuality(p, saveFlag); });
}

// Logged before its checks and always solved, in contrast to EN_runH, which may be answered from
// an earlier run.
TOOLKIT_API EN_runQ(EN_Project ph, long* currentTime) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::RunQ);
  if (!currentTime) return kErrNumber;
  *currentTime = 0;
  if (!p.open) return kErrNoNetwork;
  if (!p.qualityOpen) return kErrQualNotOpen;
  return reported(p, [&] { return runQuality(p, currentTime); });
}

TOOLKIT_API EN_nextQ(EN_Project ph, long* tStep) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::NextQ);
  if (!tStep) return kErrNumber;
  *tStep = 0;
  if (!p.open) return kErrNoNetwork;
  if (!p.qualityOpen) return kErrQualNotOpen;
  return reported(p, [&] { return nextQuality(p, tStep); });
}

TOOLKIT_API EN_stepQ(EN_Project ph, long* timeLeft) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::StepQ);
  if (!timeLeft) return kErrNumber;
  *timeLeft = 0;
  if (!p.open) return kErrNoNetwork;
  if (!p.qualityOpen) return kErrQualNotOpen;
  return reported(p, [&] { return stepQuality(p, timeLeft); });
}

TOOLKIT_API EN_closeQ(EN_Project ph) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::CloseQ);
  if (!p.open) return kErrNoNetwork;
  // The closing line is written only when the solver was open, so a second call does not write it
  // again.
  if (p.qualityOpen) {
    closeQuality(p);
    writeAnalysisEnded(p);
  }
  p.qualityOpen = false;
  flushReport(p);
  return 0;
}

TOOLKIT_API EN_solveQ(EN_Project ph) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::SolveQ);
  if (!p.open) return kErrNoNetwork;
  int code = reported(p, [&] {
    int c = openQualitySolver(p);
    // A failed opening leaves before the close, so no end of analysis is written for a run that
    // never began.
    if (c > 100) return c;
    c = initQuality(p, 0);
    long t = 0, step = 0;
    while (c <= 100) {
      c = runQuality(p, &t);
      if (c > 100) break;
      c = nextQuality(p, &step);
      // A step of 0 or less means the run is complete. This and every other exit from the loop
      // lead to the close below, which also closes a solver that EN_openQ had opened earlier.
      if (c > 100 || step <= 0) break;
    }
    closeQuality(p);
    writeAnalysisEnded(p);
    p.qualityOpen = false;
    return c;
  });
  flushReport(p);
  // Warnings are dropped here: a code from 1 to 100 becomes 0, whereas EN_solveH returns its last
  // warning.
  return code > 100 ? code : 0;
}

// The 2.0-style functions: the same on the default project.

TOOLKIT_API ENopenH(void) {
  return EN_openH(defaultHandle());
}

TOOLKIT_API ENinitH(int initFlag) {
  return EN_initH(defaultHandle(), initFlag);
}

// A null pointer is passed straight on, and EN_runH answers it with kErrNumber; the other
// time-stepping forms below work the same way.
TOOLKIT_API ENrunH(long* currentTime) {
  return EN_runH(defaultHandle(), currentTime);
}

TOOLKIT_API ENnextH(long* tStep) {
  return EN_nextH(defaultHandle(), tStep);
}

TOOLKIT_API ENcloseH(void) {
  return EN_closeH(defaultHandle());
}

TOOLKIT_API ENsolveH(void) {
  return EN_solveH(defaultHandle());
}

TOOLKIT_API ENsaveH(void) {
  return EN_saveH(defaultHandle());
}

TOOLKIT_API ENopenQ(void) {
  return EN_openQ(defaultHandle());
}

TOOLKIT_API ENinitQ(int saveFlag) {
  return EN_initQ(defaultHandle(), saveFlag);
}

TOOLKIT_API ENrunQ(long* currentTime) {
  return EN_runQ(defaultHandle(), currentTime);
}

TOOLKIT_API ENnextQ(long* tStep) {
  return EN_nextQ(defaultHandle(), tStep);
}

TOOLKIT_API ENstepQ(long* timeLeft) {
  return EN_stepQ(defaultHandle(), timeLeft);
}

TOOLKIT_API ENcloseQ(void) {
  return EN_closeQ(defaultHandle());
}

TOOLKIT_API ENsolveQ(void) {
  return EN_solveQ(defaultHandle());
}
