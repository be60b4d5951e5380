// Report-file scan and end-time check of the failed-simulation test. The
// file is read a whole line at a time, so a word is found wherever it falls
// on a long line.
#include "simulation/failed_simulation.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace velmo {
namespace {

// Reads one line (without its line end) of any length; false at the end.
bool readLine(std::FILE* file, std::string& line) {
  line.clear();
  char piece[256];
  bool any = false;
  while (std::fgets(piece, sizeof piece, file)) {
    any = true;
    const std::size_t n = std::strlen(piece);
    if (n > 0 && piece[n - 1] == '\n') {
      line.append(piece, n - 1);
      return true;
    }
    line.append(piece, n);
  }
  return any;
}

bool reportNamesError(const char* reportFile) {
  std::FILE* file = std::fopen(reportFile, "r");
  if (!file) return false;
  std::string line;
  bool found = false;
  while (!found && readLine(file, line)) found = line.find("Error") != std::string::npos;
  std::fclose(file);
  return found;
}

}  // namespace

int detectFailedSimulation(const char* reportFile, int endTime, int simDuration) {
  int failed = reportNamesError(reportFile) ? 1 : 0;
  if (endTime < 3600LL * simDuration) failed = 1;
  return failed;
}

}  // namespace velmo
