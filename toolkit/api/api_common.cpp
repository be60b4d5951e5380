// Shared helpers of the exported toolkit functions.
#include "toolkit/api/api_common.h"

#include "toolkit/hydraulics/hydraulics.h"

namespace engine {

// Supplies the exports with one shared default project and its handle, keeps each project's unit
// factors in step with its options, and converts link settings at the boundary. The project is a
// function-local static built on first use; findDefaultProject publishes its address so that api()
// in the header can skip the call from then on. Both setting conversions take their factors
// through factors(), which calls refreshUnitFactors when the options no longer match the cache.
// Option, link and curve changes reach the solver only while it is open.
Project& defaultProject() {
  static Project project;
  return project;
}

std::atomic<Project*> knownProject{nullptr};

Project& findDefaultProject() {
  Project& p = defaultProject();
  knownProject.store(&p, std::memory_order_relaxed);
  return p;
}

EN_Project defaultHandle() {
  static TkProject record{&defaultProject()};
  return &record;
}

const UnitFactors& refreshUnitFactors(const Project& p) {
  const Options& o = p.network.options;
  // The cache is written through a const project, so getters can update it too. The returned
  // reference points into it, and a later refresh overwrites the values in place.
  UnitFactorCache& c = p.unitFactorCache;
  c.factors = unitFactors(o);
  c.flowUnits = o.flowUnits;
  c.pressureUnits = o.pressureUnits;
  c.specificGravity = o.specificGravity;
  c.filled = true;
  return c.factors;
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
      // Under Darcy-Weisbach a pipe's setting is a roughness held in feet: 0.0005 with a length
      // factor of 1 reads as 0.5. settingFromUser divides by the same product.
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

void notifyModelChange(Project&) {}

void notifyOptionsChange(Project& p) {
  if (p.hydraulics.open) optionsChanged(p);
}

void notifyLinkChange(Project& p, int link) {
  if (p.hydraulics.open) linkChanged(p, link);
}

void notifyCurveChange(Project& p) {
  if (p.hydraulics.open) curvesChanged(p);
}

}  // namespace engine
