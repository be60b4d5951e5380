// How many threads an analysis simulates its scenarios on.
#pragma once

#include "interface/platform/toolkit_binding.h"

namespace velmo {

// The environment variable VELMO_THREADS when it holds a whole number of 1
// or more, else every hardware thread.
int analysisThreadCount();

// The threads an analysis on this binding will use: 1 without the project
// API (scenarios then run one at a time), else analysisThreadCount().
int analysisThreadsFor(const ToolkitBinding& binding);

}  // namespace velmo
