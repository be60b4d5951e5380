// Holding failed links failed for their whole window. Closing a pipe or a
// pump is not enough on its own: a pump's speed pattern sets its speed at
// every step and so reopens it, and a simple control or a rule that opens
// the link acts on a failed link as on any other (EPANET behaves the same
// way). For the window, holdFailedLinks takes away what would reopen the
// failed links of the combination and gives it back at the window's end.
#pragma once

#include "interface/platform/toolkit_binding.h"
#include "preparation/network_inventory.h"

namespace velmo {

// Runs at every period after the stress mode's routine (stress modes 1 and
// 2; nothing for the others), with the same window test:
// - failed pumps: the speed pattern set to none (EN_LINKPATTERN 0), the
//   pattern of the network restored at the end;
// - failed pipes: every simple control on them that opens (setting above 0)
//   gets setting 0.0 (closed), and its setting back at the end;
// - both: every rule with an action that can open a failed link is switched
//   off, and back to its own enabled flag at the end.
// What the toolkit cannot do is skipped here; warnUnheldReopening tells the
// user once per analysis. A toolkit error ends the routine as in the other
// stress routines: ENclose, then the message.
// `worker`: as for the stress routines (stress_routines.h).
void holdFailedLinks(int systemFailStart, int systemFailDur, const int* stepTimes, int step,
                     int stressMode, const int* flags, const NetworkInventory& inventory,
                     const ToolkitView* worker = nullptr);

// One warning (caption "Warning") per kind of reopening that the toolkit
// cannot hold off for the stress mode's elements: speed patterns of pumps,
// simple controls on pipes, rules. Called once per analysis.
void warnUnheldReopening(const NetworkInventory& inventory, int stressMode);

}  // namespace velmo
