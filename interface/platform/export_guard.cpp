// The exports' guard (see export_guard.h).
#include "interface/platform/export_guard.h"

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "interface/platform/file_io.h"
#include "interface/platform/messages.h"
#include "interface/platform/result_paths.h"
#include "interface/platform/toolkit_binding.h"

namespace velmo {

ExportCall::ExportCall(const char* name) : name_(name) {
  lockExports();
  failuresAtStart_ = reportedFailureCount();
}

ExportCall::~ExportCall() {
  unlockFolder(folderLock_);
  unlockExports();
}

FolderLockResult ExportCall::lockResultsFolder(const char* folder) {
  const FolderLockResult result = lockFolder(folder, folderLock_, lockError_);
  if (result == FolderLockResult::InUse)
    showFormatted(static_cast<std::size_t>(kPathBufferSize) + 100, kCaptionError,
                  "Results folder %s is in use by another analysis", folder ? folder : "");
  return result;
}

void ExportCall::showLockFileFailed(const char* folder) const {
  showOpenFailed(wholeResultPath(folder, "Velmocode.lock").c_str(), lockError_);
}

bool ExportCall::failureReported() const { return reportedFailureCount() != failuresAtStart_; }

void ExportCall::reportException() const {
  // Rethrown here to tell the kinds apart; nothing leaves this function, not
  // even a message that cannot be shown for want of memory.
  try {
    try {
      throw;
    } catch (const std::bad_alloc&) {
      showOutOfMemory(name_);
    } catch (const std::length_error&) {
      // A table sized beyond what can be addressed: memory all the same.
      showOutOfMemory(name_);
    } catch (const std::exception& error) {
      showFormatted(300, kCaptionError, "Error in %s: %s", name_, error.what());
    } catch (...) {
      showFormatted(100, kCaptionError, "Error in %s", name_);
    }
  } catch (...) {
  }
}

void closeToolkitQuietly() {
  try {
    ToolkitBinding toolkit;
    if (bindToolkit(toolkit, ToolkitSet::Analysis, false) != BindResult::Bound) return;
    // ENclose on a closed network is harmless; on an open one it ends the
    // hydraulic and quality solvers with it.
    toolkit.ENclose();
    releaseToolkit(toolkit);
  } catch (...) {
  }
}

}  // namespace velmo
