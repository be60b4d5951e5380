// The required pressure in the unit the toolkit reports pressures in.
// EPANET 2.0 reported psi for US customary flow units and metres for SI
// ones; EPANET 2.2 and later report the unit of the [OPTIONS] PRESSURE line,
// which a toolkit that knows it tells through its pressure-units option.
#pragma once

#include "interface/platform/optional_toolkit.h"

namespace velmo {

// Pressure units codes of the toolkit's pressure-units option.
enum PressureUnitsCode { kPsi = 0, kKpa = 1, kMetres = 2, kBar = 3, kFeet = 4 };

// What the toolkit tells of its pressure unit: known is false for a toolkit
// without the option (no ENgetoption, or an error for it).
struct NetworkPressureUnits {
  bool known = false;
  int code = kMetres;
  double specificGravity = 1.0;
};

// Asks the open network's toolkit for its pressure unit and, to convert
// between heads and pressures as it does, its specific gravity (1.0 where it
// does not tell).
NetworkPressureUnits queryPressureUnits(const OptionalToolkit& toolkit);

// A required pressure in metres of water, in the network's pressure unit.
// Unknown unit: metres for SI flow units, psi (x 1.42197020632) for US
// customary flow units (codes 0 to 4). Known unit: that same pressure, in
// the flow units' default unit, taken on to the reported unit with the
// factors the toolkit converts its pressures with (EPANET's 0.4333 psi per
// foot of head times the specific gravity, 6.895 kPa and 0.068948 bar per
// psi, 0.3048 m per foot), so that one network gives the same failures
// whatever its PRESSURE line says.
float requiredPressureInNetworkUnits(float metres, int flowUnitsCode,
                                     const NetworkPressureUnits& units);

}  // namespace velmo
