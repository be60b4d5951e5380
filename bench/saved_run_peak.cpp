// Peak resident memory of one saving hydraulic run followed by a quality
// run, for a network stretched to a longer duration and a shorter
// hydraulic step (by default 168 h at 5 min, the worst case the saved
// periods meet). Prints the peak before and after the run, in KiB.
//
//   saved_run_peak [network.inp] [hours] [hydraulic step s] [toolkit library]
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/network_file.h"
#include "tests/reference/toolkit_library.h"

namespace {

long peakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // KiB on Linux
}

}  // namespace

int main(int argc, char** argv) {
  const std::string network = argc > 1 ? argv[1] : std::string(VELMO_NETWORKS_DIR) + "/Net3.inp";
  const long hours = argc > 2 ? std::atol(argv[2]) : 168;
  const long stepSec = argc > 3 ? std::atol(argv[3]) : 300;
  const std::string library = argc > 4 ? argv[4] : VELMO_ENGINE_LIBRARY;
  if (networkFileMissing("saved_run_peak", network)) return 0;

  reference::ToolkitLibrary lib;
  std::string error;
  if (!reference::loadToolkit(library, lib, error)) {
    std::fprintf(stderr, "saved_run_peak: %s\n", error.c_str());
    return 1;
  }
  const long before = peakKiB();
  const std::string report = std::string(VELMO_BENCH_WORK_DIR) + "/saved_run_peak.rpt";
  int code = lib.ENopen(network.c_str(), report.c_str(), "");
  const int kHydStep = 1, kQualStep = 2, kPatternStep = 3, kReportStep = 5;
  if (code == 0) code = lib.ENsettimeparam(reference::kDuration, hours * 3600);
  if (code == 0) code = lib.ENsettimeparam(kHydStep, stepSec);
  if (code == 0) code = lib.ENsettimeparam(kPatternStep, 3600);
  if (code == 0) code = lib.ENsettimeparam(kReportStep, 3600);
  if (code == 0) code = lib.ENsettimeparam(kQualStep, stepSec);
  long periods = 0, t = 0, step = 0;
  if (code == 0) code = lib.ENopenH();
  if (code == 0) code = lib.ENinitH(1);
  while (code <= 100) {
    code = lib.ENrunH(&t);
    if (code <= 100) code = lib.ENnextH(&step);
    ++periods;
    if (step <= 0) break;
  }
  if (code <= 100) code = lib.ENcloseH();
  if (code == 0) code = lib.ENopenQ();
  if (code == 0) code = lib.ENinitQ(0);
  float quality = 0.0f;
  while (code <= 100) {
    code = lib.ENrunQ(&t);
    if (code <= 100) code = lib.ENnextQ(&step);
    if (step <= 0) break;
  }
  if (code <= 100) lib.ENgetnodevalue(1, reference::kQuality, &quality);
  if (code <= 100) code = lib.ENcloseQ();
  const long after = peakKiB();
  lib.ENclose();
  std::printf("%s, %ld h at %ld s: %ld periods, code %d, quality at node 1 %.6g; peak %ld KiB loaded, %ld KiB after the run (+%ld)\n",
              network.c_str(), hours, stepSec, periods, code, quality, before, after, after - before);
  reference::unloadToolkit(lib);
  return code > 100 ? 1 : 0;
}
