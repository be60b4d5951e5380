// Exported toolkit functions for time patterns and data curves. Patterns
// may be added and changed while the solvers are open (Velmocode adds its
// contaminant pattern between ENopenQ and ENinitQ).
#include <cmath>

#include "toolkit/api/api_common.h"
#include "toolkit/hydraulics/prefix_reuse.h"
#include "toolkit/network/curves.h"

using namespace engine;

TOOLKIT_API EN_addpattern(EN_Project ph, const char* id) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::AddPattern, id);
  if (!p.open) return kErrNoNetwork;
  if (!validNewId(id)) return kErrIdName;
  Network& net = p.network;
  if (!net.patternIndex.insert(id, static_cast<int>(net.patterns.size()))) return kErrDuplicateId;
  net.patterns.push_back(Pattern{id, {1.0}});
  notifyModelChange(p);
  return 0;
}

TOOLKIT_API EN_getpatternindex(EN_Project ph, const char* id, int* index) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!index) return kErrNumber;
  *index = 0;
  if (!p.open) return kErrNoNetwork;
  const int found = p.network.patternIndex.find(id ? id : "");
  if (found < 0) return kErrUndefPattern;
  *index = found + 1;
  return 0;
}

TOOLKIT_API EN_getpatternid(EN_Project ph, int index, char* id) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!id) return kErrNumber;
  id[0] = '\0';
  if (!p.open) return kErrNoNetwork;
  if (!validPattern(p, index)) return kErrUndefPattern;
  copyId(p.network.patterns[index - 1].id, id);
  return 0;
}

TOOLKIT_API EN_getpatternlen(EN_Project ph, int index, int* len) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!len) return kErrNumber;
  *len = 0;
  if (!p.open) return kErrNoNetwork;
  if (!validPattern(p, index)) return kErrUndefPattern;
  *len = static_cast<int>(p.network.patterns[index - 1].factors.size());
  return 0;
}

TOOLKIT_API EN_getpatternvalue(EN_Project ph, int index, int period, double* value) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!value) return kErrNumber;
  *value = 0.0;
  if (!p.open) return kErrNoNetwork;
  if (!validPattern(p, index)) return kErrUndefPattern;
  const auto& f = p.network.patterns[index - 1].factors;
  if (period < 1 || period > static_cast<int>(f.size())) return kErrParameter;
  *value = f[period - 1];
  return 0;
}

TOOLKIT_API EN_setpatternvalue(EN_Project ph, int index, int period, double value) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::SetPatternValue, index, period, value);
  if (!p.open) return kErrNoNetwork;
  if (!validPattern(p, index)) return kErrUndefPattern;
  auto& f = p.network.patterns[index - 1].factors;
  if (period < 1 || period > static_cast<int>(f.size())) return kErrParameter;
  if (!std::isfinite(value)) return kErrNumber;
  f[period - 1] = value;
  notifyModelChange(p);
  return 0;
}

TOOLKIT_API EN_setpattern(EN_Project ph, int index, double* values, int len) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::SetPattern, index, LoggedArray{values, len});
  if (!p.open) return kErrNoNetwork;
  if (!validPattern(p, index)) return kErrUndefPattern;
  if (!values || len <= 0) return kErrNumber;
  std::vector<double> f(values, values + len);
  for (double v : f)
    if (!std::isfinite(v)) return kErrNumber;
  p.network.patterns[index - 1].factors = std::move(f);
  notifyModelChange(p);
  return 0;
}

TOOLKIT_API EN_getaveragepatternvalue(EN_Project ph, int index, double* value) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!value) return kErrNumber;
  *value = 0.0;
  if (!p.open) return kErrNoNetwork;
  if (!validPattern(p, index)) return kErrUndefPattern;
  const auto& f = p.network.patterns[index - 1].factors;
  double sum = 0.0;
  for (double v : f) sum += v;
  *value = f.empty() ? 0.0 : sum / f.size();
  return 0;
}

TOOLKIT_API EN_addcurve(EN_Project ph, const char* id) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::AddCurve, id);
  if (!p.open) return kErrNoNetwork;
  if (!validNewId(id)) return kErrIdName;
  Network& net = p.network;
  if (!net.curveIndex.insert(id, static_cast<int>(net.curves.size()))) return kErrDuplicateId;
  Curve c;
  c.id = id;
  c.x = {1.0};
  c.y = {1.0};
  net.curves.push_back(c);
  return 0;
}

TOOLKIT_API EN_getcurveindex(EN_Project ph, const char* id, int* index) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!index) return kErrNumber;
  *index = 0;
  if (!p.open) return kErrNoNetwork;
  const int found = p.network.curveIndex.find(id ? id : "");
  if (found < 0) return kErrUndefCurve;
  *index = found + 1;
  return 0;
}

TOOLKIT_API EN_getcurveid(EN_Project ph, int index, char* id) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!id) return kErrNumber;
  id[0] = '\0';
  if (!p.open) return kErrNoNetwork;
  if (!validCurve(p, index)) return kErrUndefCurve;
  copyId(p.network.curves[index - 1].id, id);
  return 0;
}

TOOLKIT_API EN_getcurvelen(EN_Project ph, int index, int* len) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!len) return kErrNumber;
  *len = 0;
  if (!p.open) return kErrNoNetwork;
  if (!validCurve(p, index)) return kErrUndefCurve;
  *len = static_cast<int>(p.network.curves[index - 1].x.size());
  return 0;
}

TOOLKIT_API EN_getcurvevalue(EN_Project ph, int curveIndex, int pointIndex, double* x, double* y) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!x || !y) return kErrNumber;
  *x = *y = 0.0;
  if (!p.open) return kErrNoNetwork;
  if (!validCurve(p, curveIndex)) return kErrUndefCurve;
  const Curve& c = p.network.curves[curveIndex - 1];
  if (pointIndex < 1 || pointIndex > static_cast<int>(c.x.size())) return kErrParameter;
  *x = c.x[pointIndex - 1];
  *y = c.y[pointIndex - 1];
  return 0;
}

namespace {
// Pumps using a changed curve get their fitted coefficients again.
void curveChanged(Project& p, int curveIndex) {
  for (size_t i = 0; i < p.network.pumps.size(); ++i)
    if (p.network.pumps[i].headCurve == curveIndex) updatePumpCurve(p.network, static_cast<int>(i));
  notifyCurveChange(p);
}
}  // namespace

TOOLKIT_API EN_setcurvevalue(EN_Project ph, int curveIndex, int pointIndex, double x, double y) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::SetCurveValue, curveIndex, pointIndex, x, y);
  if (!p.open) return kErrNoNetwork;
  if (!validCurve(p, curveIndex)) return kErrUndefCurve;
  Curve& c = p.network.curves[curveIndex - 1];
  if (pointIndex < 1 || pointIndex > static_cast<int>(c.x.size())) return kErrParameter;
  if (!std::isfinite(x) || !std::isfinite(y)) return kErrNumber;
  c.x[pointIndex - 1] = x;
  c.y[pointIndex - 1] = y;
  curveChanged(p, curveIndex);
  return 0;
}

TOOLKIT_API EN_setcurve(EN_Project ph, int index, double* xValues, double* yValues, int nPoints) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::SetCurve, index, LoggedArray{xValues, nPoints}, LoggedArray{yValues, nPoints});
  if (!p.open) return kErrNoNetwork;
  if (!validCurve(p, index)) return kErrUndefCurve;
  if (!xValues || !yValues || nPoints <= 0) return kErrNumber;
  Curve& c = p.network.curves[index - 1];
  c.x.assign(xValues, xValues + nPoints);
  c.y.assign(yValues, yValues + nPoints);
  curveChanged(p, index);
  return 0;
}

// The 2.0-style functions: the same on the default project, values in
// single precision.

TOOLKIT_API ENaddpattern(const char* id) {
  return EN_addpattern(defaultHandle(), id);
}

TOOLKIT_API ENgetpatternindex(const char* id, int* index) {
  return EN_getpatternindex(defaultHandle(), id, index);
}

TOOLKIT_API ENgetpatternid(int index, char* id) {
  return EN_getpatternid(defaultHandle(), index, id);
}

TOOLKIT_API ENgetpatternlen(int index, int* len) {
  return EN_getpatternlen(defaultHandle(), index, len);
}

TOOLKIT_API ENgetpatternvalue(int index, int period, float* value) {
  double valueWide = 0.0;
  const int code = EN_getpatternvalue(defaultHandle(), index, period, value ? &valueWide : nullptr);
  if (value) *value = static_cast<float>(valueWide);
  return code;
}

TOOLKIT_API ENsetpatternvalue(int index, int period, float value) {
  return EN_setpatternvalue(defaultHandle(), index, period, value);
}

TOOLKIT_API ENsetpattern(int index, float* values, int len) {
  std::vector<double> valuesWide = widened(values, len);
  return EN_setpattern(defaultHandle(), index, valuesWide.empty() ? nullptr : valuesWide.data(), len);
}

TOOLKIT_API ENgetaveragepatternvalue(int index, float* value) {
  double valueWide = 0.0;
  const int code = EN_getaveragepatternvalue(defaultHandle(), index, value ? &valueWide : nullptr);
  if (value) *value = static_cast<float>(valueWide);
  return code;
}

TOOLKIT_API ENaddcurve(const char* id) {
  return EN_addcurve(defaultHandle(), id);
}

TOOLKIT_API ENgetcurveindex(const char* id, int* index) {
  return EN_getcurveindex(defaultHandle(), id, index);
}

TOOLKIT_API ENgetcurveid(int index, char* id) {
  return EN_getcurveid(defaultHandle(), index, id);
}

TOOLKIT_API ENgetcurvelen(int index, int* len) {
  return EN_getcurvelen(defaultHandle(), index, len);
}

TOOLKIT_API ENgetcurvevalue(int curveIndex, int pointIndex, float* x, float* y) {
  double xWide = 0.0;
  double yWide = 0.0;
  const int code =
      EN_getcurvevalue(defaultHandle(), curveIndex, pointIndex, x ? &xWide : nullptr, y ? &yWide : nullptr);
  if (x && y) {
    *x = static_cast<float>(xWide);
    *y = static_cast<float>(yWide);
  }
  return code;
}

TOOLKIT_API ENsetcurvevalue(int curveIndex, int pointIndex, float x, float y) {
  return EN_setcurvevalue(defaultHandle(), curveIndex, pointIndex, x, y);
}

TOOLKIT_API ENsetcurve(int index, float* xValues, float* yValues, int nPoints) {
  std::vector<double> xValuesWide = widened(xValues, nPoints);
  std::vector<double> yValuesWide = widened(yValues, nPoints);
  return EN_setcurve(defaultHandle(), index, xValuesWide.empty() ? nullptr : xValuesWide.data(),
                     yValuesWide.empty() ? nullptr : yValuesWide.data(), nPoints);
}
