// The thin platform layer: library loading, message boxes, the progress
// console and the elapsed-time clock. One POSIX and one Windows
// implementation (platform_posix.cpp, platform_win.cpp); nothing else in
// Velmocode knows which platform it runs on.
//
// The same seam lets tests and the command line capture messages, redirect
// the console and point the toolkit binding at another library file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <limits.h>
#endif

namespace velmo {

// ---- Dynamic libraries -------------------------------------------------
using LibraryHandle = void*;

// Loads a library by its Windows file name (e.g. "epanet2.dll"). On POSIX the
// name stands for lib<stem>.so, looked up first in the folder that holds the
// Velmocode code itself, then by the system's normal search. When a toolkit
// path override is set, "epanet2.dll" resolves to that path instead.
// On Windows "epanet2.dll" is looked for first beside Velmocode.dll, by
// full path, then by the normal search. Returns nullptr when the library
// cannot be loaded; lastLoadError() then holds the system's reason.
LibraryHandle loadLibrary(const char* fileName);
// The loader's reason for this thread's last failed loadLibrary (dlerror,
// or the text of GetLastError); "" when there is none.
std::string lastLoadError();
void* findSymbol(LibraryHandle library, const char* name);
void freeLibrary(LibraryHandle library);

// Path override for the toolkit library ("epanet2.dll"); nullptr or "" clears it.
// The text returned stays valid for the life of the process.
void setToolkitPathOverride(const char* path);
const char* toolkitPathOverride();

// ---- Messages ----------------------------------------------------------
// A modal message box with no owner and one OK button (Windows); one line
// "caption: text" on standard error (POSIX). Goes to the capture sink
// instead when one is installed.
void showMessage(const char* text, const char* caption);

using MessageSink = void (*)(void* context, const char* caption, const char* text);
// Installs (or, with nullptr, removes) the sink that receives every message.
// Messages from several threads reach the sink one at a time.
void setMessageSink(MessageSink sink, void* context);

// A message held back instead of shown: the parallel analysis holds the
// messages of each scenario that a worker runs and shows them when that
// scenario's results are written, so that they come in run order and never
// for a scenario whose results are discarded.
struct HeldMessage {
  std::string caption;
  std::string text;
};
// While `held` is set on the calling thread, showMessage on that thread
// appends to it; nullptr shows them again.
void holdMessagesOnThisThread(std::vector<HeldMessage>* held);

// ---- Progress console --------------------------------------------------
// Opens the progress console for an analysis. On Windows a console is
// allocated only when the process has none, and the standard streams are
// reopened on it only after checking it can be opened; on POSIX progress
// goes to the process's own standard output. closeConsole releases only
// what openConsole took.
struct ConsoleSession {
  bool allocated = false;
};
ConsoleSession openConsole();
void closeConsole(ConsoleSession& session);

// The stream that progress text goes to: stdout unless redirected.
std::FILE* progressStream();
// Redirects progress text to another stream (nullptr restores stdout).
void setProgressRedirect(std::FILE* stream);

// ---- Clock -------------------------------------------------------------
// Elapsed wall-clock time in milliseconds from an arbitrary origin.
double elapsedMilliseconds();

// ---- Paths -------------------------------------------------------------
// Separator between the results folder and a file name: '\\' on Windows, '/' on POSIX.
char pathSeparator();

// Room for a path, terminator included: the narrow Windows API takes
// MAX_PATH characters, POSIX systems PATH_MAX.
#if defined(_WIN32)
constexpr int kPathBufferSize = 260;
#else
constexpr int kPathBufferSize = PATH_MAX;
#endif

// ---- One analysis per results folder -----------------------------------
// An advisory lock on the lock file "Velmocode.lock" in the results folder
// (flock on POSIX, LockFileEx on Windows). The system releases it when the
// process ends, however it ends; the file itself stays.
struct FolderLock {
  long long handle = -1;  // descriptor or HANDLE; -1 when not held
};
enum class FolderLockResult { Locked, InUse, Failed };
// Takes the lock without waiting. Failed: the lock file cannot be created
// (errorCode holds errno, or the Windows code mapped to one).
FolderLockResult lockFolder(const char* folder, FolderLock& lock, int& errorCode);
void unlockFolder(FolderLock& lock);

// ---- One export at a time ------------------------------------------------
// The process-wide lock that serialises the six exports: a call made while
// another runs, on any thread, waits for it. The same thread may take it
// again (a message sink that calls an export does not deadlock).
void lockExports();
void unlockExports();

}  // namespace velmo
