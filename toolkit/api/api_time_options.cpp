// Exported toolkit functions for time parameters and analysis options.
#include <algorithm>
#include <cmath>

#include "toolkit/api/api_common.h"
#include "toolkit/hydraulics/prefix_reuse.h"
#include "toolkit/network/engine_math.h"

using namespace engine;

// Reads and writes a project's time settings and analysis options by integer code, answering 0 or
// an error code. The EN_ functions do the work on a given handle, and the plain EN functions
// forward to them with the default handle. Getters clear the caller's variable before looking
// anything up; setters log the call, test the value, store it and then notify the engine, so a
// refused value is logged but changes nothing. Head error, flow change, viscosity and diffusivity
// are stored in internal units and converted in opposite directions by getter and setter.
TOOLKIT_API EN_gettimeparam(EN_Project ph, int param, long* value) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  // Tested before the first write through the pointer. From here on a refused call leaves 0 in the
  // caller's variable.
  if (!value) return kErrNumber;
  *value = 0;
  if (!p.open) return kErrNoNetwork;
  const Times& t = p.network.times;
  switch (param) {
    case EN_DURATION: *value = t.duration; break;
    case EN_HYDSTEP: *value = t.hydraulicStep; break;
    case EN_QUALSTEP: *value = t.qualityStep; break;
    case EN_PATTERNSTEP: *value = t.patternStep; break;
    case EN_PATTERNSTART: *value = t.patternStart; break;
    case EN_REPORTSTEP: *value = t.reportStep; break;
    case EN_REPORTSTART: *value = t.reportStart; break;
    case EN_RULESTEP: *value = t.ruleStep; break;
    case EN_STATISTIC: *value = t.statistic; break;
    case EN_PERIODS: *value = 0; break;  // reporting periods saved to an output file: none here
    case EN_STARTTIME: *value = t.startClockTime; break;
    case EN_HTIME: *value = p.hydraulics.time; break;
    // Reads the same clock as EN_HTIME.
    case EN_QTIME: *value = p.hydraulics.time; break;
    case EN_HALTFLAG: *value = 0; break;
    case EN_NEXTEVENT: *value = p.hydraulics.nextStep; break;
    case EN_NEXTEVENTTANK: *value = 0; break;
    default: return kErrParameter;
  }
  return 0;
}

TOOLKIT_API EN_settimeparam(EN_Project ph, int param, long value) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  // Logged ahead of the open and range checks, so calls that fail those are recorded too.
  logCall(p, LoggedCall::SetTimeParam, param, value);
  if (!p.open) return kErrNoNetwork;
  // Covers every parameter, so the cases below test only for zero or an upper limit. An unknown
  // code with a negative value therefore gets this error, not kErrParameter.
  if (value < 0) return kErrOptionValue;
  Times& t = p.network.times;
  switch (param) {
    case EN_DURATION:
      t.duration = value;
      // Keeps the report start within the run. With a start of 7200, cutting the duration to 3600
      // moves the start to 0, not to 3600.
      if (t.reportStart > t.duration) t.reportStart = 0;
      break;
    case EN_HYDSTEP:
      if (value == 0) return kErrOptionValue;
      // Too long a step is shortened, not refused: 7200 with a pattern step of 3600 and a report
      // step of 1800 stores 1800. Lengthening those steps later does not bring the 7200 back.
      t.hydraulicStep = std::min(std::min(value, t.patternStep), t.reportStep);
      // The quality and rule steps are pulled down with the hydraulic step but not raised again
      // when it grows.
      t.qualityStep = std::min(t.qualityStep, t.hydraulicStep);
      t.ruleStep = std::min(t.ruleStep, t.hydraulicStep);
      break;
    case EN_QUALSTEP:
      if (value == 0) return kErrOptionValue;
      t.qualityStep = std::min(value, t.hydraulicStep);
      break;
    case EN_PATTERNSTEP:
      if (value == 0) return kErrOptionValue;
      t.patternStep = value;
      if (t.hydraulicStep > t.patternStep) t.hydraulicStep = t.patternStep;
      break;
    case EN_PATTERNSTART: t.patternStart = value; break;
    case EN_REPORTSTEP:
      if (value == 0) return kErrOptionValue;
      t.reportStep = value;
      if (t.hydraulicStep > t.reportStep) t.hydraulicStep = t.reportStep;
      break;
    case EN_REPORTSTART:
      // A start equal to the duration is accepted. To move both later, set the duration first, or
      // the new start is refused.
      if (value > t.duration) return kErrOptionValue;
      t.reportStart = value;
      break;
    case EN_RULESTEP:
      if (value == 0) return kErrOptionValue;
      t.ruleStep = std::min(value, t.hydraulicStep);
      break;
    case EN_STATISTIC:
      if (value > 4) return kErrOptionValue;
      t.statistic = static_cast<int>(value);
      break;
    // Moves the simulation clock itself, not a setting in Times; EN_HTIME and EN_QTIME then read
    // it back.
    case EN_HTIME: p.hydraulics.time = value; break;
    case EN_STARTTIME:
      // Seconds within one day, so 86399 is the last value accepted.
      if (value >= 86400) return kErrOptionValue;
      t.startClockTime = value;
      break;
    default: return kErrParameter;
  }
  // Reached only once a value has been stored, since every refusal returns earlier. It also runs
  // when the new value equals the old one.
  notifyModelChange(p);
  return 0;
}

TOOLKIT_API EN_getoption(EN_Project ph, int option, double* value) {
  if (!isLive(ph)) return kErrNoNetwork;
  const Project& p = *ph->project;
  if (!value) return kErrNumber;
  *value = 0.0;
  if (!p.open) return kErrNoNetwork;
  const Options& o = p.network.options;
  const Reactions& r = p.network.reactions;
  const UnitFactors f = factors(p);
  double v = 0.0;
  switch (option) {
    case EN_TRIALS: v = o.maxTrials; break;
    case EN_ACCURACY: v = o.accuracy; break;
    case EN_TOLERANCE: v = o.qualityTolerance; break;
    case EN_EMITEXPON: v = o.emitterExponent; break;
    case EN_DEMANDMULT: v = o.demandMultiplier; break;
    case EN_HEADERROR: v = o.headError * f.length; break;
    case EN_FLOWCHANGE: v = o.flowChange * f.flow; break;
    case EN_HEADLOSSFORM: v = static_cast<int>(o.headloss); break;
    case EN_GLOBALEFFIC: v = o.pumpEfficiency; break;
    case EN_GLOBALPRICE: v = o.energyPrice; break;
    case EN_GLOBALPATTERN: v = o.energyPricePattern; break;
    case EN_DEMANDCHARGE: v = o.demandCharge; break;
    case EN_SP_GRAVITY: v = o.specificGravity; break;
    // Reported as a multiple of the reference viscosity, so 1.0 means exactly that constant.
    case EN_SP_VISCOS: v = o.viscosity / kWaterViscosityFt2s; break;
    // The -1 marks a run that does not continue when unbalanced, which leaves 0 free to mean
    // continuing with no extra trials.
    case EN_UNBALANCED: v = o.unbalancedContinue ? o.extraTrials : -1; break;
    case EN_CHECKFREQ: v = o.checkFrequency; break;
    case EN_MAXCHECK: v = o.maxCheck; break;
    case EN_DAMPLIMIT: v = o.dampLimit; break;
    case EN_SP_DIFFUS: v = o.diffusivity / kChlorineDiffusivityFt2s; break;
    case EN_BULKORDER: v = r.bulkOrder; break;
    case EN_WALLORDER: v = r.wallOrder; break;
    case EN_TANKORDER: v = r.tankOrder; break;
    case EN_CONCENLIMIT: v = r.limitingPotential; break;
    case EN_DEMANDPATTERN: v = o.defaultPattern; break;
    case EN_EMITBACKFLOW: v = o.emitterBackflow ? 1 : 0; break;
    case EN_PRESS_UNITS: v = static_cast<int>(o.pressureUnits); break;
    case EN_STATUS_REPORT: v = o.statusReport ? (o.statusFull ? EN_FULL_REPORT : EN_NORMAL_REPORT) : EN_NO_REPORT; break;
    default: return kErrParameter;
  }
  *value = v;
  return 0;
}

// Negative values are not refused up front as for time parameters, because EN_UNBALANCED accepts
// them. Each case checks its own range before its first write.
TOOLKIT_API EN_setoption(EN_Project ph, int option, double value) {
  if (!isLive(ph)) return kErrNoNetwork;
  Project& p = *ph->project;
  logCall(p, LoggedCall::SetOption, option, value);
  if (!p.open) return kErrNoNetwork;
  // NaN would slip through tests such as v < 0.0, which are false for it, and neither NaN nor
  // infinity converts to an integer.
  if (!std::isfinite(value)) return kErrNumber;
  Options& o = p.network.options;
  Reactions& r = p.network.reactions;
  const UnitFactors f = factors(p);
  const double v = value;
  switch (option) {
    case EN_TRIALS:
      if (v < 1.0) return kErrOptionValue;
      o.maxTrials = static_cast<int>(v);
      break;
    case EN_ACCURACY:
      if (v < 1.0e-8 || v > 1.0e-1) return kErrOptionValue;
      o.accuracy = v;
      break;
    case EN_TOLERANCE:
      if (v < 0.0) return kErrOptionValue;
      o.qualityTolerance = v;
      break;
    case EN_EMITEXPON: {
      // Zero is refused as well because the reciprocal of the exponent is taken below.
      if (v <= 0.0) return kErrOptionValue;
      // Each emitter keeps its discharge coefficient under the new exponent.
      for (Node& n : p.network.nodes)
        if (n.emitterCoeff > 0.0)
          n.emitterCoeff = emitterLoss(emitterDischargeOf(n.emitterCoeff, 1.0 / o.emitterExponent, f), 1.0 / v, f.flow, f.pressure);
      // Stored after the loop, which needs the old exponent to recover each discharge coefficient.
      // Setting it earlier would convert with the new exponent on both sides.
      o.emitterExponent = v;
      break;
    }
    case EN_DEMANDMULT:
      if (v < 0.0) return kErrOptionValue;
      o.demandMultiplier = v;
      break;
    case EN_HEADERROR:
      if (v < 0.0) return kErrOptionValue;
      o.headError = v / f.length;
      break;
    case EN_FLOWCHANGE:
      if (v < 0.0) return kErrOptionValue;
      o.flowChange = v / f.flow;
      break;
    case EN_GLOBALEFFIC:
      if (v < 1.0 || v > 100.0) return kErrOptionValue;
      o.pumpEfficiency = v;
      break;
    case EN_GLOBALPRICE:
      if (v < 0.0) return kErrOptionValue;
      o.energyPrice = v;
      break;
    case EN_GLOBALPATTERN: {
      if (v < 0.0) return kErrOptionValue;
      // Rounded, not truncated: 1.6 selects pattern 2. With three patterns, 0 to 3 are accepted
      // and 4 is undefined.
      int pat = static_cast<int>(std::lround(v));
      if (pat < 0 || pat > static_cast<int>(p.network.patterns.size())) return kErrUndefPattern;
      o.energyPricePattern = pat;
      break;
    }
    case EN_DEMANDCHARGE:
      if (v < 0.0) return kErrOptionValue;
      o.demandCharge = v;
      break;
    case EN_SP_GRAVITY:
      if (v <= 0.0) return kErrOptionValue;
      o.specificGravity = v;
      break;
    case EN_SP_VISCOS:
      if (v <= 0.0) return kErrOptionValue;
      o.viscosity = v * kWaterViscosityFt2s;
      break;
    case EN_UNBALANCED:
      // Any negative value is folded to -1, so -5 reads back as -1.
      if (v < 0.0) {
        o.unbalancedContinue = false;
        o.extraTrials = -1;
      } else {
        o.unbalancedContinue = true;
        o.extraTrials = static_cast<int>(v);
      }
      break;
    case EN_CHECKFREQ:
      if (v < 0.0) return kErrOptionValue;
      o.checkFrequency = static_cast<int>(v);
      break;
    case EN_MAXCHECK:
      if (v < 0.0) return kErrOptionValue;
      o.maxCheck = static_cast<int>(v);
      break;
    case EN_DAMPLIMIT:
      if (v < 0.0) return kErrOptionValue;
      o.dampLimit = v;
      break;
    case EN_SP_DIFFUS:
      if (v < 0.0) return kErrOptionValue;
      o.diffusivity = v * kChlorineDiffusivityFt2s;
      break;
    case EN_BULKORDER:
      if (v < 0.0) return kErrOptionValue;
      r.bulkOrder = v;
      break;
    case EN_WALLORDER:
      if (v != 0.0 && v != 1.0) return kErrOptionValue;
      r.wallOrder = v;
      break;
    case EN_TANKORDER:
      if (v < 0.0) return kErrOptionValue;
      r.tankOrder = v;
      break;
    case EN_CONCENLIMIT:
      if (v < 0.0) return kErrOptionValue;
      r.limitingPotential = v;
      break;
    case EN_HEADLOSSFORM: {
      // Roughness values stay as stored; only the formula changes.
      long form = std::lround(v);
      // The sign is tested on the raw value because -0.3 would round to 0. At the top, 2.4 rounds
      // to 2 and passes, while 2.5 rounds to 3 and is refused.
      if (v < 0.0 || form > 2) return kErrOptionValue;
      o.headloss = static_cast<HeadlossFormula>(form);
      break;
    }
    case EN_DEMANDPATTERN: {
      // The default pattern: demands without a pattern of their own follow it.
      if (v < 0.0) return kErrOptionValue;
      int pat = static_cast<int>(std::lround(v));
      if (pat > static_cast<int>(p.network.patterns.size())) return kErrUndefPattern;
      o.defaultPattern = pat;
      // Demands already following the default move to the new pattern along with those that have
      // none; a demand with its own pattern is left alone.
      for (Node& n : p.network.nodes)
        for (Demand& d : n.demands)
          if (d.usesDefaultPattern || d.pattern == 0) {
            d.pattern = pat;
            // Choosing pattern 0 clears the flag, but the pattern == 0 test picks the same demands
            // up again at the next change of default.
            d.usesDefaultPattern = pat > 0;
          }
      break;
    }
    case EN_EMITBACKFLOW:
      if (v != 0.0 && v != 1.0) return kErrOptionValue;
      o.emitterBackflow = v == 1.0;
      break;
    case EN_PRESS_UNITS: {
      // Any unit whatever the flow units; values held in user units keep
      // their meaning (they are kept internally here). A code above 4
      // answers 205, as EPANET 2.3.5 does.
      if (v < 0.0) return kErrOptionValue;
      const long units = std::lround(v);
      if (units > EN_FEET) return kErrUndefPattern;
      o.pressureUnits = static_cast<PressureUnits>(units);
      o.pressureUnitsGiven = true;
      break;
    }
    case EN_STATUS_REPORT: {
      if (v < 0.0) return kErrOptionValue;
      const long level = std::lround(v);
      if (level > EN_FULL_REPORT) return kErrOptionValue;
      // Splits the level into the two flags that EN_getoption joins again; statusFull counts there
      // only while statusReport is set.
      o.statusReport = level != EN_NO_REPORT;
      o.statusFull = level == EN_FULL_REPORT;
      break;
    }
    default: return kErrParameter;
  }
  notifyOptionsChange(p);
  return 0;
}

// The 2.0-style functions: the same on the default project, values in
// single precision.

TOOLKIT_API ENgettimeparam(int param, long* value) {
  return EN_gettimeparam(defaultHandle(), param, value);
}

TOOLKIT_API ENsettimeparam(int param, long value) {
  return EN_settimeparam(defaultHandle(), param, value);
}

TOOLKIT_API ENgetoption(int option, float* value) {
  double valueWide = 0.0;
  // A null pointer is passed on as null, so EN_getoption reports it in its usual order of checks.
  const int code = EN_getoption(defaultHandle(), option, value ? &valueWide : nullptr);
  // Written on failure too: valueWide is still 0 then, even when the handle was refused before
  // EN_getoption touched it.
  if (value) *value = static_cast<float>(valueWide);
  return code;
}

TOOLKIT_API ENsetoption(int option, float value) {
  return EN_setoption(defaultHandle(), option, value);
}
