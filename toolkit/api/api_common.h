// Shared helpers of the exported toolkit functions: project handles, the
// default project, the checks every export makes first, and conversion at
// the boundary.
#pragma once

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/include/toolkit_api.h"
#include "toolkit/network/units.h"
#include "toolkit/project.h"
#include "toolkit/report/error_table.h"

// Keeps a rarely taken path out of a function called per node and period.
#if defined(__GNUC__)
#define TK_OUT_OF_LINE __attribute__((noinline))
#elif defined(_MSC_VER)
#define TK_OUT_OF_LINE __declspec(noinline)
#else
#define TK_OUT_OF_LINE
#endif

// What a project handle points to. A deleted project's record is kept
// with a null project for a while (see api_common.cpp), so that a call
// through a deleted handle finds it null rather than freed memory.
struct TkProject {
  engine::Project* project = nullptr;
};

namespace engine {

// The default project once an export has asked for it, null before. The
// 2.0-style exports start here: after the first call a load, no call and
// no guard.
extern std::atomic<Project*> knownProject;
Project& findDefaultProject();

inline Project& api() {
  Project* p = knownProject.load(std::memory_order_relaxed);
  return p ? *p : findDefaultProject();
}

// The handle of the default project, for the 2.0-style exports that call
// their EN_ form.
EN_Project defaultHandle();

// True for a handle that EN_createproject made and EN_deleteproject has not
// yet taken back (or the default project's).
inline bool isLive(EN_Project ph) { return ph && ph->project; }

const UnitFactors& refreshUnitFactors(const Project& p);

// True when the project's kept factors are those of its options.
inline bool factorsCurrent(const Project& p) {
  const Options& o = p.network.options;
  const UnitFactorCache& c = p.unitFactorCache;
  return c.filled && c.flowUnits == o.flowUnits && c.pressureUnits == o.pressureUnits &&
         c.specificGravity == o.specificGravity;
}

inline const UnitFactors& factors(const Project& p) {
  return factorsCurrent(p) ? p.unitFactorCache.factors : refreshUnitFactors(p);
}

inline int nodeCount(const Project& p) { return static_cast<int>(p.network.nodes.size()); }
inline int linkCount(const Project& p) { return static_cast<int>(p.network.links.size()); }
inline bool validNode(const Project& p, int index) { return index >= 1 && index <= nodeCount(p); }
inline bool validLink(const Project& p, int index) { return index >= 1 && index <= linkCount(p); }
inline bool validPattern(const Project& p, int index) {
  return index >= 1 && index <= static_cast<int>(p.network.patterns.size());
}
inline bool validCurve(const Project& p, int index) {
  return index >= 1 && index <= static_cast<int>(p.network.curves.size());
}

// Value i of a solver vector, 0 before the solver has filled it.
inline double stateAt(const std::vector<double>& v, int i) {
  return i >= 0 && i < static_cast<int>(v.size()) ? v[i] : 0.0;
}

// Copies an ID into a caller's buffer of TK_MAX_ID + 1 characters.
inline void copyId(const std::string& id, char* out) {
  size_t n = id.size() < TK_MAX_ID ? id.size() : TK_MAX_ID;
  std::memcpy(out, id.data(), n);
  out[n] = '\0';
}

// A caller's single-precision array as doubles; empty for no array or a
// count below 1.
inline std::vector<double> widened(const float* values, int count) {
  if (!values || count <= 0) return {};
  return std::vector<double>(values, values + count);
}

// A valid new ID: 1 to 31 characters, no blanks, quotes or semicolons.
bool validNewId(const char* id);

// Valve and pump settings between user and internal units.
double settingToUser(const Project& p, int link, double internal);
double settingFromUser(const Project& p, int link, double user);

// Tell the open hydraulic solver what changed, so that it remakes only the
// constants made from it. Demands, patterns, controls and node data are
// read where they are used: notifyModelChange has nothing to remake.
void notifyModelChange(Project& p);
void notifyOptionsChange(Project& p);          // every link's and pump's constants
void notifyLinkChange(Project& p, int link);   // 0-based link
void notifyCurveChange(Project& p);            // the pumps' curves

}  // namespace engine
