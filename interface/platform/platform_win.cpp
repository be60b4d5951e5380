// The platform layer on Windows: LoadLibraryA for libraries (the toolkit
// looked for beside Velmocode.dll first), MessageBoxA for messages, a
// console allocated for the progress text when the process has none,
// LockFileEx for the results folder's lock, _chsize_s for cutting a result
// file back.
#include <windows.h>

#include <errno.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "interface/platform/file_io.h"
#include "interface/platform/platform.h"
#include "interface/platform/platform_internal.h"

namespace velmo {
namespace {

thread_local std::string tLoadError;

// The system's text for a Windows error code, without its line end.
std::string windowsErrorText(DWORD code) {
  char* buffer = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
  std::string text = length && buffer ? std::string(buffer, length) : std::string();
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return "error " + std::to_string(code) + (text.empty() ? std::string() : ": " + text);
}

// The folder of the module that holds this code (Velmocode.dll, or the
// program that links the core), with its trailing backslash; "" when the
// system cannot tell.
std::string ownFolder() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&ownFolder), &module))
    return "";
  std::vector<char> name(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameA(module, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return "";
    if (length < name.size()) {
      std::string file(name.data(), length);
      const std::size_t slash = file.find_last_of("\\/");
      return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    }
    if (name.size() >= 32768) return "";
    name.resize(name.size() * 2);
  }
}

HMODULE tryLoad(const std::string& path, DWORD flags, bool keepReason) {
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, flags);
  if (!module && keepReason) tLoadError = path + ": " + windowsErrorText(GetLastError());
  return module;
}

bool fileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

std::string lastLoadError() { return tLoadError; }

LibraryHandle loadLibrary(const char* fileName) {
  if (!fileName || !*fileName) return nullptr;
  tLoadError.clear();
  const char* override = toolkitPathOverride();
  if (override && isToolkitFileName(fileName))
    return reinterpret_cast<LibraryHandle>(tryLoad(override, 0, true));
  // The toolkit that ships beside Velmocode.dll wins over any other on the
  // search path (the current folder included); by full path, with its own
  // folder searched for what it needs in turn.
  bool besideExists = false;
  if (isToolkitFileName(fileName)) {
    const std::string folder = ownFolder();
    if (!folder.empty()) {
      const std::string beside = folder + fileName;
      besideExists = fileExists(beside);
      if (besideExists)
        if (HMODULE module = tryLoad(beside, LOAD_WITH_ALTERED_SEARCH_PATH, true))
          return reinterpret_cast<LibraryHandle>(module);
    }
  }
  return reinterpret_cast<LibraryHandle>(tryLoad(fileName, 0, !besideExists));
}

void* findSymbol(LibraryHandle library, const char* name) {
  if (!library || !name) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void freeLibrary(LibraryHandle library) {
  if (library) FreeLibrary(static_cast<HMODULE>(library));
}

void showPlatformMessage(const char* text, const char* caption) {
  MessageBoxA(NULL, text, caption, MB_OK);
}

ConsoleSession openConsole() {
  ConsoleSession session;
  // A console program already has a console (and its standard streams may
  // be redirected): leave both alone.
  if (GetConsoleWindow() != NULL) return session;
  if (!AllocConsole()) return session;
  session.allocated = true;
  // A failed freopen closes the stream it was given, so make sure the
  // console can be opened before reopening stdout, stderr and stdin on it.
  std::FILE* probe = std::fopen("CONOUT$", "w");
  if (!probe) return session;
  std::fclose(probe);
  std::freopen("CON", "w", stdout);
  std::freopen("CON", "w", stderr);
  std::freopen("CON", "r", stdin);
  return session;
}

void closeConsole(ConsoleSession& session) {
  std::fflush(progressStream());
  if (session.allocated) FreeConsole();
  session.allocated = false;
}

char pathSeparator() { return '\\'; }

long long filePosition(std::FILE* file) {
  if (!file) return -1;
  return _lseeki64(_fileno(file), 0, SEEK_CUR);
}

bool truncateFile(std::FILE* file, long long size) {
  if (!file || size < 0) return false;
  std::fflush(file);
  std::clearerr(file);
  if (_chsize_s(_fileno(file), size) != 0) return false;
  return _fseeki64(file, size, SEEK_SET) == 0;
}

FolderLockResult lockFolder(const char* folder, FolderLock& lock, int& errorCode) {
  lock.handle = -1;
  std::string path;
  if (!lockFilePath(folder, '\\', path, errorCode)) return FolderLockResult::Failed;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    errorCode = code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND ? ENOENT
                : code == ERROR_ACCESS_DENIED                               ? EACCES
                : code == ERROR_FILENAME_EXCED_RANGE                        ? ENAMETOOLONG
                                                                            : EIO;
    return FolderLockResult::Failed;
  }
  OVERLAPPED at{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD code = GetLastError();
    CloseHandle(file);
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return FolderLockResult::InUse;
    errorCode = EIO;
    return FolderLockResult::Failed;
  }
  lock.handle = static_cast<long long>(reinterpret_cast<std::intptr_t>(file));
  return FolderLockResult::Locked;
}

void unlockFolder(FolderLock& lock) {
  if (lock.handle == -1) return;
  HANDLE file = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(lock.handle));
  OVERLAPPED at{};
  UnlockFileEx(file, 0, 1, 0, &at);
  CloseHandle(file);
  lock.handle = -1;
}

}  // namespace velmo
