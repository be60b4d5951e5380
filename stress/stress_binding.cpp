// Binding and error handling shared by the stress routines.
#include "stress/stress_binding.h"

#include "interface/platform/messages.h"

namespace velmo {

bool StressCalls::bind(ToolkitSet set) {
  if (worker_) return true;
  return bindToolkit(own_, set, true) == BindResult::Bound;
}

bool StressCalls::failed(int code, const char* format) {
  if (code <= 0) return false;
  view().ENclose();
  showFormatted(kStressMessageSize, kCaptionError, format, code);
  end();
  return true;
}

void StressCalls::end() {
  if (!worker_) releaseToolkit(own_);
}

}  // namespace velmo
