// Paths in the results folder, built into the fixed 260-character buffer.
#include "interface/platform/result_paths.h"

#include "interface/platform/platform.h"

namespace velmo {

ResultPath resultPath(const char* folder, const char* fileName) {
  ResultPath path{};
  if (!folder || !fileName) {
    path.fits = false;
    return path;
  }
  const int needed = std::snprintf(path.text, sizeof path.text, "%s%c%s", folder, pathSeparator(), fileName);
  path.fits = needed >= 0 && needed < kPathBufferSize;
  // A cut path could name another file: leave nothing usable behind.
  if (!path.fits) path.text[0] = '\0';
  return path;
}

std::FILE* openResultFile(const char* folder, const char* fileName, const char* mode) {
  const ResultPath path = resultPath(folder, fileName);
  if (!path.fits) return nullptr;
  return std::fopen(path.text, mode);
}

}  // namespace velmo
