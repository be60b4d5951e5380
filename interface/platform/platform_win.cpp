// The platform layer on Windows: LoadLibraryA for libraries, MessageBoxA for
// messages, a console allocated for the progress text when the process has
// none.
#include <windows.h>

#include <cstdio>

#include "interface/platform/platform.h"
#include "interface/platform/platform_internal.h"

namespace velmo {

LibraryHandle loadLibrary(const char* fileName) {
  if (!fileName || !*fileName) return nullptr;
  const char* override = toolkitPathOverride();
  if (override && isToolkitFileName(fileName)) fileName = override;
  return reinterpret_cast<LibraryHandle>(LoadLibraryA(fileName));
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

}  // namespace velmo
