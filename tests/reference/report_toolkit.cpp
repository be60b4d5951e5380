// Status-report producer for a toolkit library loaded by path: opens a
// network, runs its hydraulics period by period through the published API
// (as the reference does with epanet-js), with "quality" its water quality
// after them too, and closes it, leaving the report.
// Usage: report_toolkit <library> <network> <report> [quality]
#include <cstdio>
#include <string>

#include "tests/reference/toolkit_library.h"

int main(int argc, char** argv) {
  const bool quality = argc == 5 && std::string(argv[4]) == "quality";
  if (argc != 4 && !quality) {
    std::fprintf(stderr, "usage: report_toolkit <library> <network> <report> [quality]\n");
    return 2;
  }
  reference::ToolkitLibrary en;
  std::string error;
  if (!reference::loadToolkit(argv[1], en, error)) {
    std::fprintf(stderr, "report_toolkit: %s\n", error.c_str());
    return 2;
  }
  int code = en.ENopen(argv[2], argv[3], "");
  if (code < 100) code = en.ENopenH();
  if (code < 100) code = en.ENinitH(quality ? 1 : 0);
  long t = 0, step = 0;
  while (code < 100) {
    code = en.ENrunH(&t);
    if (code >= 100) break;
    code = en.ENnextH(&step);
    if (step <= 0) break;
  }
  en.ENcloseH();
  if (quality && code < 100) {
    code = en.ENopenQ();
    if (code < 100) code = en.ENinitQ(0);
    while (code < 100) {
      code = en.ENrunQ(&t);
      if (code >= 100) break;
      code = en.ENnextQ(&step);
      if (step <= 0) break;
    }
    en.ENcloseQ();
  }
  en.ENclose();
  reference::unloadToolkit(en);
  std::printf("%d\n", code >= 100 ? code : 0);
  return 0;
}
