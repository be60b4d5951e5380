// The analysis thread count (see analysis_threads.h).
#include "interface/platform/analysis_threads.h"

#include <cstdlib>
#include <thread>

namespace velmo {

int analysisThreadCount() {
  if (const char* text = std::getenv("VELMO_THREADS")) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The whole text must be a number from 1 to 4096: "8" is taken, while "", "8x", "0" and "5000"
    // fall through to the hardware count.
    if (end != text && *end == '\0' && value >= 1 && value <= 4096)
      return static_cast<int>(value);
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the count is unknown.
  return hardware > 0 ? static_cast<int>(hardware) : 1;
}

int analysisThreadsFor(const ToolkitBinding& binding) {
  return binding.projectApi ? analysisThreadCount() : 1;
}

}  // namespace velmo
