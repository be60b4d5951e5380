// Shared helpers of the exported toolkit functions.
#include "toolkit/api/api_common.h"

#include "toolkit/hydraulics/hydraulics.h"

namespace engine {

Project& defaultProject() {
  static Project project;
  return project;
}

namespace {
struct FactorCache {
  bool filled = false;
  FlowUnits flowUnits = FlowUnits::Gpm;
  PressureUnits pressureUnits = PressureUnits::Psi;
  double specificGravity = 0.0;
  UnitFactors factors;
};
}  // namespace

const UnitFactors& factors(const Project& p) {
  static FactorCache cache;
  const Options& o = p.network.options;
  if (!cache.filled || cache.flowUnits != o.flowUnits || cache.pressureUnits != o.pressureUnits ||
      cache.specificGravity != o.specificGravity) {
    cache.factors = unitFactors(o);
    cache.flowUnits = o.flowUnits;
    cache.pressureUnits = o.pressureUnits;
    cache.specificGravity = o.specificGravity;
    cache.filled = true;
  }
  return cache.factors;
}

bool validNewId(const char* id) {
  if (!id) return false;
  size_t n = std::strlen(id);
  if (n == 0 || n > TK_MAX_ID) return false;
  for (size_t i = 0; i < n; ++i)
    if (id[i] == ' ' || id[i] == '\t' || id[i] == '"' || id[i] == ';' || id[i] == '\n' || id[i] == '\r') return false;
  return true;
}

double settingToUser(const Project& p, int link, double internal) {
  const UnitFactors& f = factors(p);
  switch (p.network.links[link].type) {
    case LinkType::Prv:
    case LinkType::Psv:
    case LinkType::Pbv: return internal * f.pressure;
    case LinkType::Fcv: return internal * f.flow;
    case LinkType::CvPipe:
    case LinkType::Pipe:
      return p.network.options.headloss == HeadlossFormula::DarcyWeisbach ? internal * 1000.0 * f.length : internal;
    default: return internal;
  }
}

double settingFromUser(const Project& p, int link, double user) {
  const UnitFactors& f = factors(p);
  switch (p.network.links[link].type) {
    case LinkType::Prv:
    case LinkType::Psv:
    case LinkType::Pbv: return user / f.pressure;
    case LinkType::Fcv: return user / f.flow;
    case LinkType::CvPipe:
    case LinkType::Pipe:
      return p.network.options.headloss == HeadlossFormula::DarcyWeisbach ? user / (1000.0 * f.length) : user;
    default: return user;
  }
}

void notifyModelChange(Project& p) {
  if (p.hydraulics.open) networkChanged(p);
}

}  // namespace engine
