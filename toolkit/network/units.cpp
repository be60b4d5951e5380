// User unit factors of a network.
#include "toolkit/network/units.h"

#include "toolkit/network/engine_math.h"

namespace engine {

// Builds the factors that take internal values to user units, and converts emitter coefficients to
// and from their head-loss form. The flow unit decides the unit system for lengths, volumes, power
// and emitters, while pressure has its own option. The SI test compares enum positions, so it
// relies on the SI units standing from Lps onward.
bool isSiFlowUnits(FlowUnits units) { return static_cast<int>(units) >= static_cast<int>(FlowUnits::Lps); }

UnitFactors unitFactors(const Options& options) {
  UnitFactors f;
  f.si = isSiFlowUnits(options.flowUnits);
  switch (options.flowUnits) {
    case FlowUnits::Cfs: f.flow = 1.0; break;
    case FlowUnits::Gpm: f.flow = kGpmPerCfs; break;
    case FlowUnits::Mgd: f.flow = kMgdPerCfs; break;
    case FlowUnits::Imgd: f.flow = kImgdPerCfs; break;
    case FlowUnits::Afd: f.flow = kAfdPerCfs; break;
    case FlowUnits::Lps: f.flow = kLpsPerCfs; break;
    case FlowUnits::Lpm: f.flow = kLpmPerCfs; break;
    case FlowUnits::Mld: f.flow = kMldPerCfs; break;
    case FlowUnits::Cmh: f.flow = kCmhPerCfs; break;
    case FlowUnits::Cmd: f.flow = kCmdPerCfs; break;
  }
  const double sg = options.specificGravity;
  if (f.si) {
    f.length = kMPerFt;
    f.diameter = 1000.0 * kMPerFt;
    f.volume = kM3PerFt3;
    f.power = kKwPerHp;
    f.velocity = kMPerFt;
  } else {
    // Length, volume, power and velocity keep their default of 1.0, since the internal units are
    // already the US ones.
    f.diameter = 12.0;
  }
  // psi, kPa and bar scale with the specific gravity; metres and feet are
  // heads of the network's own fluid and do not.
  switch (options.pressureUnits) {
    case PressureUnits::Psi: f.pressure = kPsiPerFt * sg; break;
    case PressureUnits::Kpa: f.pressure = kKpaPerPsi * kPsiPerFt * sg; break;
    case PressureUnits::Meters: f.pressure = kMPerFt; break;
    case PressureUnits::Bar: f.pressure = kBarPerPsi * kPsiPerFt * sg; break;
    case PressureUnits::Feet: f.pressure = 1.0; break;
  }
  // Gpm with Meters, for example, gives a pressure factor of 0.3048 but an emitterPressure of
  // 0.4333 * sg.
  f.emitterPressure = f.si ? kMPerFt : kPsiPerFt * sg;
  return f;
}

double emitterLoss(double coeff, double n, double flowFactor, double pressureFactor) {
  return powOf(flowFactor, n) / pressureFactor / powOf(coeff, n);
}

double emitterLossFromCaller(double coeff, double n, const UnitFactors& f) {
  return powOf(f.flow / coeff, n) / f.emitterPressure;
}

// Solves ke = (Uq / C)^n / Up for C, so it undoes emitterLossFromCaller when given the same n and
// factors.
double emitterDischargeOf(double ke, double n, const UnitFactors& f) {
  return f.flow / powOf(f.emitterPressure * ke, 1.0 / n);
}

}  // namespace engine
