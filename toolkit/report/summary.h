// The input summary that ENopen writes to the report file after a network
// was read (unless [REPORT] SUMMARY NO): title, element counts and the
// main analysis options, in EPANET's layout.
#pragma once

#include "toolkit/project.h"

namespace engine {

void writeInputSummary(Project& project);

}  // namespace engine
