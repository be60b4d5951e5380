// Exported toolkit functions for simple controls. Levels and settings are
// in user units at the boundary (tank levels in length units, junction
// levels as pressures, valve settings in pressure or flow units).
#include <cmath>

#include "toolkit/api/api_common.h"
#include "toolkit/hydraulics/prefix_reuse.h"

using namespace engine;

// Reads, replaces, detaches and enables simple controls that already exist in the network. Callers
// count controls, links and nodes from 1 while the records hold 0-based indexes, so the two
// directions add and subtract 1. Levels are stored as absolute grades in feet and turned into a
// tank level or junction pressure only here, with the node's elevation as the base. A setter
// builds its new record completely before storing it, so a rejected call leaves the control as it
// was. The 2.0-style forms pass through the EN_ forms with the default handle.
TOOLKIT_API EN_getcontrol(EN_Project ph, int index, int* type, int* linkIndex, double* setting, int* nodeIndex,
                          double* level) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  // All pointers are checked before the first write. The outputs are then zeroed, so a later error
  // leaves zeros rather than stale values.
  if (!type || !linkIndex || !setting || !nodeIndex || !level) return kErrNumber;
  *type = *linkIndex = *nodeIndex = 0;
  *setting = *level = 0.0;
  if (!p.open) return kErrNoNetwork;
  const Network& net = p.network;
  if (index < 1 || index > static_cast<int>(net.controls.size())) return kErrNoControl;
  const Control& c = net.controls[index - 1];
  const UnitFactors f = factors(p);
  *type = static_cast<int>(c.type);
  *linkIndex = c.detached ? 0 : c.link + 1;
  // A control that only sets a status reports -1e10 for CLOSED and 1e10
  // for OPEN, as EPANET 2.3 does.
  double s = c.hasSetting ? settingToUser(p, c.link, c.setting) : (c.status == LinkStatus::Closed ? -1.0e10 : 1.0e10);
  // A detached control still keeps its old link index, so this lookup also works when the reported
  // link is 0.
  const LinkType lt = net.links[c.link].type;
  // settingToUser would scale a pipe's value as a roughness under Darcy-Weisbach, but
  // EN_setcontrol stores it unscaled. Taking the raw value keeps 0.5 at 0.5 instead of 500 with a
  // length factor of 1.
  if (c.hasSetting && (lt == LinkType::Pipe || lt == LinkType::CvPipe)) s = c.setting;
  *setting = s;
  if (c.node >= 0 && (c.type == ControlType::LowLevel || c.type == ControlType::HighLevel)) {
    const Node& node = net.nodes[c.node];
    double factor = node.type == NodeType::Junction ? f.pressure : f.length;
    *nodeIndex = c.node + 1;
    *level = (c.gradeFt - node.elevationFt) * factor;
  } else {
    *level = static_cast<double>(c.timeSec);
  }
  return 0;
}

TOOLKIT_API EN_setcontrol(EN_Project ph, int index, int type, int linkIndex, double setting, int nodeIndex,
                          double level) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  // Logged before the checks below, so calls that they reject are recorded as well.
  logCall(p, LoggedCall::SetControl, index, type, linkIndex, setting, nodeIndex, level);
  if (!p.open) return kErrNoNetwork;
  Network& net = p.network;
  if (index < 1 || index > static_cast<int>(net.controls.size())) return kErrNoControl;
  if (type < EN_LOWLEVEL || type > EN_TIMEOFDAY) return kErrParameter;
  Control& c = net.controls[index - 1];
  // Link 0 detaches the control from its link; its enabled flag stays.
  if (linkIndex == 0) {
    c.detached = true;
    notifyModelChange(p);
    return 0;
  }
  if (!validLink(p, linkIndex)) return kErrUndefLink;
  const LinkType lt = net.links[linkIndex - 1].type;
  if (lt == LinkType::CvPipe) return kErrControlCv;
  // NaN would slip through the sign checks below, since comparisons with it are false.
  if (!std::isfinite(setting) || !std::isfinite(level)) return kErrNumber;
  if (setting < 0.0 && (lt == LinkType::Pump || lt == LinkType::Pipe)) return kErrNumber;
  const bool levelControl = type == EN_LOWLEVEL || type == EN_HILEVEL;
  if (levelControl && !validNode(p, nodeIndex)) return kErrUndefNode;
  // For time controls the level argument carries seconds, so it cannot be negative; the node index
  // is ignored.
  if (!levelControl && level < 0.0) return kErrNumber;

  Control n;
  n.type = static_cast<ControlType>(type);
  n.link = linkIndex - 1;
  switch (lt) {
    case LinkType::Gpv:
      // This valve type has no numeric setting to control: 0 closes it and any other value opens
      // it.
      n.hasSetting = false;
      n.status = setting == 0.0 ? LinkStatus::Closed : LinkStatus::Open;
      break;
    case LinkType::Pipe:  // the setting reads back as given; 0 closes the pipe, anything else opens it
    case LinkType::Pump:
      n.hasSetting = true;
      n.setting = setting;
      n.status = setting == 0.0 ? LinkStatus::Closed : LinkStatus::Open;
      break;
    default:
      n.hasSetting = true;
      n.setting = settingFromUser(p, n.link, setting);
      n.status = LinkStatus::Active;
      break;
  }
  if (levelControl) {
    const Node& node = net.nodes[nodeIndex - 1];
    const UnitFactors f = factors(p);
    n.node = nodeIndex - 1;
    // The inverse of the reading in EN_getcontrol: a tank at elevation 100 ft with level 20 and a
    // length factor of 1 is stored as grade 120.
    n.gradeFt = node.elevationFt + level / (node.type == NodeType::Junction ? f.pressure : f.length);
  } else {
    n.timeSec = static_cast<long>(std::lround(level));  // kept as given, as EPANET 2.3 does
  }
  // Replaces the whole record, so fields not set above, such as the detached and enabled flags,
  // take the defaults of Control.
  c = n;
  notifyModelChange(p);
  return 0;
}

TOOLKIT_API EN_getcontrolenabled(EN_Project ph, int index, int* enabled) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!enabled) return kErrNumber;
  *enabled = 0;
  if (!p.open) return kErrNoNetwork;
  if (index < 1 || index > static_cast<int>(p.network.controls.size())) return kErrNoControl;
  *enabled = p.network.controls[index - 1].enabled ? 1 : 0;
  return 0;
}

TOOLKIT_API EN_setcontrolenabled(EN_Project ph, int index, int enabled) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::SetControlEnabled, index, enabled);
  if (!p.open) return kErrNoNetwork;
  if (index < 1 || index > static_cast<int>(p.network.controls.size())) return kErrNoControl;
  // Only 0 and 1 are accepted; other non-zero values are an error rather than true.
  if (enabled != 0 && enabled != 1) return kErrNumber;
  p.network.controls[index - 1].enabled = enabled == 1;
  return 0;
}

// The 2.0-style functions: the same on the default project, values in
// single precision.

TOOLKIT_API ENgetcontrol(int index, int* type, int* linkIndex, float* setting, int* nodeIndex, float* level) {
  double settingWide = 0.0;
  double levelWide = 0.0;
  // A null float pointer is passed on as null, so that the EN_ form makes the check and returns
  // its usual error.
  const int code = EN_getcontrol(defaultHandle(), index, type, linkIndex, setting ? &settingWide : nullptr, nodeIndex,
                                 level ? &levelWide : nullptr);
  // Copied whatever the code, so the zeros of a failed call reach the caller too. With one pointer
  // null nothing is written, as in the EN_ form.
  if (type && linkIndex && setting && nodeIndex && level) {
    *setting = static_cast<float>(settingWide);
    *level = static_cast<float>(levelWide);
  }
  return code;
}

TOOLKIT_API ENsetcontrol(int index, int type, int linkIndex, float setting, int nodeIndex, float level) {
  return EN_setcontrol(defaultHandle(), index, type, linkIndex, setting, nodeIndex, level);
}

TOOLKIT_API ENgetcontrolenabled(int index, int* enabled) {
  return EN_getcontrolenabled(defaultHandle(), index, enabled);
}

TOOLKIT_API ENsetcontrolenabled(int index, int enabled) {
  return EN_setcontrolenabled(defaultHandle(), index, enabled);
}
