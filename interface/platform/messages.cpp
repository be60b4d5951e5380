// Bounded formatting of the user's messages and the stress-mode rule.
#include "interface/platform/messages.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "interface/platform/file_io.h"
#include "interface/platform/platform.h"
#include "interface/platform/result_paths.h"

namespace velmo {

void showFormatted(std::size_t bufferSize, const char* caption, const char* format, ...) {
  if (bufferSize == 0) bufferSize = 1;
  std::vector<char> text(bufferSize, '\0');
  va_list args;
  va_start(args, format);
  // vsnprintf writes at most bufferSize characters, the terminator included.
  std::vsnprintf(text.data(), bufferSize, format, args);
  va_end(args);
  showMessage(text.data(), caption);
}

bool checkStressMode(int stressMode) {
  if (stressMode >= 1 && stressMode <= 4) return true;
  showFormatted(kStressModeMessageSize, kCaptionError, kStressModeMessage, stressMode);
  return false;
}

void showCreateFailed(const char* folder, const char* fileName) {
  // The whole path, also when it is too long for a path buffer: the message
  // names what the caller asked for.
  const std::string path = wholeResultPath(folder, fileName);
  const bool fits = resultPath(folder, fileName).fits;
  showOpenFailed(path.c_str(), fits ? 0 : ENAMETOOLONG);
}

}  // namespace velmo
