// Writing "Complete.txt" (see completion_marker.h).
#include "analysis/completion_marker.h"

#include <cstdio>

#include "interface/platform/messages.h"
#include "interface/platform/result_paths.h"

namespace velmo {
namespace {

const char kMarkerName[] = "Complete.txt";

void reportMarker(const char* resultsFolder) { showCreateFailed(resultsFolder, kMarkerName); }

}  // namespace

bool completionMarkerWritable(const char* resultsFolder) {
  const ResultPath path = resultPath(resultsFolder, kMarkerName);
  bool writable = false;
  if (path.fits) {
    if (std::FILE* existing = std::fopen(path.text, "r")) {
      std::fclose(existing);
      std::FILE* marker = std::fopen(path.text, "r+");  // writable, content kept
      writable = marker != nullptr;
      if (marker) std::fclose(marker);
    } else if (std::FILE* probe = std::fopen(path.text, "w")) {
      std::fclose(probe);
      std::remove(path.text);
      writable = true;
    }
  }
  if (!writable) reportMarker(resultsFolder);
  return writable;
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
