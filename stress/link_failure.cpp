// Pipe and pump failure: closing links for the failure window, and for
// pumps silencing the simple controls that would otherwise reopen them.
#include "interface/platform/toolkit_binding.h"
#include "stress/failure_window.h"
#include "stress/stress_binding.h"
#include "stress/stress_routines.h"

namespace velmo {
namespace {

// Closes the flagged links at the period where the failure starts and opens them at the period
// where it ends; at other periods the routines only bind and release. Pipes need just the status.
// A pump also has each simple control on it rewritten, with setting 0.0 at the start and with the
// setting from the caller's list at the end, so the five control lists must follow the toolkit's
// control order and keep the network's settings.
constexpr float kClosed = 0.0f;
constexpr float kOpen = 1.0f;

// Sets the status of every flagged link; false after a failure was handled.
bool setFlaggedLinkStatus(StressCalls& tk, int count, const int* flags,
                          const int* links, float status, const char* errorText) {
  // Flags run parallel to links: flags {0, 1} with links {4, 9} change link 9 only.
  for (int i = 0; i < count; ++i) {
    if (flags[i] != 1) continue;
    if (stressCallFailed(tk, tk.ENsetlinkvalue(links[i], kLinkStatus, status), errorText))
      return false;
  }
  return true;
}

}  // namespace

void updatePipeFailure(int systemFailStart, int systemFailDur, const int* stepTimes,
                       int step, int pipeCount, const int* pipeFlags,
                       const int* pipeLinks, const ToolkitView* worker) {
  StressCalls tk(worker);
  if (!bindStressSet(tk, ToolkitSet::PipeFailure)) return;
  const WindowEvents events =
      failureWindowEvents(systemFailStart, systemFailDur, stepTimes, step);
  if (events.starts &&
      !setFlaggedLinkStatus(tk, pipeCount, pipeFlags, pipeLinks, kClosed,
                            "errcode %d in setting pipe failure"))
    return;
  // Tested after the start, so a period that carries both edges ends with the pipes open.
  if (events.ends &&
      !setFlaggedLinkStatus(tk, pipeCount, pipeFlags, pipeLinks, kOpen,
                            "errcode %d in removing pipe failure"))
    return;
  endStressRoutine(tk);
}

void updatePumpFailure(int systemFailStart, int systemFailDur, const int* stepTimes,
                       int step, int pumpCount, const int* pumpFlags,
                       const int* pumpLinks, int controlCount, const int* controlTypes,
                       const int* controlLinks, const float* controlSettings,
                       const int* controlNodes, const float* controlLevels,
                       const ToolkitView* worker) {
  StressCalls tk(worker);
  if (!bindStressSet(tk, ToolkitSet::PumpFailure)) return;
  const WindowEvents events =
      failureWindowEvents(systemFailStart, systemFailDur, stepTimes, step);

  // One pump at a time: its status, then each control on it in control order.
  auto applyToPumps = [&](float status, bool silenceControls, const char* statusError,
                          const char* controlError) {
    for (int i = 0; i < pumpCount; ++i) {
      if (pumpFlags[i] != 1) continue;
      const int link = pumpLinks[i];
      if (stressCallFailed(tk, tk.ENsetlinkvalue(link, kLinkStatus, status), statusError))
        return false;
      for (int j = 0; j < controlCount; ++j) {
        // Entry j is control j + 1 in the toolkit: for link 7 and controlLinks {7, 3, 7}, controls
        // 1 and 3 are rewritten.
        if (controlLinks[j] != link) continue;
        // Setting 0.0 leaves the control in place, so the numbering of the others holds, but makes
        // it close the pump when it triggers.
        const float setting = silenceControls ? 0.0f : controlSettings[j];
        const int code = tk.ENsetcontrol(j + 1, controlTypes[j], controlLinks[j], setting,
                                         controlNodes[j], controlLevels[j]);
        // The failure handling has already closed the network and released the routine's
        // reference, so the false result makes the routine return without endStressRoutine.
        if (stressCallFailed(tk, code, controlError)) return false;
      }
    }
    return true;
  };

  if (events.starts &&
      !applyToPumps(kClosed, true, "errcode %d in setting pump failure",
                    "errcode %d in removing pump controls"))
    return;
  if (events.ends &&
      !applyToPumps(kOpen, false, "errcode %d in removing pump failure",
                    "errcode %d in reapplying pump controls"))
    return;
  endStressRoutine(tk);
}

}  // namespace velmo
