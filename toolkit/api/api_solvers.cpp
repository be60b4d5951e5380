// Exported toolkit functions that run the hydraulic and water-quality
// solvers. Preconditions (102, 103, 105) are checked here; a solver that
// fails in its work has its error written to the report as
// "Error NNN: <text>" while [REPORT] MESSAGES is on, as EPANET does.
#include "toolkit/api/api_common.h"
#include "toolkit/hydraulics/hydraulics.h"
#include "toolkit/network/validate.h"
#include "toolkit/quality/quality.h"
#include "toolkit/report/report.h"

using namespace engine;

namespace {

// Reports a work failure (errors above 100, not the precondition codes).
int reported(Project& p, int code) {
  if (code > 100 && code != kErrNoNetwork && code != kErrHydNotOpen && code != kErrNoHydraulics &&
      code != kErrQualNotOpen)
    writeReportError(p, code);
  return code;
}

int openHydraulicSolver(Project& p) {
  if (p.hydraulics.open) return 0;
  std::vector<std::string> lines;
  int code = validateNetwork(p.network, lines);
  for (const std::string& line : lines) writeReportLine(p, line);
  if (code) return code;
  code = openHydraulics(p);
  if (code > 100) return code;
  p.hydraulics.open = true;
  return code;
}

int openQualitySolver(Project& p) {
  if (p.qualityOpen) return 0;
  int code = openQuality(p);
  if (code > 100) return code;
  p.qualityOpen = true;
  return code;
}

}  // namespace

TOOLKIT_API ENopenH(void) {
  Project& p = api();
  if (!p.open) return kErrNoNetwork;
  return reported(p, openHydraulicSolver(p));
}

TOOLKIT_API ENinitH(int initFlag) {
  Project& p = api();
  if (!p.open) return kErrNoNetwork;
  if (!p.hydraulics.open) return kErrHydNotOpen;
  return reported(p, initHydraulics(p, initFlag));
}

TOOLKIT_API ENrunH(long* currentTime) {
  Project& p = api();
  if (!currentTime) return kErrNumber;
  *currentTime = 0;
  if (!p.open) return kErrNoNetwork;
  if (!p.hydraulics.open) return kErrHydNotOpen;
  return reported(p, runHydraulics(p, currentTime));
}

TOOLKIT_API ENnextH(long* tStep) {
  Project& p = api();
  if (!tStep) return kErrNumber;
  *tStep = 0;
  if (!p.open) return kErrNoNetwork;
  if (!p.hydraulics.open) return kErrHydNotOpen;
  return reported(p, nextHydraulics(p, tStep));
}

TOOLKIT_API ENcloseH(void) {
  Project& p = api();
  if (!p.open) return kErrNoNetwork;
  if (p.hydraulics.open) closeHydraulics(p);
  p.hydraulics.open = false;
  return 0;
}

// A whole hydraulic run with results kept for a quality run or ENreport.
TOOLKIT_API ENsolveH(void) {
  Project& p = api();
  if (!p.open) return kErrNoNetwork;
  int code = openHydraulicSolver(p);
  if (code > 100) return reported(p, code);
  int warning = 0;
  code = initHydraulics(p, EN_SAVE);
  long t = 0, step = 0;
  while (code <= 100) {
    code = runHydraulics(p, &t);
    if (code > 100) break;
    if (code > 0) warning = code;
    code = nextHydraulics(p, &step);
    if (code > 100) break;
    if (code > 0) warning = code;
    if (step <= 0) break;
  }
  closeHydraulics(p);
  p.hydraulics.open = false;
  if (code > 100) return reported(p, code);
  return warning;
}

TOOLKIT_API ENsaveH(void) {
  Project& p = api();
  if (!p.open) return kErrNoNetwork;
  if (!p.hydraulics.saved) return kErrNoHydraulics;
  return 0;
}

TOOLKIT_API ENopenQ(void) {
  Project& p = api();
  if (!p.open) return kErrNoNetwork;
  return reported(p, openQualitySolver(p));
}

TOOLKIT_API ENinitQ(int saveFlag) {
  Project& p = api();
  if (!p.open) return kErrNoNetwork;
  if (!p.qualityOpen) return kErrQualNotOpen;
  return reported(p, initQuality(p, saveFlag));
}

TOOLKIT_API ENrunQ(long* currentTime) {
  Project& p = api();
  if (!currentTime) return kErrNumber;
  *currentTime = 0;
  if (!p.open) return kErrNoNetwork;
  if (!p.qualityOpen) return kErrQualNotOpen;
  return reported(p, runQuality(p, currentTime));
}

TOOLKIT_API ENnextQ(long* tStep) {
  Project& p = api();
  if (!tStep) return kErrNumber;
  *tStep = 0;
  if (!p.open) return kErrNoNetwork;
  if (!p.qualityOpen) return kErrQualNotOpen;
  return reported(p, nextQuality(p, tStep));
}

TOOLKIT_API ENstepQ(long* timeLeft) {
  Project& p = api();
  if (!timeLeft) return kErrNumber;
  *timeLeft = 0;
  if (!p.open) return kErrNoNetwork;
  if (!p.qualityOpen) return kErrQualNotOpen;
  return reported(p, stepQuality(p, timeLeft));
}

TOOLKIT_API ENcloseQ(void) {
  Project& p = api();
  if (!p.open) return kErrNoNetwork;
  if (p.qualityOpen) closeQuality(p);
  p.qualityOpen = false;
  return 0;
}

TOOLKIT_API ENsolveQ(void) {
  Project& p = api();
  if (!p.open) return kErrNoNetwork;
  int code = openQualitySolver(p);
  if (code > 100) return reported(p, code);
  code = initQuality(p, 0);
  long t = 0, step = 0;
  while (code <= 100) {
    code = runQuality(p, &t);
    if (code > 100) break;
    code = nextQuality(p, &step);
    if (code > 100 || step <= 0) break;
  }
  closeQuality(p);
  p.qualityOpen = false;
  return code > 100 ? reported(p, code) : 0;
}
