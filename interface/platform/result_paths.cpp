// Paths in the results folder, built into a fixed path buffer.
#include "interface/platform/result_paths.h"

#include <cerrno>
#include <cstdarg>
#include <vector>

#include "interface/platform/file_io.h"

namespace velmo {

// Joins folder and file name in a bounded buffer, then opens, creates or writes the file there.
// The calls nest: writeResultFile uses createResultFile, which uses openResultFile, which goes on
// only if resultPath reports a fit. Failure travels up as null or false, and its message is shown
// once: creation failures in createResultFile, write and close failures in writeResultFile.
ResultPath resultPath(const char* folder, const char* fileName) {
  ResultPath path{};
  if (!folder || !fileName) {
    path.fits = false;
    return path;
  }
  const int needed = std::snprintf(path.text, sizeof path.text, "%s%c%s", folder, pathSeparator(), fileName);
  // snprintf returns the length without the terminator, so a result equal to kPathBufferSize is
  // already cut: with 260, at most 259 characters fit.
  path.fits = needed >= 0 && needed < kPathBufferSize;
  // A cut path could name another file: leave nothing usable behind.
  if (!path.fits) path.text[0] = '\0';
  return path;
}

std::string wholeResultPath(const char* folder, const char* fileName) {
  std::string path = folder ? folder : "";
  path += pathSeparator();
  path += fileName ? fileName : "";
  return path;
}

std::FILE* openResultFile(const char* folder, const char* fileName, const char* mode) {
  const ResultPath path = resultPath(folder, fileName);
  if (!path.fits) {
    errno = folder && fileName ? ENAMETOOLONG : EINVAL;
    return nullptr;
  }
  return openFile(path.text, mode);
}

std::FILE* createResultFile(const char* folder, const char* fileName) {
  std::FILE* file = openResultFile(folder, fileName, "w");
  if (!file) {
    // Kept before the path string is built, since that can change errno.
    const int error = errno;
    showOpenFailed(wholeResultPath(folder, fileName).c_str(), error);
  }
  return file;
}

bool writeResultFile(const char* folder, const char* fileName, const std::string& text) {
  std::FILE* file = createResultFile(folder, fileName);
  if (!file) return false;
  const bool written = writeFile(file, text.data(), text.size());
  // The file is closed even after a failed write, and closing can replace errno.
  const int writeError = errno;
  const bool closed = closeFile(file);
  if (written && closed) return true;
  showWriteFailed(wholeResultPath(folder, fileName).c_str(), written ? errno : writeError);
  return false;
}

void appendFormatted(std::string& text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  appendFormattedV(text, format, args);
  va_end(args);
}

}  // namespace velmo
