// Binds a toolkit library by path with the POSIX loader (the reference test
// and the benchmark run natively only).
#include "tests/reference/toolkit_library.h"

#include <dlfcn.h>

namespace reference {

namespace {

// Fn is deduced from the struct member passed in, so the symbol is cast to whatever signature the
// header declares. Neither the compiler nor dlsym checks that signature against the library.
template <typename Fn>
bool bind(void* handle, const char* name, Fn& fn, std::string& missing) {
  fn = reinterpret_cast<Fn>(dlsym(handle, name));
  // The space goes in front of every name but the first, so two misses read "ENopenQ ENinitQ".
  if (!fn) missing += std::string(missing.empty() ? "" : " ") + name;
  return fn != nullptr;
}

}  // namespace

// Resets lib before loading, which forgets any handle it held, so a library already loaded there
// must be unloaded first.
bool loadToolkit(const std::string& path, ToolkitLibrary& lib, std::string& error) {
  lib = ToolkitLibrary{};
  lib.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib.handle) {
    // dlerror clears its message when read, so one call is made and its result kept for both the
    // test and the text.
    const char* why = dlerror();
    error = "cannot load " + path + ": " + (why ? why : "unknown reason");
    return false;
  }
  std::string missing;
  void* h = lib.handle;
  // The results of bind are ignored on purpose: binding goes on after a miss so that the error
  // lists all absent functions at once.
  bind(h, "ENopen", lib.ENopen, missing);
  bind(h, "ENclose", lib.ENclose, missing);
  bind(h, "ENgetcount", lib.ENgetcount, missing);
  bind(h, "ENgetnodeid", lib.ENgetnodeid, missing);
  bind(h, "ENgetnodetype", lib.ENgetnodetype, missing);
  bind(h, "ENgetlinkid", lib.ENgetlinkid, missing);
  bind(h, "ENgettimeparam", lib.ENgettimeparam, missing);
  bind(h, "ENsettimeparam", lib.ENsettimeparam, missing);
  bind(h, "ENopenH", lib.ENopenH, missing);
  bind(h, "ENinitH", lib.ENinitH, missing);
  bind(h, "ENrunH", lib.ENrunH, missing);
  bind(h, "ENnextH", lib.ENnextH, missing);
  bind(h, "ENcloseH", lib.ENcloseH, missing);
  bind(h, "ENgetnodevalue", lib.ENgetnodevalue, missing);
  bind(h, "ENgetlinkvalue", lib.ENgetlinkvalue, missing);
  bind(h, "ENsetnodevalue", lib.ENsetnodevalue, missing);
  bind(h, "ENsetlinkvalue", lib.ENsetlinkvalue, missing);
  bind(h, "ENsetqualtype", lib.ENsetqualtype, missing);
  bind(h, "ENopenQ", lib.ENopenQ, missing);
  bind(h, "ENinitQ", lib.ENinitQ, missing);
  bind(h, "ENrunQ", lib.ENrunQ, missing);
  bind(h, "ENnextQ", lib.ENnextQ, missing);
  bind(h, "ENcloseQ", lib.ENcloseQ, missing);
  bind(h, "ENaddpattern", lib.ENaddpattern, missing);
  bind(h, "ENgetpatternindex", lib.ENgetpatternindex, missing);
  bind(h, "ENsetpattern", lib.ENsetpattern, missing);
  if (!missing.empty()) {
    error = path + " does not export: " + missing;
    unloadToolkit(lib);
    return false;
  }
  return true;
}

// Safe to repeat, since the reset leaves a null handle. Function pointers copied out of lib
// beforehand dangle after dlclose.
void unloadToolkit(ToolkitLibrary& lib) {
  if (lib.handle) dlclose(lib.handle);
  lib = ToolkitLibrary{};
}

}  // namespace reference
