// Writing "Complete.txt" (see completion_marker.h).
#include "analysis/completion_marker.h"

#include <cstdio>

#include "interface/messages.h"
#include "interface/result_paths.h"

namespace velmo {
namespace {

const char kMarkerName[] = "Complete.txt";

void reportMarker(const char* resultsFolder) { showCreateFailed(resultsFolder, kMarkerName); }

}  // namespace

bool completionMarkerPathFits(const char* resultsFolder) {
  if (resultPath(resultsFolder, kMarkerName).fits) return true;
  reportMarker(resultsFolder);
  return false;
}

int writeCompletionMarker(const char* resultsFolder) {
  std::FILE* marker = openResultFile(resultsFolder, kMarkerName, "w");
  if (!marker) {
    reportMarker(resultsFolder);
    return 1;
  }
  std::fputs("1", marker);
  return std::fclose(marker);
}

}  // namespace velmo
