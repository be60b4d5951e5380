// Conversion between the engine's internal units (feet, cfs, seconds, feet
// of head, horsepower) and a network's user units, from the unit tables of
// the EPANET 2 manual. user value = internal value * factor.
#pragma once

#include "toolkit/network/network.h"

namespace engine {

struct UnitFactors {
  bool si = false;       // SI flow unit (LPS, LPM, MLD, CMH, CMD)
  double flow = 1.0;     // user flow per cfs
  double pressure = 1.0; // pressure units (psi, kPa, m, bar or ft) per ft of head
  // Emitter coefficients are per psi for US flow units and per metre for SI
  // whatever the pressure units, as EPANET 2.3.5 reads, sets and reports
  // them.
  double emitterPressure = 1.0;
  double length = 1.0;   // ft or m per ft (elevation, head, length, level)
  double diameter = 1.0; // in or mm per ft
  double volume = 1.0;   // ft3 or m3 per ft3
  double power = 1.0;    // hp or kW per hp
  double velocity = 1.0; // ft/s or m/s per ft/s
  double headloss = 1.0; // per 1000 ft or per 1000 m
};

bool isSiFlowUnits(FlowUnits units);
UnitFactors unitFactors(const Options& options);

// An emitter's head-loss coefficient ke (p = ke q^n, n = 1 / exponent, in ft
// and cfs) from its discharge coefficient C in user units, and back. EPANET
// forms ke one way when it reads a file or changes the exponent,
// Uq^n / Up / C^n (Up: the flow-unit system's own pressure units for a file,
// the network's for an exponent change), and another when a program sets C,
// (Uq / C)^n / Up with the flow-unit system's; the last bits of the
// solution follow the form. C is read back in the flow-unit system's
// pressure units (emitterPressure), so that an exponent change under other
// pressure units changes it, as in EPANET 2.3.5.
double emitterLoss(double coeff, double n, double flowFactor, double pressureFactor);
double emitterLossFromCaller(double coeff, double n, const UnitFactors& f);
double emitterDischargeOf(double ke, double n, const UnitFactors& f);

// Published conversion constants.
constexpr double kGpmPerCfs = 448.831;
constexpr double kMgdPerCfs = 0.64632;
constexpr double kImgdPerCfs = 0.5382;
constexpr double kAfdPerCfs = 1.9837;
constexpr double kLpsPerCfs = 28.317;
constexpr double kLpmPerCfs = 1699.0;
constexpr double kMldPerCfs = 2.4466;
constexpr double kCmhPerCfs = 101.94;
constexpr double kCmdPerCfs = 2446.6;
constexpr double kMPerFt = 0.3048;
// The cube of kMPerFt as a product, the value EPANET 2.3 reports volumes with.
constexpr double kM3PerFt3 = kMPerFt * kMPerFt * kMPerFt;
constexpr double kPsiPerFt = 0.4333;
constexpr double kKpaPerPsi = 6.895;
constexpr double kBarPerPsi = 0.068948;
constexpr double kKwPerHp = 0.7457;
constexpr double kSecPerDay = 86400.0;
constexpr double kWaterViscosityFt2s = 1.1e-5;   // at 20 C
constexpr double kChlorineDiffusivityFt2s = 1.3e-8;

}  // namespace engine
