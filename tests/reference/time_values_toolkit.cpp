// Time-value producer for a toolkit library loaded by path: opens a network
// and prints the time parameters and the times of its simple controls as
// the published API gives them (the time-value reference test compares them
// with epanet-js's).
// Usage: time_values_toolkit <library> <network> <report>
// Output: "error <code>" when the network is rejected, otherwise one line
// "times <duration> <hydraulic> <quality> <pattern> <pattern start>
// <report> <report start> <rule> <start clock>" and one line
// "control <type> <time>" per control.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "tests/reference/toolkit_library.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: time_values_toolkit <library> <network> <report>\n");
    return 2;
  }
  reference::ToolkitLibrary en;
  std::string error;
  if (!reference::loadToolkit(argv[1], en, error)) {
    std::fprintf(stderr, "time_values_toolkit: %s\n", error.c_str());
    return 2;
  }
  using GetControl = int (*)(int, int*, int*, float*, int*, float*);
  const auto getControl = reinterpret_cast<GetControl>(dlsym(en.handle, "ENgetcontrol"));
  if (!getControl) {
    std::fprintf(stderr, "time_values_toolkit: %s does not export ENgetcontrol\n", argv[1]);
    return 2;
  }
  const int code = en.ENopen(argv[2], argv[3], "");
  if (code >= 100) {
    std::printf("error %d\n", code);
  } else {
    // EN_DURATION .. EN_RULESTEP, then EN_STARTTIME.
    const int params[] = {0, 1, 2, 3, 4, 5, 6, 7, 10};
    std::printf("times");
    for (int p : params) {
      long v = 0;
      en.ENgettimeparam(p, &v);
      std::printf(" %ld", v);
    }
    std::printf("\n");
    int controls = 0;
    en.ENgetcount(5, &controls);  // EN_CONTROLCOUNT
    for (int i = 1; i <= controls; ++i) {
      int type = 0, link = 0, node = 0;
      float setting = 0.0f, level = 0.0f;
      getControl(i, &type, &link, &setting, &node, &level);
      std::printf("control %d %.0f\n", type, static_cast<double>(level));
    }
  }
  en.ENclose();
  reference::unloadToolkit(en);
  return 0;
}
