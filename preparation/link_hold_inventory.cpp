// Reading what can reopen a failed link (see link_hold_inventory.h). Every
// query here is optional: a toolkit that lacks it, or fails it, leaves the
// matter unknown, and the analysis warns about what it cannot hold.
#include "preparation/link_hold_inventory.h"

#include <cmath>

namespace velmo {
namespace {

// Works all or nothing: the list ends up with one entry per pump, or empty with speedPatternsKnown
// still false.
void readSpeedPatterns(const OptionalToolkit& optional, const std::vector<int>& pumpLinks,
                       LinkHoldInventory& hold) {
  // Assumes the worst until every pump has answered, so both early returns leave this true if
  // there are pumps. Without pumps it is false even when the query is missing.
  hold.anySpeedPattern = !pumpLinks.empty();
  if (!optional.ENgetlinkvalue) return;
  hold.pumpSpeedPatterns.assign(pumpLinks.size(), 0);
  for (std::size_t i = 0; i < pumpLinks.size(); ++i) {
    float pattern = 0.0f;
    if (optional.ENgetlinkvalue(pumpLinks[i], kLinkPattern, &pattern) > 0) {
      hold.pumpSpeedPatterns.clear();
      return;
    }
    // The toolkit hands the pattern index back as a float. Two pumps reading 0.0 and 3.0 give {0,
    // 3}, and the 3 alone sets anySpeedPattern below.
    hold.pumpSpeedPatterns[i] = static_cast<int>(std::lround(pattern));
  }
  hold.speedPatternsKnown = true;
  hold.anySpeedPattern = false;
  for (int p : hold.pumpSpeedPatterns) hold.anySpeedPattern |= p > 0;
}

// The actions of one rule (THEN, then ELSE) that can open their link.
bool readRuleActions(const OptionalToolkit& optional, int rule, LinkHoldInventory& hold) {
  int premises = 0, thenCount = 0, elseCount = 0;
  float priority = 0.0f;
  if (optional.ENgetrule(rule, &premises, &thenCount, &elseCount, &priority) > 0) return false;
  for (int part = 0; part < 2; ++part) {
    const int count = part == 0 ? thenCount : elseCount;
    const auto get = part == 0 ? optional.ENgetthenaction : optional.ENgetelseaction;
    for (int a = 1; a <= count; ++a) {
      int link = 0, status = 0;
      float setting = 0.0f;
      // Actions pushed before a failure stay in hold; readRules clears them, so a partial list
      // never passes for a complete one.
      if (get(rule, a, &link, &status, &setting) > 0) return false;
      if (status != kRuleIsClosed) hold.openingActions.push_back({rule, link});
    }
  }
  return true;
}

// Knowledge builds up in stages, and each early return keeps what was learned so far: the count,
// then the opening actions, then switchability, then the enabled flags. Unreadable actions
// therefore also leave rulesSwitchable false.
void readRules(const ToolkitBinding& toolkit, const OptionalToolkit& optional,
               LinkHoldInventory& hold) {
  int count = 0;
  if (toolkit.ENgetcount(kRuleCount, &count) > 0 || count <= 0) return;
  hold.ruleCount = count;
  // Rules count as enabled until the toolkit says otherwise.
  hold.ruleEnabled.assign(static_cast<std::size_t>(count), 1);
  if (!optional.ENgetrule || !optional.ENgetthenaction || !optional.ENgetelseaction) return;
  for (int r = 1; r <= count; ++r) {
    if (!readRuleActions(optional, r, hold)) {
      hold.openingActions.clear();
      return;
    }
  }
  hold.ruleActionsKnown = true;
  if (!optional.ENsetruleenabled) return;
  hold.rulesSwitchable = true;
  if (!optional.ENgetruleenabled) return;
  for (int r = 1; r <= count; ++r) {
    int enabled = 1;
    // Resets the flag because a failed call may have changed it; the rule then counts as enabled.
    if (optional.ENgetruleenabled(r, &enabled) > 0) enabled = 1;
    hold.ruleEnabled[static_cast<std::size_t>(r - 1)] = enabled ? 1 : 0;
  }
}

}  // namespace

LinkHoldInventory readLinkHoldInventory(const ToolkitBinding& toolkit,
                                        const OptionalToolkit& optional,
                                        const std::vector<int>& pumpLinks) {
  LinkHoldInventory hold;
  readSpeedPatterns(optional, pumpLinks, hold);
  // Tests only that the entry point was bound; no control is changed here.
  hold.controlsSettable = optional.ENsetcontrol != nullptr;
  readRules(toolkit, optional, hold);
  return hold;
}

}  // namespace velmo
