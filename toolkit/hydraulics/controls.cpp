// Simple controls: applied at the start of each period (tank level, timer,
// time of day) and their effect on the length of the hydraulic step.
#include <cmath>

#include "toolkit/hydraulics/solver_workspace.h"

namespace engine {
namespace hydraulics {
namespace {

constexpr long kSecondsPerDay = 86400;

long roundToLong(double x) { return x >= 0.0 ? static_cast<long>(x + 0.5) : static_cast<long>(x - 0.5); }

// Guards the link index before either loop below indexes the links with it. The node index is not
// covered, so each caller tests that itself.
bool validControl(const Context& c, const Control& control) {
  return controlActs(control) && control.link >= 0 && control.link < static_cast<int>(c.net.links.size());
}

}  // namespace

// Returns how many controls changed a link. Controls run in list order and each sees what earlier
// ones wrote, so when two act on the same link the later one decides.
int applyTimeControls(Context& c) {
  int changes = 0;
  const long t = c.st.time;
  for (const Control& control : c.net.controls) {
    if (!validControl(c, control)) continue;
    const int k = control.link;
    bool reset = false;
    const int n = control.node;
    if (n >= 0 && n < static_cast<int>(c.net.nodes.size()) && isFixedGrade(c, n) && c.net.nodes[n].tank >= 0) {
      // Level control on a tank: compared as volumes, with one second of the
      // tank's inflow as tolerance.
      const int tk = c.net.nodes[n].tank;
      // Cubic feet per second over one second give cubic feet: with a flow of 2 cfs a low-level
      // control already fires 2 ft3 above its level. This absorbs steps rounded to whole seconds,
      // which may stop just short of the level.
      const double vplus = std::fabs(c.st.demand[n]);
      const double v1 = tankVolumeAt(c, tk, c.st.head[n]);
      const double v2 = tankVolumeAt(c, tk, control.gradeFt);
      if (control.type == ControlType::LowLevel && v1 <= v2 + vplus) reset = true;
      if (control.type == ControlType::HighLevel && v1 >= v2 - vplus) reset = true;
    }
    if (control.type == ControlType::Timer && control.timeSec == t) reset = true;
    // The clock wraps at midnight: a start at 82800 s and an elapsed time of 7200 s give 90000,
    // which is 3600 s, or 1:00.
    if (control.type == ControlType::TimeOfDay && (t + c.ws.startClock) % kSecondsPerDay == control.timeSec) reset = true;
    if (!reset) continue;

    const Link& link = c.net.links[k];
    // Statuses are reduced to closed or open before the comparison, so a link that is already
    // temporarily closed does not count as changed by a control that closes it.
    const SolverLinkStatus s1 = c.st.status[k] <= SolverLinkStatus::Closed ? SolverLinkStatus::Closed : SolverLinkStatus::Open;
    SolverLinkStatus s2;
    double setting;
    controlTarget(c, control, s2, setting);
    const double k1 = c.st.setting[k];
    // For link types up to Pipe the old setting is carried over, so a control can change only
    // their status.
    const double k2 = link.type > LinkType::Pipe ? setting : k1;
    if (link.type == LinkType::Pump && s1 == SolverLinkStatus::Closed && s2 == SolverLinkStatus::Open) {
      if (link.pump >= 0 && c.ws.pumps[link.pump].kind == PumpKind::ConstantPower) c.st.flow[k] = c.ws.pumps[link.pump].q0;
    }
    if (s1 != s2 || k1 != k2) {
      c.st.status[k] = s2;
      c.st.setting[k] = k2;
      ++changes;
      logControlAction(c, control);
    }
  }
  return changes;
}

// Lowers the proposed step so that it ends when the next effective control is due; it never
// lengthens it.
void controlTimeStep(Context& c, long& step) {
  const long now = c.st.time;
  for (const Control& control : c.net.controls) {
    if (!validControl(c, control)) continue;
    long t = 0;
    const int n = control.node;
    if (n >= 0 && n < static_cast<int>(c.net.nodes.size())) {
      if (!isFixedGrade(c, n) || c.net.nodes[n].tank < 0) continue;
      const double h = c.st.head[n];
      const double q = c.st.demand[n];
      if (std::fabs(q) <= kZeroFlow) continue;
      // Only a level moving towards the control's level gives a time. Volume and flow then have
      // the same sign: 500 ft3 left to fill at 2 cfs gives 250 s.
      if ((h < control.gradeFt && control.type == ControlType::HighLevel && q > 0.0) ||
          (h > control.gradeFt && control.type == ControlType::LowLevel && q < 0.0)) {
        const int tk = c.net.nodes[n].tank;
        const double v = tankVolumeAt(c, tk, control.gradeFt) - c.st.tankVolume[tk];
        t = roundToLong(v / q);
      }
    }
    if (control.type == ControlType::Timer && control.timeSec > now) t = control.timeSec - now;
    if (control.type == ControlType::TimeOfDay) {
      const long t1 = (now + c.ws.startClock) % kSecondsPerDay;
      const long t2 = control.timeSec;
      // When today's time has passed, the wait runs over midnight: from 82800 to 3600 it is 86400
      // - 82800 + 3600 = 7200 s.
      t = t2 >= t1 ? t2 - t1 : kSecondsPerDay - t1 + t2;
    }
    // Zero means that no time was found or the control is due now, and must not produce an empty
    // step.
    if (t > 0 && t < step) {
      // Only a control that would change something shortens the step.
      const int k = control.link;
      SolverLinkStatus target;
      double setting;
      controlTarget(c, control, target, setting);
      if ((c.net.links[k].type > LinkType::Pipe && c.st.setting[k] != setting) || c.st.status[k] != target) step = t;
    }
  }
}

}  // namespace hydraulics
}  // namespace engine
