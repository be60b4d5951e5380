// Status checks made during the trials (check valves, pumps above shutoff
// head, PRV/PSV/FCV states, links into full or empty tanks, junction
// pressure-switch controls) and the solver's own status/setting changes.
#include <cmath>

#include "toolkit/hydraulics/solver_workspace.h"

namespace engine {
namespace hydraulics {
namespace {

SolverLinkStatus prvStatus(const Context& c, int k, SolverLinkStatus s, double hset, double h1, double h2) {
  const double q = c.st.flow[k];
  const double hml = c.ws.minorLoss[k] * q * q;
  switch (s) {
    case SolverLinkStatus::Active:
      if (q < -kFlowTol) return SolverLinkStatus::Closed;
      if (h1 - hml < hset - kHeadTol) return SolverLinkStatus::Open;
      return SolverLinkStatus::Active;
    case SolverLinkStatus::Open:
      if (q < -kFlowTol) return SolverLinkStatus::Closed;
      if (h2 >= hset + kHeadTol) return SolverLinkStatus::Active;
      return SolverLinkStatus::Open;
    case SolverLinkStatus::Closed:
      if (h1 >= hset + kHeadTol && h2 < hset - kHeadTol) return SolverLinkStatus::Active;
      if (h1 < hset - kHeadTol && h1 > h2 + kHeadTol) return SolverLinkStatus::Open;
      return SolverLinkStatus::Closed;
    case SolverLinkStatus::XPressure:
      if (q < -kFlowTol) return SolverLinkStatus::Closed;
      return s;
    default: return s;
  }
}

SolverLinkStatus psvStatus(const Context& c, int k, SolverLinkStatus s, double hset, double h1, double h2) {
  const double q = c.st.flow[k];
  const double hml = c.ws.minorLoss[k] * q * q;
  switch (s) {
    case SolverLinkStatus::Active:
      if (q < -kFlowTol) return SolverLinkStatus::Closed;
      if (h2 + hml > hset + kHeadTol) return SolverLinkStatus::Open;
      return SolverLinkStatus::Active;
    case SolverLinkStatus::Open:
      if (q < -kFlowTol) return SolverLinkStatus::Closed;
      if (h1 < hset - kHeadTol) return SolverLinkStatus::Active;
      return SolverLinkStatus::Open;
    case SolverLinkStatus::Closed:
      if (h2 > hset + kHeadTol && h1 > h2 + kHeadTol) return SolverLinkStatus::Open;
      if (h1 >= hset + kHeadTol && h1 > h2 + kHeadTol) return SolverLinkStatus::Active;
      return SolverLinkStatus::Closed;
    case SolverLinkStatus::XPressure:
      if (q < -kFlowTol) return SolverLinkStatus::Closed;
      return s;
    default: return s;
  }
}

SolverLinkStatus fcvStatus(const Context& c, int k, SolverLinkStatus s, double h1, double h2) {
  const double q = c.st.flow[k];
  if (h1 - h2 < -kHeadTol) return SolverLinkStatus::XFcv;
  if (q < -kFlowTol) return SolverLinkStatus::XFcv;
  if (s == SolverLinkStatus::XFcv && q >= c.st.setting[k]) return SolverLinkStatus::Active;
  return s;
}

SolverLinkStatus pumpStatus(const Context& c, int k, double headGain) {
  const Link& link = c.net.links[k];
  const bool constantPower = link.pump >= 0 && c.ws.pumps[link.pump].kind == PumpKind::ConstantPower;
  // A constant-power pump left with next to no flow (pumping into a dead
  // end, say) cannot deliver its power: its head gain would be unbounded.
  // EPANET closes it for the time being, before any test of that head gain;
  // a small but real flow keeps it open.
  if (constantPower && c.st.flow[k] < kTiny) return SolverLinkStatus::TempClosed;
  double hmax = kBig;
  if (link.pump >= 0 && !constantPower) {
    const double s = c.st.setting[k];
    hmax = s * s * c.ws.pumps[link.pump].hmax;
  }
  if (headGain > hmax + kHeadTol) return SolverLinkStatus::XHead;
  return SolverLinkStatus::Open;
}

// Prevents flow into a full tank and out of an empty one.
void tankLinkStatus(Context& c, int k) {
  if (c.st.status[k] <= SolverLinkStatus::Closed) return;
  const Link& link = c.net.links[k];
  int n1 = link.from, n2 = link.to;
  double q = c.st.flow[k];
  const Tank* tank = tankOfNode(c, n1);
  if (!tank) {
    tank = tankOfNode(c, n2);
    if (!tank) return;
    std::swap(n1, n2);
    q = -q;
  }
  if (tank->isReservoir) return;
  // Full and empty are judged on the head, against the tank's highest and
  // lowest levels: a volume one unit in the last place over its limit, left
  // by the level update at a filling event, with a head that falls just
  // short of the top is not yet full. A link to a full tank closes while its
  // flow goes in, one to an empty tank while its flow comes out, on the sign
  // of the flow alone, as EPANET 2.3.5 decides it.
  const double head = c.st.head[n1];
  if (head >= tank->maxHeadFt && !tank->canOverflow) {
    if (link.type == LinkType::Pump) {
      if (link.to == n1) c.st.status[k] = SolverLinkStatus::TempClosed;
    } else if (q < 0.0) {
      c.st.status[k] = SolverLinkStatus::TempClosed;
    }
  }
  if (head <= tank->minHeadFt) {
    if (link.type == LinkType::Pump) {
      if (link.from == n1) c.st.status[k] = SolverLinkStatus::TempClosed;
    } else if (q > 0.0) {
      c.st.status[k] = SolverLinkStatus::TempClosed;
    }
  }
}

void resetPumpFlow(Context& c, int k) {
  const Link& link = c.net.links[k];
  if (link.pump >= 0 && c.ws.pumps[link.pump].kind == PumpKind::ConstantPower) c.st.flow[k] = c.ws.pumps[link.pump].q0;
}

}  // namespace

SolverLinkStatus checkValveStatus(SolverLinkStatus s, double dh, double q) {
  if (std::fabs(dh) > kHeadTol) {
    if (dh < -kHeadTol) return SolverLinkStatus::Closed;
    if (q < -kFlowTol) return SolverLinkStatus::Closed;
    return SolverLinkStatus::Open;
  }
  if (q < -kFlowTol) return SolverLinkStatus::Closed;
  return s;
}

bool valveStatusChecks(Context& c) {
  bool change = false;
  for (const Valve& valve : c.net.valves) {
    const int k = valve.link;
    if (k < 0 || c.st.setting[k] == kMissingSetting) continue;
    const Link& link = c.net.links[k];
    const SolverLinkStatus before = c.st.status[k];
    const double h1 = c.st.head[link.from], h2 = c.st.head[link.to];
    if (link.type == LinkType::Prv) {
      c.st.status[k] = prvStatus(c, k, before, c.net.nodes[link.to].elevationFt + c.st.setting[k], h1, h2);
    } else if (link.type == LinkType::Psv) {
      c.st.status[k] = psvStatus(c, k, before, c.net.nodes[link.from].elevationFt + c.st.setting[k], h1, h2);
    } else {
      continue;
    }
    if (before != c.st.status[k]) change = true;
  }
  return change;
}

bool linkStatusChecks(Context& c) {
  bool change = false;
  for (const int k : c.ws.checkedLinks) {
    const SolverLink& link = c.ws.links[k];
    const int n1 = link.from, n2 = link.to;
    const double dh = c.st.head[n1] - c.st.head[n2];
    const SolverLinkStatus before = c.st.status[k];
    if (before == SolverLinkStatus::XHead || before == SolverLinkStatus::TempClosed) c.st.status[k] = SolverLinkStatus::Open;
    if (link.type == LinkType::CvPipe) c.st.status[k] = checkValveStatus(c.st.status[k], dh, c.st.flow[k]);
    if (link.type == LinkType::Pump && c.st.status[k] >= SolverLinkStatus::Open && c.st.setting[k] > 0.0)
      c.st.status[k] = pumpStatus(c, k, -dh);
    if (link.type == LinkType::Fcv && c.st.setting[k] != kMissingSetting)
      c.st.status[k] = fcvStatus(c, k, before, c.st.head[n1], c.st.head[n2]);
    if (link.fromColumn < 0 || link.toColumn < 0) tankLinkStatus(c, k);
    if (before != c.st.status[k]) change = true;
  }
  return change;
}

bool pressureSwitchControls(Context& c) {
  bool any = false;
  for (const Control& control : c.net.controls) {
    const int k = control.link;
    if (k < 0 || k >= static_cast<int>(c.net.links.size())) continue;
    const int n = control.node;
    if (n < 0 || isFixedGrade(c, n)) continue;
    // Switched-off controls on junction pressures act here all the same:
    // EPANET 2.3.5 reads the flag in the period's controls only.
    if (control.detached) continue;
    bool reset = false;
    if (control.type == ControlType::LowLevel && c.st.head[n] <= control.gradeFt + kHeadTol) reset = true;
    if (control.type == ControlType::HighLevel && c.st.head[n] >= control.gradeFt - kHeadTol) reset = true;
    if (!reset) continue;
    const Link& link = c.net.links[k];
    SolverLinkStatus target;
    double setting;
    controlTarget(c, control, target, setting);
    bool change = false;
    const SolverLinkStatus s = c.st.status[k];
    if (link.type == LinkType::Pipe && s != target) change = true;
    if (link.type == LinkType::Pump && c.st.setting[k] != setting) change = true;
    if (link.type >= LinkType::Prv) {
      if (c.st.setting[k] != setting) change = true;
      else if (c.st.setting[k] == kMissingSetting && s != target) change = true;
    }
    if (change) {
      c.st.status[k] = target;
      if (link.type > LinkType::Pipe) c.st.setting[k] = setting;
      any = true;
    }
  }
  return any;
}

bool fixBadValve(Context& c, int node) {
  for (const Valve& valve : c.net.valves) {
    const int k = valve.link;
    if (k < 0) continue;
    const Link& link = c.net.links[k];
    if (node != link.from && node != link.to) continue;
    if (link.type == LinkType::Prv || link.type == LinkType::Psv || link.type == LinkType::Fcv) {
      if (c.st.status[k] == SolverLinkStatus::Active) {
        c.st.status[k] = link.type == LinkType::Fcv ? SolverLinkStatus::XFcv : SolverLinkStatus::XPressure;
        return true;
      }
    }
    return false;
  }
  return false;
}

void setSolverLinkStatus(Context& c, int k, bool open) {
  const Link& link = c.net.links[k];
  SolverLinkStatus& s = c.st.status[k];
  double& setting = c.st.setting[k];
  const bool valve = link.type > LinkType::Pump && link.type != LinkType::Gpv;
  if (open) {
    if (link.type == LinkType::Pump) {
      setting = 1.0;
      if (s == SolverLinkStatus::Closed) resetPumpFlow(c, k);
    }
    if (valve) setting = kMissingSetting;
    s = SolverLinkStatus::Open;
  } else {
    if (link.type == LinkType::Pump) setting = 0.0;
    if (valve) setting = kMissingSetting;
    s = SolverLinkStatus::Closed;
  }
}

void setSolverLinkSetting(Context& c, int k, double value) {
  const Link& link = c.net.links[k];
  SolverLinkStatus& s = c.st.status[k];
  double& setting = c.st.setting[k];
  if (link.type == LinkType::Pump) {
    setting = value;
    if (value > 0.0 && s <= SolverLinkStatus::Closed) {
      resetPumpFlow(c, k);
      s = SolverLinkStatus::Open;
    }
    if (value == 0.0 && s > SolverLinkStatus::Closed) s = SolverLinkStatus::Closed;
  } else if (link.type == LinkType::Fcv) {
    setting = value;
    s = SolverLinkStatus::Active;
  } else {
    if (setting == kMissingSetting && s <= SolverLinkStatus::Closed) s = SolverLinkStatus::Open;
    setting = value;
  }
}

void controlTarget(const Context& c, const Control& control, SolverLinkStatus& status, double& setting) {
  const Link& link = c.net.links[control.link];
  if (control.hasSetting) {
    setting = control.setting;
    if (link.type == LinkType::Pump || link.type == LinkType::Pipe || link.type == LinkType::CvPipe)
      status = setting == 0.0 ? SolverLinkStatus::Closed : SolverLinkStatus::Open;
    else
      status = SolverLinkStatus::Active;
    if (link.type == LinkType::Pipe || link.type == LinkType::CvPipe) setting = c.st.setting[control.link];
    return;
  }
  status = control.status == LinkStatus::Closed ? SolverLinkStatus::Closed
           : control.status == LinkStatus::Active ? SolverLinkStatus::Active
                                                  : SolverLinkStatus::Open;
  if (link.type == LinkType::Pump) setting = status == SolverLinkStatus::Closed ? 0.0 : 1.0;
  else if (link.type == LinkType::Gpv) setting = c.st.setting[control.link];
  else if (link.type == LinkType::Pipe || link.type == LinkType::CvPipe) setting = c.st.setting[control.link];
  else setting = kMissingSetting;
}

}  // namespace hydraulics
}  // namespace engine
