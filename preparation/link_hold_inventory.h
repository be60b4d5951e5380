// What could reopen a failed pipe or pump inside its failure window, beyond
// the simple controls of the inventory: a pump's speed pattern (each of its
// steps sets the pump's speed, and a speed above 0 opens it), and the
// actions of rule-based controls. The preparation pass reads it as far as
// the toolkit tells it, and notes what the toolkit can hold off.
#pragma once

#include <vector>

#include "interface/platform/optional_toolkit.h"

namespace velmo {

// One THEN or ELSE action of a rule that can open its link (any status
// other than CLOSED: OPEN, or a setting that opens a pump).
struct OpeningRuleAction {
  int rule = 0;  // 1-based rule index
  int link = 0;  // 1-based link index
};

struct LinkHoldInventory {
  // Speed pattern of each pump, parallel to pumpLinks; known when the
  // toolkit reported every one (EN_LINKPATTERN).
  bool speedPatternsKnown = false;
  std::vector<int> pumpSpeedPatterns;
  bool anySpeedPattern = false;  // some pump has one (or unknown)
  // Simple controls can be rewritten (ENsetcontrol).
  bool controlsSettable = false;
  // Rule-based controls: the count; the opening actions where the toolkit
  // lists them; each rule's own enabled flag; and whether rules can be
  // switched off for a window.
  int ruleCount = 0;
  bool ruleActionsKnown = false;
  std::vector<OpeningRuleAction> openingActions;
  std::vector<int> ruleEnabled;  // [ruleCount], 1 where not told
  bool rulesSwitchable = false;
};

// Reads the hold inventory from the open network. pumpLinks are the pumps'
// link indices; ENgetcount is the analysis set's.
LinkHoldInventory readLinkHoldInventory(const ToolkitBinding& toolkit,
                                        const OptionalToolkit& optional,
                                        const std::vector<int>& pumpLinks);

}  // namespace velmo
