// What every export does around its body: hold the exports' process-wide
// lock for the length of the call (calls from several threads run one at a
// time), take the results folder's lock where the export writes an
// analysis there, and turn anything thrown into one message, so that
// nothing crosses the C boundary and out of memory is never silent.
#pragma once

#include "interface/platform/platform.h"

namespace velmo {

class ExportCall {
 public:
  // Waits for the exports' lock. `name` is the export's name, used in the
  // out-of-memory message.
  explicit ExportCall(const char* name);
  // Releases the folder's lock (if taken) and the exports' lock.
  ~ExportCall();
  ExportCall(const ExportCall&) = delete;
  ExportCall& operator=(const ExportCall&) = delete;

  // Takes the results folder's lock without waiting. InUse shows one
  // message ("Results folder <folder> is in use by another analysis");
  // Failed (the lock file cannot be created) shows none: the caller meets
  // the same folder problem at its first file and reports it there.
  FolderLockResult lockResultsFolder(const char* folder);
  // Shows the message of a lock file that cannot be created.
  void showLockFileFailed(const char* folder) const;

  // Runs body(); true when it returned, false when it threw (after one
  // message: "Out of memory in <export>" for a failed allocation).
  template <typename Body>
  bool run(Body&& body);

  // A file-write or out-of-memory failure was reported since the call began.
  bool failureReported() const;

  const char* name() const { return name_; }

 private:
  void reportException() const;

  const char* name_;
  int failuresAtStart_;
  FolderLock folderLock_;
  int lockError_ = 0;
};

template <typename Body>
bool ExportCall::run(Body&& body) {
  try {
    body();
    return true;
  } catch (...) {
    reportException();
    return false;
  }
}

// After a body stopped by an exception: closes a network it may have left
// open in the toolkit, so that the next call finds the toolkit free.
void closeToolkitQuietly();

}  // namespace velmo
