// Holding failed links failed for their window (see failure_hold.h).
#include "stress/failure_hold.h"

#include "interface/platform/messages.h"
#include "interface/platform/optional_toolkit.h"
#include "stress/failure_window.h"
#include "stress/stress_binding.h"

namespace velmo {
namespace {

// Removes, at the period where the failure starts, the inputs that could open a failed link again,
// and puts them back at the period where it ends. holdFailedLinks tests the window, binds the
// toolkit and runs applyHold once per edge, with restore false or true. Nothing is remembered
// between calls: the values to restore come from the inventory, which therefore has to describe
// the unstressed network, and the flags must be the same at both edges. warnUnheldReopening makes
// no toolkit call and judges from the inventory alone.
constexpr int kPipeMode = 1;
constexpr int kPumpMode = 2;
constexpr std::size_t kWarningSize = 200;

// The failed links of the combination: the flagged entries of the mode's list.
bool isFailedLink(int link, int count, const int* flags, const std::vector<int>& links) {
  for (int i = 0; i < count; ++i)
    if (flags[i] == 1 && links[static_cast<std::size_t>(i)] == link) return true;
  return false;
}

bool holdSpeedPatterns(StressCalls& tk, const NetworkInventory& inv, const int* flags,
                       bool restore) {
  const LinkHoldInventory& hold = inv.linkHold;
  // Without known patterns there would be nothing to restore at the window's end, so none is taken
  // away.
  if (!hold.speedPatternsKnown) return true;
  for (int i = 0; i < inv.pumpCount; ++i) {
    const int pattern = hold.pumpSpeedPatterns[static_cast<std::size_t>(i)];
    if (flags[i] != 1 || pattern <= 0) continue;
    const float value = restore ? static_cast<float>(pattern) : 0.0f;
    const int code = tk.ENsetlinkvalue(inv.pumpLinks[static_cast<std::size_t>(i)], kLinkPattern, value);
    if (stressCallFailed(tk, code, restore ? "errcode %d in restoring pump speed pattern"
                                           : "errcode %d in holding pump speed pattern"))
      return false;
  }
  return true;
}

// Only controls that open (setting above 0) are rewritten: a closing
// control cannot reopen the pipe, and EPANET refuses to write back the
// negative setting it reports for a CLOSED status.
bool holdPipeControls(StressCalls& tk, const OptionalToolkit& optional,
                      const NetworkInventory& inv, const int* flags, bool restore) {
  if (!optional.ENsetcontrol) return true;  // where the toolkit has it
  for (int j = 0; j < inv.controlCount; ++j) {
    const SimpleControl& c = inv.controls[static_cast<std::size_t>(j)];
    // The test reads the inventory's setting, which stays as it was while the toolkit's control is
    // at 0.0, so the same controls are found again at the window's end.
    if (!(c.setting > 0.0f) || !isFailedLink(c.linkIndex, inv.pipeCount, flags, inv.pipeLinks))
      continue;
    const float setting = restore ? c.setting : 0.0f;
    // Toolkit controls count from 1, and the call rewrites the whole control, so type, node and
    // level are passed again unchanged.
    const int code =
        tk.optionalSetControl(optional, j + 1, c.type, c.linkIndex, setting, c.nodeIndex, c.level);
    if (stressCallFailed(tk, code, restore ? "errcode %d in reapplying pipe controls"
                                           : "errcode %d in removing pipe controls"))
      return false;
  }
  return true;
}

bool holdRules(StressCalls& tk, const OptionalToolkit& optional, const NetworkInventory& inv,
               int stressMode, const int* flags, bool restore) {
  const LinkHoldInventory& hold = inv.linkHold;
  if (!hold.rulesSwitchable || !optional.ENsetruleenabled) return true;
  const int count = stressMode == kPipeMode ? inv.pipeCount : inv.pumpCount;
  const std::vector<int>& links = stressMode == kPipeMode ? inv.pipeLinks : inv.pumpLinks;
  int lastRule = 0;  // each rule once, however many of its actions match
  for (const OpeningRuleAction& a : hold.openingActions) {
    // Comparing with the last rule alone catches repeats that stand next to each other in the
    // list; a later repeat would just write the same value again.
    if (a.rule == lastRule || !isFailedLink(a.link, count, flags, links)) continue;
    lastRule = a.rule;
    // A rule that the network already had disabled gets its 0 back and stays off.
    const int enabled = restore ? hold.ruleEnabled[static_cast<std::size_t>(a.rule - 1)] : 0;
    const int code = tk.optionalSetRuleEnabled(optional, a.rule, enabled);
    if (stressCallFailed(tk, code, restore ? "errcode %d in reenabling rules"
                                           : "errcode %d in disabling rules"))
      return false;
  }
  return true;
}

bool applyHold(StressCalls& tk, const OptionalToolkit& optional, const NetworkInventory& inv,
               int stressMode, const int* flags, bool restore) {
  // A false result means that the error was already handled and the network closed, so no further
  // step may call the toolkit.
  if (stressMode == kPumpMode && !holdSpeedPatterns(tk, inv, flags, restore)) return false;
  if (stressMode == kPipeMode && !holdPipeControls(tk, optional, inv, flags, restore)) return false;
  return holdRules(tk, optional, inv, stressMode, flags, restore);
}

// Whether some rule action can open a link of the mode's list.
bool rulesOpenModeLinks(const LinkHoldInventory& hold, const std::vector<int>& links) {
  for (const OpeningRuleAction& a : hold.openingActions)
    for (int link : links)
      if (a.link == link) return true;
  return false;
}

}  // namespace

void holdFailedLinks(int systemFailStart, int systemFailDur, const int* stepTimes, int step,
                     int stressMode, const int* flags, const NetworkInventory& inventory,
                     const ToolkitView* worker) {
  if (stressMode != kPipeMode && stressMode != kPumpMode) return;
  const WindowEvents events = failureWindowEvents(systemFailStart, systemFailDur, stepTimes, step);
  // Periods at neither edge leave here, before any binding or name lookup.
  if (!events.starts && !events.ends) return;
  StressCalls tk(worker);
  if (!bindStressSet(tk, ToolkitSet::PipeFailure)) return;
  // On a worker the calls go through its own view, but the functions found here still decide
  // whether controls and rules are touched at all.
  const OptionalToolkit optional = bindOptionalToolkit(tk.library());
  if (events.starts && !applyHold(tk, optional, inventory, stressMode, flags, false)) return;
  // When one period carries both edges, the hold is applied first and then undone, which leaves
  // the inventory's values in place.
  if (events.ends && !applyHold(tk, optional, inventory, stressMode, flags, true)) return;
  endStressRoutine(tk);
}

void warnUnheldReopening(const NetworkInventory& inv, int stressMode) {
  if (stressMode != kPipeMode && stressMode != kPumpMode) return;
  const LinkHoldInventory& hold = inv.linkHold;
  if (stressMode == kPumpMode && !hold.speedPatternsKnown && hold.anySpeedPattern)
    showFormatted(kWarningSize, kCaptionWarning,
                  "The toolkit cannot hold a failed pump against its speed pattern: a pump "
                  "with one may reopen inside its failure window");
  if (stressMode == kPipeMode && !hold.controlsSettable) {
    for (const SimpleControl& c : inv.controls) {
      if (!(c.setting > 0.0f)) continue;
      bool onPipe = false;
      for (int link : inv.pipeLinks) onPipe |= link == c.linkIndex;
      if (!onPipe) continue;
      showFormatted(kWarningSize, kCaptionWarning,
                    "The toolkit cannot change simple controls: a control that opens a failed "
                    "pipe may reopen it inside its failure window");
      break;
    }
  }
  const std::vector<int>& links = stressMode == kPipeMode ? inv.pipeLinks : inv.pumpLinks;
  // With unknown actions any rule might open a link, so the presence of rules is enough to warn;
  // with known actions the warning needs rules that cannot be switched off and an action that
  // opens a link of this mode.
  const bool unheld = !hold.ruleActionsKnown || (!hold.rulesSwitchable && rulesOpenModeLinks(hold, links));
  if (hold.ruleCount > 0 && unheld && !links.empty())
    showFormatted(kWarningSize, kCaptionWarning,
                  "The toolkit cannot switch off rule-based controls: a rule of the network "
                  "(it has %d) may reopen a failed %s inside its failure window",
                  hold.ruleCount, stressMode == kPipeMode ? "pipe" : "pump");
}

}  // namespace velmo
