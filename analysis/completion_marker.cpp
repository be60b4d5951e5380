// Writing "Complete.txt" (see completion_marker.h).
#include "analysis/completion_marker.h"

#include <cerrno>
#include <cstdio>

#include "interface/platform/file_io.h"
#include "interface/platform/messages.h"
#include "interface/platform/result_paths.h"

namespace velmo {
namespace {

// Checks ahead of an analysis that the completion marker can be written, and writes it at the end.
// Both functions build the path from this one name, and where a later close could change errno
// they save it first, so that the message gives the cause of the failure.
const char kMarkerName[] = "Complete.txt";

void reportMarker(const char* resultsFolder, int error) {
  showOpenFailed(wholeResultPath(resultsFolder, kMarkerName).c_str(), error);
}

}  // namespace

bool completionMarkerWritable(const char* resultsFolder) {
  const ResultPath path = resultPath(resultsFolder, kMarkerName);
  bool writable = false;
  // Reported when the path does not fit: name too long if a folder was given, invalid argument if
  // it is null.
  int error = resultsFolder ? ENAMETOOLONG : EINVAL;
  if (path.fits) {
    // Opening for reading first finds an existing marker without emptying it, as "w" would.
    if (std::FILE* existing = std::fopen(path.text, "r")) {
      std::fclose(existing);
      std::FILE* marker = std::fopen(path.text, "r+");  // writable, content kept
      writable = marker != nullptr;
      error = errno;
      if (marker) std::fclose(marker);
    } else if (std::FILE* probe = std::fopen(path.text, "w")) {
      std::fclose(probe);
      std::remove(path.text);
      writable = true;
    } else {
      error = errno;
    }
  }
  if (!writable) reportMarker(resultsFolder, error);
  return writable;
}

int writeCompletionMarker(const char* resultsFolder) {
  std::FILE* marker = openResultFile(resultsFolder, kMarkerName, "w");
  if (!marker) {
    reportMarker(resultsFolder, errno);
    return 1;
  }
  const bool written = writeFile(marker, "1", 1);
  const int writeError = errno;
  // Closing writes out buffered data, so a failed close counts as a failed write.
  const bool closed = closeFile(marker);
  if (written && closed) return 0;
  showWriteFailed(wholeResultPath(resultsFolder, kMarkerName).c_str(), written ? errno : writeError);
  return 1;
}

}  // namespace velmo
