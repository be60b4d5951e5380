// Toolkit functions that Velmocode uses where a toolkit has them and does
// without where it has not: later EPANET versions added them, and a 2.0-era
// library must still run an analysis. They are looked up by name in a
// library that a binding already holds; a missing one stays null and binding
// never fails because of it.
#pragma once

#include "interface/platform/platform.h"
#include "interface/platform/toolkit_binding.h"

namespace velmo {

// Published codes of the optional calls.
enum OptionalToolkitCode {
  kLinkPattern = 15,      // link value: a pump's speed pattern index, 0 none
  kSpecificGravity = 12,  // option
  kPressureUnits = 25,    // option: 0 psi, 1 kPa, 2 metres, 3 bar, 4 feet
  kRuleCount = 6,         // ENgetcount
  kRuleIsClosed = 2       // rule action status: CLOSED
};

struct OptionalToolkit {
  int(VELMO_TOOLKIT_CALL* ENgetoption)(int, float*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENgetlinkvalue)(int, int, float*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENsetcontrol)(int, int, int, float, int, float) = nullptr;
  // Rule-based controls (EPANET 2.2 lists rules, 2.3 can switch them off).
  int(VELMO_TOOLKIT_CALL* ENgetrule)(int, int*, int*, int*, float*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENgetthenaction)(int, int, int*, int*, float*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENgetelseaction)(int, int, int*, int*, float*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENgetruleenabled)(int, int*) = nullptr;
  int(VELMO_TOOLKIT_CALL* ENsetruleenabled)(int, int) = nullptr;
};

// Looks every optional function up in `library` (null: none found).
OptionalToolkit bindOptionalToolkit(LibraryHandle library);

}  // namespace velmo
