// Binding and error handling shared by the stress routines.
#include "stress/stress_binding.h"

#include "interface/platform/messages.h"

namespace velmo {

bool bindStressSet(ToolkitBinding& binding, ToolkitSet set) {
  return bindToolkit(binding, set, true) == BindResult::Bound;
}

bool stressCallFailed(ToolkitBinding& binding, int code, const char* format) {
  if (code <= 0) return false;
  binding.ENclose();
  showFormatted(kStressMessageSize, kCaptionError, format, code);
  releaseToolkit(binding);
  return true;
}

void endStressRoutine(ToolkitBinding& binding) { releaseToolkit(binding); }

}  // namespace velmo
