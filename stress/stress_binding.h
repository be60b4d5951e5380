// What every stress routine does around its toolkit calls: bind its own set
// on entry (the driver already holds the library, so this only adds a
// reference and looks the names up), and on a toolkit error close the
// driver's network and show the routine's text with the code.
#pragma once

#include "interface/platform/toolkit_binding.h"

namespace velmo {

// Size of a stress routine's message buffer.
constexpr int kStressMessageSize = 100;

// Binds `set`; false (after the binding's own message) when it fails.
bool bindStressSet(ToolkitBinding& binding, ToolkitSet set);

// Handles a positive toolkit code: ENclose, the message "text" with the code
// in place of %d (caption "Error"), and the release of the routine's
// reference. Returns true when `code` was such a failure.
bool stressCallFailed(ToolkitBinding& binding, int code, const char* format);

// Releases the routine's reference at its normal end.
void endStressRoutine(ToolkitBinding& binding);

}  // namespace velmo
