// The checked file functions and their fault-injection seam (see file_io.h).
#include "interface/platform/file_io.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <new>
#include <vector>

#include "interface/platform/messages.h"
#include "interface/platform/platform.h"

namespace velmo {
namespace {

// Room for the longest path and the reason.
constexpr std::size_t kFileMessageSize = static_cast<std::size_t>(kPathBufferSize) + 160;

// One armed fault per operation: calls left before it fires (0: none).
struct InjectedFault {
  std::atomic<int> callsLeft{0};
  std::atomic<int> errorCode{0};
};
InjectedFault gFileFaults[4];
std::atomic<int> gAllocationCallsLeft{0};
std::atomic<int> gReportedFailures{0};

// True when this call of the operation is the one armed to fail; errno is
// then set to the fault's code.
bool injectedFailure(FileOperation operation) {
  InjectedFault& fault = gFileFaults[static_cast<int>(operation)];
  int left = fault.callsLeft.load();
  while (left > 0) {
    if (fault.callsLeft.compare_exchange_weak(left, left - 1)) {
      if (left != 1) return false;
      errno = fault.errorCode.load();
      return true;
    }
  }
  return false;
}

void countReported() { gReportedFailures.fetch_add(1); }

}  // namespace

std::FILE* openFile(const char* path, const char* mode) {
  if (!path || !mode) {
    errno = EINVAL;
    return nullptr;
  }
  if (injectedFailure(FileOperation::Open)) return nullptr;
  return std::fopen(path, mode);
}

bool writeFile(std::FILE* file, const void* data, std::size_t size) {
  if (!file) {
    errno = EBADF;
    return false;
  }
  if (injectedFailure(FileOperation::Write)) return false;
  if (size == 0) return true;
  errno = 0;
  const bool written = std::fwrite(data, 1, size, file) == size;
  // A short write without a reason from the system is a full device as far
  // as the caller can tell.
  if (!written && errno == 0) errno = ENOSPC;
  return written;
}

int appendFormattedV(std::string& text, const char* format, va_list args) {
  char small[256];
  va_list again;
  va_copy(again, args);
  const int needed = std::vsnprintf(small, sizeof small, format, args);
  if (needed > 0 && static_cast<std::size_t>(needed) < sizeof small) {
    text.append(small, static_cast<std::size_t>(needed));
  } else if (needed > 0) {
    std::vector<char> large(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(large.data(), large.size(), format, again);
    text.append(large.data(), static_cast<std::size_t>(needed));
  }
  va_end(again);
  return needed;
}

bool writeFormatted(std::FILE* file, const char* format, ...) {
  std::string text;
  va_list args;
  va_start(args, format);
  const int needed = appendFormattedV(text, format, args);
  va_end(args);
  if (needed < 0) {
    errno = EINVAL;
    return false;
  }
  return writeFile(file, text.data(), text.size());
}

bool flushFile(std::FILE* file) {
  if (!file) {
    errno = EBADF;
    return false;
  }
  if (injectedFailure(FileOperation::Flush)) return false;
  errno = 0;
  const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
  if (!flushed && errno == 0) errno = EIO;
  return flushed;
}

bool closeFile(std::FILE* file) {
  if (!file) return true;
  const bool injected = injectedFailure(FileOperation::Close);
  const int savedErrno = errno;
  errno = 0;
  const bool hadError = std::ferror(file) != 0;
  const bool closed = std::fclose(file) == 0;  // released in every case
  if (injected) {
    errno = savedErrno;
    return false;
  }
  if ((!closed || hadError) && errno == 0) errno = EIO;
  return closed && !hadError;
}

const char* systemReason(int errorCode) {
  // strerror's text for codes the C runtime knows; its buffer is reused, so
  // callers format it straight away.
  const char* text = std::strerror(errorCode);
  return text ? text : "unknown error";
}

void showPathTooLong(const char* path) {
  countReported();
  showFormatted(kFileMessageSize, kCaptionError, "Path too long: %s", path ? path : "");
}

void showWriteFailed(const char* path, int errorCode) {
  countReported();
  showFormatted(kFileMessageSize, kCaptionError, "Error writing %s: %s", path ? path : "",
                systemReason(errorCode));
}

void showOpenFailed(const char* path, int errorCode) {
  if (errorCode == ENAMETOOLONG) {
    showPathTooLong(path);
    return;
  }
  countReported();
  showFormatted(kFileMessageSize, kCaptionError, kCreateFailedMessage, path ? path : "");
}

void showOutOfMemory(const char* step) {
  countReported();
  // No allocation on this road: the fixed text goes out as it is.
  char text[160];
  std::snprintf(text, sizeof text, "Out of memory in %s", step ? step : "");
  showMessage(text, kCaptionError);
}

int reportedFailureCount() { return gReportedFailures.load(); }

void injectFileFault(FileOperation operation, int nth, int errorCode) {
  InjectedFault& fault = gFileFaults[static_cast<int>(operation)];
  fault.errorCode.store(errorCode);
  fault.callsLeft.store(nth > 0 ? nth : 0);
}

void injectAllocationFault(int nth) { gAllocationCallsLeft.store(nth > 0 ? nth : 0); }

void clearInjectedFaults() {
  for (InjectedFault& fault : gFileFaults) fault.callsLeft.store(0);
  gAllocationCallsLeft.store(0);
}

void allocationSeam() {
  int left = gAllocationCallsLeft.load();
  while (left > 0) {
    if (gAllocationCallsLeft.compare_exchange_weak(left, left - 1)) {
      if (left == 1) throw std::bad_alloc();
      return;
    }
  }
}

}  // namespace velmo
