// Conversion of the required pressure (see pressure_units.h).
#include "preparation/pressure_units.h"

#include <cmath>

namespace velmo {
namespace {

// The flow-unit rule of EPANET 2.0's reporting: psi per metre of water.
constexpr double kPsiPerMetreOfWater = 1.42197020632;

// EPANET's unit constants (its reports convert heads in feet with them).
constexpr double kPsiPerFootOfHead = 0.4333;  // times the specific gravity
constexpr double kKpaPerPsi = 6.895;
constexpr double kBarPerPsi = 0.068948;
constexpr double kMetresPerFoot = 0.3048;

bool usCustomary(int flowUnitsCode) { return flowUnitsCode >= 0 && flowUnitsCode <= 4; }

// The unit per foot of head, as the toolkit reports pressures; 0 for an
// unknown code.
double unitsPerFootOfHead(int code, double specificGravity) {
  switch (code) {
    case kPsi: return kPsiPerFootOfHead * specificGravity;
    case kKpa: return kKpaPerPsi * kPsiPerFootOfHead * specificGravity;
    case kMetres: return kMetresPerFoot;
    case kBar: return kBarPerPsi * kPsiPerFootOfHead * specificGravity;
    case kFeet: return 1.0;
    default: return 0.0;
  }
}

}  // namespace

NetworkPressureUnits queryPressureUnits(const OptionalToolkit& toolkit) {
  NetworkPressureUnits units;
  if (!toolkit.ENgetoption) return units;
  float code = -1.0f;
  if (toolkit.ENgetoption(kPressureUnits, &code) > 0) return units;
  const long rounded = std::lround(code);
  if (rounded < kPsi || rounded > kFeet) return units;
  float gravity = 1.0f;
  if (toolkit.ENgetoption(kSpecificGravity, &gravity) > 0 || !(gravity > 0.0f)) gravity = 1.0f;
  units.known = true;
  units.code = static_cast<int>(rounded);
  units.specificGravity = gravity;
  return units;
}

float requiredPressureInNetworkUnits(float metres, int flowUnitsCode,
                                     const NetworkPressureUnits& units) {
  // Formed as C forms the flow-unit rule: the float widened to double,
  // times the double constant, rounded back to float once.
  const double m = static_cast<double>(metres);
  const bool us = usCustomary(flowUnitsCode);
  const double inDefaultUnit = us ? m * kPsiPerMetreOfWater : m;
  if (!units.known) return static_cast<float>(inDefaultUnit);
  const int defaultCode = us ? kPsi : kMetres;
  if (units.code == defaultCode) return static_cast<float>(inDefaultUnit);
  const double from = unitsPerFootOfHead(defaultCode, units.specificGravity);
  const double to = unitsPerFootOfHead(units.code, units.specificGravity);
  return static_cast<float>(inDefaultUnit / from * to);
}

}  // namespace velmo
