// Report-file scan and end-time check of the failed-simulation test.
#include "simulation/failed_simulation.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace velmo {
namespace {

// The word is searched block by block; the last characters of a block are
// carried into the next one, so a word across two blocks is found too, and
// lines of any length need no buffer of their own.
bool reportNamesError(const char* reportFile) {
  static const char kWord[] = "Error";
  constexpr std::size_t kWordLength = sizeof kWord - 1;
  std::FILE* file = std::fopen(reportFile, "r");
  if (!file) return false;
  char block[1 << 14];
  std::size_t carried = 0;
  bool found = false;
  while (!found) {
    const std::size_t read = std::fread(block + carried, 1, sizeof block - carried, file);
    if (read == 0) break;
    const std::size_t filled = carried + read;
    const std::string_view text(block, filled);
    found = text.find(kWord) != std::string_view::npos;
    carried = filled < kWordLength - 1 ? filled : kWordLength - 1;
    std::memmove(block, block + filled - carried, carried);
  }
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
