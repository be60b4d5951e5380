// Looks up the optional toolkit functions (see optional_toolkit.h).
#include "interface/platform/optional_toolkit.h"

#include <cstring>

namespace velmo {
namespace {

// A null library and a name the library lacks both end as a null pointer, so callers test each
// pointer before calling through it.
template <typename Fn>
void lookUp(LibraryHandle library, const char* name, Fn& pointer) {
  static_assert(sizeof(Fn) == sizeof(void*), "function pointers must be pointer-sized");
  void* symbol = library ? findSymbol(library, name) : nullptr;
  // Copies the address bytes, as static_cast cannot turn an object pointer into a function
  // pointer; the size check above keeps the copy within bounds.
  std::memcpy(&pointer, &symbol, sizeof symbol);
}

}  // namespace

// Takes no reference on the library: the pointers hold only while the caller keeps it loaded.
OptionalToolkit bindOptionalToolkit(LibraryHandle library) {
  OptionalToolkit t;
  lookUp(library, "ENgetoption", t.ENgetoption);
  lookUp(library, "ENgetlinkvalue", t.ENgetlinkvalue);
  lookUp(library, "ENsetcontrol", t.ENsetcontrol);
  lookUp(library, "ENgetrule", t.ENgetrule);
  lookUp(library, "ENgetthenaction", t.ENgetthenaction);
  lookUp(library, "ENgetelseaction", t.ENgetelseaction);
  lookUp(library, "ENgetruleenabled", t.ENgetruleenabled);
  lookUp(library, "ENsetruleenabled", t.ENsetruleenabled);
  return t;
}

}  // namespace velmo
