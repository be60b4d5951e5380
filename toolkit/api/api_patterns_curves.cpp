// Exported toolkit functions for time patterns and data curves. Patterns
// may be added and changed while the solvers are open (Velmocode adds its
// contaminant pattern between ENopenQ and ENinitQ).
#include <cmath>

#include "toolkit/api/api_common.h"
#include "toolkit/network/curves.h"

using namespace engine;

TOOLKIT_API ENaddpattern(const char* id) {
  Project& p = api();
  if (!p.open) return kErrNoNetwork;
  if (!validNewId(id)) return kErrIdName;
  Network& net = p.network;
  if (net.patternIndex.count(id)) return kErrDuplicateId;
  net.patternIndex[id] = static_cast<int>(net.patterns.size());
  net.patterns.push_back(Pattern{id, {1.0}});
  notifyModelChange(p);
  return 0;
}

TOOLKIT_API ENgetpatternindex(const char* id, int* index) {
  Project& p = api();
  if (!index) return kErrNumber;
  *index = 0;
  if (!p.open) return kErrNoNetwork;
  auto it = p.network.patternIndex.find(id ? id : "");
  if (it == p.network.patternIndex.end()) return kErrUndefPattern;
  *index = it->second + 1;
  return 0;
}

TOOLKIT_API ENgetpatternid(int index, char* id) {
  Project& p = api();
  if (!id) return kErrNumber;
  id[0] = '\0';
  if (!p.open) return kErrNoNetwork;
  if (!validPattern(p, index)) return kErrUndefPattern;
  copyId(p.network.patterns[index - 1].id, id);
  return 0;
}

TOOLKIT_API ENgetpatternlen(int index, int* len) {
  Project& p = api();
  if (!len) return kErrNumber;
  *len = 0;
  if (!p.open) return kErrNoNetwork;
  if (!validPattern(p, index)) return kErrUndefPattern;
  *len = static_cast<int>(p.network.patterns[index - 1].factors.size());
  return 0;
}

TOOLKIT_API ENgetpatternvalue(int index, int period, float* value) {
  Project& p = api();
  if (!value) return kErrNumber;
  *value = 0.0f;
  if (!p.open) return kErrNoNetwork;
  if (!validPattern(p, index)) return kErrUndefPattern;
  const auto& f = p.network.patterns[index - 1].factors;
  if (period < 1 || period > static_cast<int>(f.size())) return kErrParameter;
  *value = static_cast<float>(f[period - 1]);
  return 0;
}

TOOLKIT_API ENsetpatternvalue(int index, int period, float value) {
  Project& p = api();
  if (!p.open) return kErrNoNetwork;
  if (!validPattern(p, index)) return kErrUndefPattern;
  auto& f = p.network.patterns[index - 1].factors;
  if (period < 1 || period > static_cast<int>(f.size())) return kErrParameter;
  if (!std::isfinite(value)) return kErrNumber;
  f[period - 1] = value;
  notifyModelChange(p);
  return 0;
}

TOOLKIT_API ENsetpattern(int index, float* values, int len) {
  Project& p = api();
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

TOOLKIT_API ENgetaveragepatternvalue(int index, float* value) {
  Project& p = api();
  if (!value) return kErrNumber;
  *value = 0.0f;
  if (!p.open) return kErrNoNetwork;
  if (!validPattern(p, index)) return kErrUndefPattern;
  const auto& f = p.network.patterns[index - 1].factors;
  double sum = 0.0;
  for (double v : f) sum += v;
  *value = f.empty() ? 0.0f : static_cast<float>(sum / f.size());
  return 0;
}

TOOLKIT_API ENaddcurve(const char* id) {
  Project& p = api();
  if (!p.open) return kErrNoNetwork;
  if (!validNewId(id)) return kErrIdName;
  Network& net = p.network;
  if (net.curveIndex.count(id)) return kErrDuplicateId;
  net.curveIndex[id] = static_cast<int>(net.curves.size());
  Curve c;
  c.id = id;
  c.x = {1.0};
  c.y = {1.0};
  net.curves.push_back(c);
  return 0;
}

TOOLKIT_API ENgetcurveindex(const char* id, int* index) {
  Project& p = api();
  if (!index) return kErrNumber;
  *index = 0;
  if (!p.open) return kErrNoNetwork;
  auto it = p.network.curveIndex.find(id ? id : "");
  if (it == p.network.curveIndex.end()) return kErrUndefCurve;
  *index = it->second + 1;
  return 0;
}

TOOLKIT_API ENgetcurveid(int index, char* id) {
  Project& p = api();
  if (!id) return kErrNumber;
  id[0] = '\0';
  if (!p.open) return kErrNoNetwork;
  if (!validCurve(p, index)) return kErrUndefCurve;
  copyId(p.network.curves[index - 1].id, id);
  return 0;
}

TOOLKIT_API ENgetcurvelen(int index, int* len) {
  Project& p = api();
  if (!len) return kErrNumber;
  *len = 0;
  if (!p.open) return kErrNoNetwork;
  if (!validCurve(p, index)) return kErrUndefCurve;
  *len = static_cast<int>(p.network.curves[index - 1].x.size());
  return 0;
}

TOOLKIT_API ENgetcurvevalue(int curveIndex, int pointIndex, float* x, float* y) {
  Project& p = api();
  if (!x || !y) return kErrNumber;
  *x = *y = 0.0f;
  if (!p.open) return kErrNoNetwork;
  if (!validCurve(p, curveIndex)) return kErrUndefCurve;
  const Curve& c = p.network.curves[curveIndex - 1];
  if (pointIndex < 1 || pointIndex > static_cast<int>(c.x.size())) return kErrParameter;
  *x = static_cast<float>(c.x[pointIndex - 1]);
  *y = static_cast<float>(c.y[pointIndex - 1]);
  return 0;
}

namespace {
// Pumps using a changed curve get their fitted coefficients again.
void curveChanged(Project& p, int curveIndex) {
  for (size_t i = 0; i < p.network.pumps.size(); ++i)
    if (p.network.pumps[i].headCurve == curveIndex) updatePumpCurve(p.network, static_cast<int>(i));
  notifyModelChange(p);
}
}  // namespace

TOOLKIT_API ENsetcurvevalue(int curveIndex, int pointIndex, float x, float y) {
  Project& p = api();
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

TOOLKIT_API ENsetcurve(int index, float* xValues, float* yValues, int nPoints) {
  Project& p = api();
  if (!p.open) return kErrNoNetwork;
  if (!validCurve(p, index)) return kErrUndefCurve;
  if (!xValues || !yValues || nPoints <= 0) return kErrNumber;
  Curve& c = p.network.curves[index - 1];
  c.x.assign(xValues, xValues + nPoints);
  c.y.assign(yValues, yValues + nPoints);
  curveChanged(p, index);
  return 0;
}
