// The platform layer on POSIX systems: dlopen for libraries (the toolkit's
// Windows file name "epanet2.dll" stands for libepanet2.so), standard error
// for messages, the process's own standard output for progress, flock for
// the results folder's lock, ftruncate for cutting a result file back.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "interface/platform/file_io.h"
#include "interface/platform/platform.h"
#include "interface/platform/platform_internal.h"

namespace velmo {
namespace {

bool endsWithDll(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".dll";
}

// "name.dll" -> "libname.so"; any other name is used as it is.
std::string posixFileName(const char* fileName) {
  std::string name = fileName;
  if (name.find('/') != std::string::npos || !endsWithDll(name)) return name;
  return "lib" + name.substr(0, name.size() - 4) + ".so";
}

// The folder of the file that holds this code: libVelmocode.so, or the
// program itself when the core is linked in statically.
std::string findOwnFolder() {
  Dl_info info{};
  std::string file;
  // For code in the program itself the loader reports argv[0], which may be
  // relative to a working folder since left, or a bare name found on PATH:
  // the kernel's link to the program is the reliable answer then.
  if (dladdr(reinterpret_cast<void*>(&findOwnFolder), &info) && info.dli_fname && info.dli_fname[0] &&
      std::strcmp(info.dli_fname, program_invocation_name) != 0) {
    if (info.dli_fname[0] == '/') {
      file = info.dli_fname;
    } else {
      char resolved[PATH_MAX];
      if (realpath(info.dli_fname, resolved)) file = resolved;
    }
  }
  if (file.empty()) {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
      self[n] = '\0';
      file = self;
    }
  }
  std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// The code does not move while the process runs, and every stress routine
// binds the toolkit at every period: look the folder up once.
const std::string& ownFolder() {
  static const std::string folder = findOwnFolder();
  return folder;
}

// The loader's reason for this thread's last failed load.
thread_local std::string tLoadError;

// dlopen that keeps the loader's reason when it fails. A file that exists
// but does not load (an unresolved symbol, a wrong architecture) says more
// than a later "not found" from the normal search, so it is kept first.
LibraryHandle tryOpen(const std::string& path, bool keepReason) {
  LibraryHandle handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle && keepReason) {
    const char* reason = dlerror();
    tLoadError = reason ? reason : path + ": cannot be loaded";
  }
  return handle;
}

LibraryHandle openLibrary(const char* fileName) {
  tLoadError.clear();
  const char* override = toolkitPathOverride();
  if (override && isToolkitFileName(fileName)) return tryOpen(override, true);

  const std::string name = posixFileName(fileName);
  if (name.find('/') != std::string::npos) return tryOpen(name, true);
  const std::string& folder = ownFolder();
  bool besideExists = false;
  if (!folder.empty()) {
    const std::string beside = folder + "/" + name;
    besideExists = access(beside.c_str(), F_OK) == 0;
    if (LibraryHandle handle = tryOpen(beside, besideExists)) return handle;
  }
  return tryOpen(name, !besideExists);
}

// Guards the list below: stress routines may bind from worker threads.
std::mutex& loadedMutex() {
  static std::mutex mutex;
  return mutex;
}

// Libraries loaded through this layer and not yet released. The stress
// routines bind the toolkit at every period while the driver holds it, so a
// request for a library that is still loaded is answered from here instead
// of searching the folders again; references are counted as dlopen does.
struct LoadedLibrary {
  std::string fileName;  // as asked for
  std::string override;  // the toolkit path override in force for it, or ""
  LibraryHandle handle;
  int references;
};

std::vector<LoadedLibrary>& loadedLibraries() {
  static std::vector<LoadedLibrary> loaded;
  return loaded;
}

}  // namespace

std::string lastLoadError() { return tLoadError; }

LibraryHandle loadLibrary(const char* fileName) {
  if (!fileName || !*fileName) return nullptr;
  const char* override = toolkitPathOverride();
  // Compared in place: this runs at every period of every scenario.
  const char* overrideInForce = override && isToolkitFileName(fileName) ? override : "";

  std::lock_guard<std::mutex> guard(loadedMutex());
  std::vector<LoadedLibrary>& loaded = loadedLibraries();
  for (LoadedLibrary& library : loaded) {
    if (library.fileName == fileName && library.override == overrideInForce) {
      ++library.references;
      return library.handle;
    }
  }
  LibraryHandle handle = openLibrary(fileName);
  if (!handle) return nullptr;
  for (LoadedLibrary& library : loaded) {
    if (library.handle == handle) {  // the same file under another name
      dlclose(handle);
      ++library.references;
      return handle;
    }
  }
  loaded.push_back({fileName, overrideInForce, handle, 1});
  return handle;
}

void* findSymbol(LibraryHandle library, const char* name) {
  if (!library || !name) return nullptr;
  return dlsym(library, name);
}

void freeLibrary(LibraryHandle library) {
  if (!library) return;
  std::lock_guard<std::mutex> guard(loadedMutex());
  std::vector<LoadedLibrary>& loaded = loadedLibraries();
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    if (loaded[i].handle != library) continue;
    if (--loaded[i].references == 0) {
      dlclose(library);
      loaded.erase(loaded.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return;
  }
  dlclose(library);
}

void showPlatformMessage(const char* text, const char* caption) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
  std::fflush(stderr);
}

ConsoleSession openConsole() { return ConsoleSession{}; }

void closeConsole(ConsoleSession& session) {
  std::fflush(progressStream());
  session.allocated = false;
}

char pathSeparator() { return '/'; }

long long filePosition(std::FILE* file) {
  if (!file) return -1;
  return static_cast<long long>(lseek(fileno(file), 0, SEEK_CUR));
}

bool truncateFile(std::FILE* file, long long size) {
  if (!file || size < 0) return false;
  std::fflush(file);  // nothing may be left to land after the cut
  std::clearerr(file);
  if (ftruncate(fileno(file), static_cast<off_t>(size)) != 0) return false;
  return std::fseek(file, static_cast<long>(size), SEEK_SET) == 0;
}

FolderLockResult lockFolder(const char* folder, FolderLock& lock, int& errorCode) {
  lock.handle = -1;
  std::string path;
  if (!lockFilePath(folder, '/', path, errorCode)) return FolderLockResult::Failed;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    errorCode = errno;
    return FolderLockResult::Failed;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    errorCode = errno;
    close(fd);
    return errorCode == EWOULDBLOCK ? FolderLockResult::InUse : FolderLockResult::Failed;
  }
  lock.handle = fd;
  return FolderLockResult::Locked;
}

void unlockFolder(FolderLock& lock) {
  if (lock.handle < 0) return;
  const int fd = static_cast<int>(lock.handle);
  flock(fd, LOCK_UN);
  close(fd);
  lock.handle = -1;
}

}  // namespace velmo
